/*
 * Turns short tile text into tile ids and writes hands, walls, random numbers and script variables
 * where the mahjong module reads them. Text is split into (kind, red) pairs, and a pool that lives
 * for one call turns each pair into the id kind * 10 + copy, so no copy is dealt twice within one
 * hand. Hands and walls overwrite module state, so a reset has to come before them. The variable
 * store is separate from that state and answers the module through the access interface.
 */
#include "mj_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/hash.h"
#include "platform/random.h"

namespace {

// Suits are ten kinds apart: 5m is 5, 5p is 15, 5s is 25 and 5z is 35. The digit is not range
// checked here; the caller tests the result with KindExists.
int KindOfDigit(char digit, char suit) {
  int d = digit == '0' ? 5 : digit - '0';
  switch (suit) {
    case 'm':
      return d;
    case 'p':
      return 10 + d;
    case 's':
      return 20 + d;
    case 'z':
      return 30 + d;
    default:
      return -1;
  }
}

// Parses "123m45p" into (kind, red) pairs.
std::vector<std::pair<int, bool>> ParseGroups(const std::string& text) {
  // Digits wait until a suit letter arrives, so "12m0p" gives (1, plain), (2, plain), (15, red).
  // The checks are non-fatal and parsing goes on after a failure.
  std::vector<std::pair<int, bool>> out;
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else {
      EXPECT_FALSE(digits.empty()) << "suit without digits in " << text;
      for (char d : digits) {
        int k = KindOfDigit(d, c);
        EXPECT_TRUE(KindExists(k)) << "bad tile " << d << c << " in " << text;
        out.push_back({k, d == '0'});
      }
      digits.clear();
    }
  }
  EXPECT_TRUE(digits.empty()) << "digits without suit in " << text;
  return out;
}

struct CopyPool {
  bool used[40][4] = {};
  // Plain tiles count down from copy 3 and reds count up from copy 0. For "550p" the ids are 153,
  // 152 and 150; a fourth plain five would have to take a red copy.
  int32_t Take(int kind, bool red) {
    if (red) {
      for (int c = 0; c < 2; c++)
        if (!used[kind][c]) return Mark(kind, c);
    } else {
      for (int c = 3; c >= 0; c--)
        if (!used[kind][c]) return Mark(kind, c);
    }
    ADD_FAILURE() << "more than four tiles of kind " << kind;
    // The failure is already recorded; this id only lets the caller carry on.
    return kind * 10;
  }
  int32_t Mark(int kind, int c) {
    used[kind][c] = true;
    return kind * 10 + c;
  }
};

}  // namespace

std::vector<int32_t> MjTiles(const std::string& text) {
  CopyPool pool;
  std::vector<int32_t> out;
  for (auto [k, red] : ParseGroups(text)) out.push_back(pool.Take(k, red));
  return out;
}

TMjTestHand MjParseHand(const std::string& text) {
  TMjTestHand h;
  for (int i = 0; i < 14; i++) {
    h.tiles[i] = kMjEmptySlot;
    h.meld[i] = 0;
    h.from[i] = 0;
  }
  CopyPool pool;
  std::vector<std::string> tokens;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) tokens.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  int slot = 0;
  // Held back until every meld is placed, so melds also get first pick of the copies.
  std::vector<std::pair<int, bool>> concealed;
  for (const std::string& t : tokens) {
    size_t colon = t.find(':');
    if (colon == std::string::npos) {
      auto g = ParseGroups(t);
      concealed.insert(concealed.end(), g.begin(), g.end());
      continue;
    }
    std::string type = t.substr(0, colon);
    auto g = ParseGroups(t.substr(colon + 1));
    EXPECT_LE(slot + 3, 14) << "too many melds in " << text;
    if (slot + 3 > 14) break;
    if (type == "chi" || type == "pon") {
      EXPECT_EQ(g.size(), 3u) << t;
      // Bounded by the group size too, because the length check above does not stop the function.
      for (int i = 0; i < 3 && i < int(g.size()); i++) {
        h.tiles[slot + i] = pool.Take(g[i].first, g[i].second);
        // The three chi slots get consecutive flags from kMeldChi1 on, while pon slots share one
        // flag.
        h.meld[slot + i] = type == "chi" ? kMeldChi1 + i : kMeldPon;
      }
      h.from[slot] = 1;
    } else if (type == "kan" || type == "ankan") {
      EXPECT_EQ(g.size(), 4u) << t;
      int k = g.empty() ? 1 : g[0].first;
      for (int i = 0; i < 3; i++) {
        // Copies are marked directly instead of through Take, so "kan:5555p" holds 150, 151 and
        // 152, both reds included.
        h.tiles[slot + i] = pool.Mark(k, i);
        h.meld[slot + i] = type == "kan" ? kMeldOpenKan : kMeldClosedKan;
      }
      // The fourth tile has no slot but must be used up, or a later token could deal it again.
      pool.used[k][3] = true;
      if (type == "kan") h.from[slot] = 1;
    } else {
      ADD_FAILURE() << "unknown meld " << t;
    }
    slot += 3;
  }
  EXPECT_LE(slot + int(concealed.size()), 14) << "too many tiles in " << text;
  // A kan counts as three here, so a hand with one still totals 13 or 14.
  EXPECT_GE(slot + int(concealed.size()), 13) << "too few tiles in " << text;
  for (auto [k, red] : concealed) {
    if (slot >= 14) break;
    h.tiles[slot++] = pool.Take(k, red);
  }
  return h;
}

void MjSetHand(int player, const std::string& text) {
  TMjTestHand t = MjParseHand(text);
  TMahjongHand h = MahjongHandOf(player);
  // Returns from this helper only; the calling test continues with the old hand.
  ASSERT_NE(h.tiles, nullptr);
  std::memcpy(h.tiles, t.tiles, sizeof(t.tiles));
  std::memcpy(h.meld_flags, t.meld, sizeof(t.meld));
  std::memcpy(h.called_from, t.from, sizeof(t.from));
}

void MjResetState() {
  MahjongReset();
  // Must follow the reset, which would otherwise overwrite the player count.
  MahjongState().maj_mode = 4;
}

MjScriptedRandom::MjScriptedRandom(std::vector<int> values, int fallback)
    : values_(std::move(values)), fallback_(fallback) {
  // The source captures this object's address, so it has to stay in place until the destructor
  // removes the source. Fallback draws count in taken_ as well.
  RandomSetSource([this] {
    int i = taken_++;
    return i < int(values_.size()) ? values_[i] : fallback_;
  });
}

MjScriptedRandom::~MjScriptedRandom() { RandomSetSource({}); }

void MjSetWall(const std::vector<int32_t>& tiles) {
  TWall& w = MahjongModule().wall;
  // Clears the per-kind counts, which the loop below builds up by increments.
  std::memset(&w, 0, sizeof(w));
  for (int i = 0; i < kMjWallCapacity; i++) w.tiles[i] = -1;
  for (size_t i = 0; i < tiles.size() && i < size_t(kMjWallCapacity); i++) {
    w.tiles[i] = tiles[i];
    w.undrawn[TileKind(tiles[i])]++;
    w.free_count[TileKind(tiles[i])]++;
  }
  w.size = int32_t(tiles.size());
}

MjVarStore::Var* MjVarStore::Lookup(const std::string& name) {
  // The scope comes from the name's first character. A variable stored under a different explicit
  // scope is not found by name, so a '#' name needs Eternal passed to the setters.
  auto it = vars_.find({Crc32String(name.c_str()), int(ScopeOf(name))});
  return it == vars_.end() ? nullptr : &it->second;
}

const MjVarStore::Var* MjVarStore::Lookup(const std::string& name) const {
  auto it = vars_.find({Crc32String(name.c_str()), int(ScopeOf(name))});
  return it == vars_.end() ? nullptr : &it->second;
}

void MjVarStore::SetInt(const std::string& name, int32_t v, TMahjongVarScope scope) {
  Var& var = vars_[{Crc32String(name.c_str()), int(scope)}];
  var.type = TMahjongVarType::Int;
  var.value = v;
  // Makes Find report a length of 0 if the name held an array before.
  var.elements.clear();
}

void MjVarStore::SetArray(const std::string& name, std::vector<int32_t> v, TMahjongVarScope scope) {
  Var& var = vars_[{Crc32String(name.c_str()), int(scope)}];
  var.type = TMahjongVarType::IntArray;
  var.elements = std::move(v);
}

void MjVarStore::SetOther(const std::string& name) {
  // Changes only the type: value and elements stay, and an unknown name is created.
  vars_[{Crc32String(name.c_str()), int(ScopeOf(name))}].type = TMahjongVarType::Other;
}

void MjVarStore::Remove(const std::string& name) {
  vars_.erase({Crc32String(name.c_str()), int(ScopeOf(name))});
}

int32_t MjVarStore::Int(const std::string& name) const {
  const Var* v = Lookup(name);
  EXPECT_NE(v, nullptr) << name;
  return v ? v->value : 0;
}

const std::vector<int32_t>& MjVarStore::Array(const std::string& name) const {
  // Static so that the returned reference stays valid when the name is missing.
  static const std::vector<int32_t> empty;
  const Var* v = Lookup(name);
  EXPECT_NE(v, nullptr) << name;
  return v ? v->elements : empty;
}

void MjVarStore::CreateAll() {
  const TMahjongBridgeEntry* table = MahjongBridgeTable();
  for (int i = 0; i < kMjBridgedVars + kMjResultVars; i++) {
    // A capacity of 0 marks a plain int; other entries become zeroed arrays of that length.
    if (table[i].capacity == 0)
      SetInt(table[i].name, 0, ScopeOf(table[i].name));
    else
      SetArray(table[i].name, std::vector<int32_t>(table[i].capacity, 0), ScopeOf(table[i].name));
  }
}

TMahjongVarRef MjVarStore::Find(uint32_t name_hash, TMahjongVarScope scope) {
  // Recorded before the search, so misses are logged too.
  lookups.push_back(name_hash);
  auto it = vars_.find({name_hash, int(scope)});
  if (it == vars_.end()) return {};
  Var& v = it->second;
  // The pointer leads into the map and holds until that variable is erased; the length is a
  // snapshot.
  return {v.type, &v, uint32_t(v.elements.size())};
}

// Needs a reference from a successful Find, and does not check the variable's type.
int32_t MjVarStore::GetInt(const TMahjongVarRef& ref) { return static_cast<Var*>(ref.var)->value; }
void MjVarStore::SetInt(const TMahjongVarRef& ref, int32_t value) {
  static_cast<Var*>(ref.var)->value = value;
}
int32_t MjVarStore::GetElement(const TMahjongVarRef& ref, uint32_t index) {
  // An index past the end throws instead of reading stray memory, which exposes a missing bounds
  // check in the caller.
  return static_cast<Var*>(ref.var)->elements.at(index);
}
void MjVarStore::SetElement(const TMahjongVarRef& ref, uint32_t index, int32_t value) {
  static_cast<Var*>(ref.var)->elements.at(index) = value;
}
