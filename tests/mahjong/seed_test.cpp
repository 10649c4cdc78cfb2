// Target-hand seeding: classes, primitives, the driver and every pattern code.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "mahjong/mahjong_patterns.h"
#include "mj_test_util.h"
#include "platform/random.h"

namespace {

TMahjongState& S() { return MahjongState(); }
TSeedWork& Work() { return SeedWork(); }

// The program's generator, counting the numbers it hands out.
class CountingRandom {
 public:
  explicit CountingRandom(uint32_t seed) : state_(seed) {
    RandomSetSource([this] {
      taken_++;
      state_ = state_ * 214013u + 2531011u;
      return int(state_ >> 16 & 0x7FFF);
    });
  }
  ~CountingRandom() { RandomSetSource({}); }
  int64_t taken() const { return taken_; }
  void Reset() { taken_ = 0; }

 private:
  uint32_t state_;
  int64_t taken_ = 0;
};

void StartSeeding(int players) {
  MjResetState();
  S().maj_mode = players;
  SeedReset();
}

std::string Describe(const TSeedWork& w) {
  std::string s;
  for (int i = 0; i < 14; i++) s += std::to_string(w.kinds[i]) + "/" + std::to_string(w.meld_flags[i]) + " ";
  return s;
}

// Checks a finished target: 14 kinds of the game, remaining counts consistent and never negative,
// meld flags grouping the entries into runs, triplets and a pair (or seven pairs, thirteen
// orphans), the kinds forming a winning shape, flags 0 or 1.
void CheckTarget(int players, const std::string& what) {
  const TSeedWork& w = Work();
  SCOPED_TRACE(what + ": " + Describe(w));
  int used[40] = {};
  for (int i = 0; i < 14; i++) {
    ASSERT_TRUE(KindExists(w.kinds[i])) << "entry " << i;
    ASSERT_GT(WallTilesPerKind(players, w.kinds[i]), 0) << "kind not in the game";
    used[w.kinds[i]]++;
  }
  for (int k = 0; k < 40; k++) {
    ASSERT_GE(w.remaining[k], 0) << "kind " << k;
    ASSERT_EQ(w.remaining[k], WallTilesPerKind(players, k) - used[k]) << "kind " << k;
  }
  // Meld flags: groups of three (1,2,3 consecutive kinds; 4,4,4 one kind), the rest flag 0.
  std::vector<int> loose;
  for (int i = 0; i < 14;) {
    int f = w.meld_flags[i];
    if (f == 0) {
      loose.push_back(w.kinds[i++]);
      continue;
    }
    ASSERT_LE(i + 3, 14);
    if (f == 1) {
      ASSERT_EQ(w.meld_flags[i + 1], 2);
      ASSERT_EQ(w.meld_flags[i + 2], 3);
      ASSERT_TRUE(KindIsSuited(w.kinds[i]) && KindFace(w.kinds[i]) <= 7);
      ASSERT_EQ(w.kinds[i + 1], w.kinds[i] + 1);
      ASSERT_EQ(w.kinds[i + 2], w.kinds[i] + 2);
    } else {
      ASSERT_EQ(f, 4);
      ASSERT_EQ(w.meld_flags[i + 1], 4);
      ASSERT_EQ(w.meld_flags[i + 2], 4);
      ASSERT_EQ(w.kinds[i + 1], w.kinds[i]);
      ASSERT_EQ(w.kinds[i + 2], w.kinds[i]);
    }
    i += 3;
  }
  std::sort(loose.begin(), loose.end());
  if (loose.size() == 2) {
    ASSERT_EQ(loose[0], loose[1]) << "the pair";
  } else {
    ASSERT_EQ(loose.size(), 14u) << "a pair and four sets, or a hand of single tiles";
  }
  TMahjongEval ctx{};
  int32_t tiles[14], flags[14] = {};
  int copy[40] = {};
  for (int i = 0; i < 14; i++) tiles[i] = w.kinds[i] * 10 + copy[w.kinds[i]]++;
  std::sort(tiles, tiles + 14);
  ctx.tiles = tiles;
  ctx.meld_flags = flags;
  ASSERT_NE(MahjongWinShape(&ctx), 0) << "not a winning shape";
  ASSERT_TRUE(w.riichi == 0 || w.riichi == 1);
  ASSERT_TRUE(w.calls == 0 || w.calls == 1);
}

TEST(MahjongSeed, ClassTablesMatchTheirDefinitions) {
  auto simple = [](int k) { return KindIsSimple(k); };
  auto suit = [](int s) { return [s](int k) { return KindIsSuited(k) && k / 10 == s; }; };
  auto honour = [](int k) { return KindIsHonour(k); };
  auto th = [](int k) { return KindIsTerminalOrHonour(k); };
  auto dragon = [](int k) { return KindIsDragon(k); };
  std::map<int, std::function<bool(int)>> pair = {
      {0, [](int k) { return KindExists(k); }}, {1, simple}, {2, suit(0)}, {3, suit(1)},
      {4, suit(2)}, {5, honour}, {6, th}, {7, dragon}};
  std::map<int, std::function<bool(int)>> triplet = {
      {0, [](int k) { return KindExists(k); }}, {1, simple}, {2, suit(0)}, {3, suit(1)},
      {4, suit(2)}, {5, honour}, {6, dragon}, {7, [](int) { return false; }}, {8, th}};
  auto start = [](int k) { return KindIsSuited(k) && KindFace(k) <= 7; };
  std::map<int, std::function<bool(int)>> run = {
      {0, start},
      {1, [&](int k) { return start(k) && KindFace(k) >= 2 && KindFace(k) <= 6; }},
      {2, [&](int k) { return start(k) && k < 10; }},
      {3, [&](int k) { return start(k) && k / 10 == 1; }},
      {4, [&](int k) { return start(k) && k / 10 == 2; }},
      {5, [](int) { return false; }},
      {6, [&](int k) { return start(k) && (KindFace(k) == 1 || KindFace(k) == 7); }}};
  for (int k = 0; k < 40; k++) {
    for (auto& [c, in] : pair) EXPECT_EQ(SeedPairInClass(k, c), in(k)) << "pair class " << c << " kind " << k;
    for (auto& [c, in] : triplet)
      EXPECT_EQ(SeedTripletInClass(k, c), in(k)) << "triplet class " << c << " kind " << k;
  }
  for (int k = 0; k < 30; k++)
    for (auto& [c, in] : run) EXPECT_EQ(SeedRunInClass(k, c), in(k)) << "run class " << c << " kind " << k;
  EXPECT_TRUE(SeedRunInClass(27, kRunTerminal));  // bamboo 7-8-9
}

TEST(MahjongSeed, PrimitivesWithThreePlayers) {
  RandomSeed(77);
  std::set<int> pair_suits, triplet_suits, run_suits;
  for (int i = 0; i < 400; i++) {
    StartSeeding(3);
    SeedAddPair(kPairCharacters);
    int t = SeedAddTriplet(kTripletCharacters);
    int r = SeedAddRun(kRunCharacters);
    ASSERT_EQ(t, 2);
    ASSERT_EQ(r, 5);
    for (int e = 0; e < 8; e++) ASSERT_NE(Work().kinds[e], kKindNorth);
    pair_suits.insert(Work().kinds[0] / 10);
    triplet_suits.insert(Work().kinds[2] / 10);
    run_suits.insert(Work().kinds[5] / 10);
    ASSERT_EQ(Work().meld_flags[0], 0);
    ASSERT_EQ(Work().meld_flags[2], 4);
    ASSERT_EQ(Work().meld_flags[5], 1);
    ASSERT_EQ(Work().meld_flags[7], 3);
  }
  // Characters were widened to any kind (runs of characters do not exist with three players).
  EXPECT_EQ(pair_suits, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(triplet_suits, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(run_suits, (std::set<int>{1, 2}));
}

TEST(MahjongSeed, TripletAndRunWidenTheirClassFromTheHundredthAttempt) {
  StartSeeding(4);
  Work().remaining[35] = Work().remaining[36] = Work().remaining[37] = 2;
  {
    // 99 attempts at white (too few left), then kind 1 on the 100th, now of class any.
    std::vector<int> values(99, 35);
    values.push_back(1);
    MjScriptedRandom rnd(values);
    EXPECT_EQ(SeedAddTriplet(kTripletDragon), 0);
    EXPECT_EQ(rnd.taken(), 100);
    EXPECT_EQ(Work().kinds[0], 1);
  }
  {
    // On the 99th attempt the class still holds: kind 1 is refused.
    std::vector<int> values(98, 35);
    values.push_back(1);
    values.push_back(2);
    MjScriptedRandom rnd(values);
    EXPECT_EQ(SeedAddTriplet(kTripletDragon), 3);
    EXPECT_EQ(rnd.taken(), 100);
    EXPECT_EQ(Work().kinds[3], 2);
  }
  {
    // Runs: the 21 run starts are drawn by random mod 21; index 20 is bamboo 7-8-9.
    std::vector<int> values(99, 0);  // 1-2-3 of characters is not simple
    values.push_back(20);
    Work().remaining[1] = 4;
    MjScriptedRandom rnd(values);
    EXPECT_EQ(SeedAddRun(kRunSimple), 6);
    EXPECT_EQ(Work().kinds[6], 27);
    EXPECT_EQ(rnd.taken(), 100);
  }
}

TEST(MahjongSeed, AlwaysOwnFlags) {
  std::set<int> own = {35, 39, 53, 66, 67, 82};
  for (int c : {48, 49, 50, 51, 55, 56, 57, 58, 59, 61, 62, 63, 85, 86, 87, 88, 89, 91, 92, 93})
    own.insert(c);
  for (int c = 69; c <= 80; c++) own.insert(c);
  for (int c = 97; c <= 106; c++) own.insert(c);
  for (int code = -1; code <= 108; code++)
    EXPECT_EQ(SeedPatternAlwaysOwn(code), own.count(code) == 1) << "code " << code;
}

TEST(MahjongSeed, SortByWeightIsStableHighestFirst) {
  int32_t w[3] = {2, 5, 2}, p[3] = {0, 1, 2};
  SeedSortByWeight(w, p, 3);
  EXPECT_EQ(std::vector<int32_t>(p, p + 3), (std::vector<int32_t>{1, 0, 2}));
  EXPECT_EQ(std::vector<int32_t>(w, w + 3), (std::vector<int32_t>{5, 2, 2}));
  int32_t w2[3] = {1, 1, 1}, p2[3] = {0, 1, 2};
  SeedSortByWeight(w2, p2, 3);
  EXPECT_EQ(std::vector<int32_t>(p2, p2 + 3), (std::vector<int32_t>{0, 1, 2}));
}

// Every pattern code, through the driver's choice and through its own generator, for every
// player count and 1,000 seeds: a legal target within the loop bounds.
TEST(MahjongSeed, EveryPatternCodeGivesALegalWinningTarget) {
  int64_t most = 0;
  for (int players : {2, 3, 4}) {
    for (int code = 0; code <= kSeedPatternCodes + 1; code++) {
      for (int own = 0; own < 2; own++) {
        for (uint32_t seed = 0; seed < 1000; seed++) {
          StartSeeding(players);
          MahjongModule().seed_favoured = seed & 1;
          CountingRandom rnd(seed * 7919u + uint32_t(code) * 104729u + uint32_t(players));
          if (own)
            SeedPatternOwn(code);
          else
            SeedRunPattern(code);
          if (own && (code < 1 || code > kSeedPatternCodes)) {
            ASSERT_EQ(SeedFreeEntries(), 14);
            continue;
          }
          most = std::max(most, rnd.taken());
          ASSERT_LT(rnd.taken(), 20000) << "code " << code;
          CheckTarget(players, "code " + std::to_string(code) + ", " + std::to_string(players) +
                                   " players, seed " + std::to_string(seed) + (own ? ", own" : ""));
          if (HasFatalFailure()) return;
        }
      }
    }
  }
  RecordProperty("most_random_numbers", int(most));
}

TEST(MahjongSeed, PatternEdgeCases) {
  RandomSeed(4242);
  // 59: thirteen orphans without riichi or calls; 27 the same shape with riichi.
  for (int code : {59, 27}) {
    StartSeeding(4);
    SeedPatternOwn(code);
    std::vector<int> kinds(Work().kinds, Work().kinds + 13);
    EXPECT_EQ(kinds, std::vector<int>(kMjTerminalHonourKinds, kMjTerminalHonourKinds + 13));
    EXPECT_EQ(Work().riichi, code == 27 ? 1 : 0);
    EXPECT_EQ(Work().calls, 0);
  }
  bool all_honour_pairs = false;
  int shifted = 0, code14 = 0;
  bool favoured_kinds = false, other_kinds = false;
  for (int i = 0; i < 4000; i++) {
    // Seven pairs never repeat a kind.
    StartSeeding(4);
    SeedPatternOwn(6);
    std::set<int> kinds(Work().kinds, Work().kinds + 14);
    ASSERT_EQ(kinds.size(), 7u);
    all_honour_pairs |= *kinds.begin() >= 31;
    // 102 never keeps a white dragon.
    StartSeeding(i % 3 + 2);
    SeedPatternOwn(102);
    ASSERT_EQ(std::count(Work().kinds, Work().kinds + 14, kKindWhite), 0);
    // 14: the circles run starts at 2 or 6 in about one hand of four.
    StartSeeding(4);
    SeedPatternOwn(14);
    for (int e = 2; e + 8 < 14; e++) {
      if (Work().meld_flags[e] == 1 && Work().kinds[e] < 10 && Work().kinds[e + 6] / 10 == 2) {
        code14++;
        shifted += Work().kinds[e + 3] - 10 != Work().kinds[e];
        break;
      }
    }
    // 21 and DT put the dragon triplet into entries 0 to 2.
    StartSeeding(4);
    SeedPatternOwn(21);
    ASSERT_TRUE(KindIsDragon(Work().kinds[0]) && Work().kinds[2] == Work().kinds[0] &&
                Work().meld_flags[0] == 4);
    // 89: the favoured player gets dragons or a full flush, the others simples or runs.
    for (int fav = 0; fav < 2; fav++) {
      StartSeeding(4);
      MahjongModule().seed_favoured = fav;
      SeedPatternOwn(89);
      int dragons = 0, honours = 0, triplets = 0;
      std::set<int> suits;
      for (int e = 0; e < 14; e++) {
        dragons += KindIsDragon(Work().kinds[e]);
        honours += KindIsHonour(Work().kinds[e]);
        if (KindIsSuited(Work().kinds[e])) suits.insert(Work().kinds[e] / 10);
        triplets += Work().meld_flags[e] == 4;
      }
      if (fav) {
        ASSERT_TRUE(dragons == 8 || (honours == 0 && suits.size() == 1)) << Describe(Work());
        favoured_kinds |= dragons == 8;
        ASSERT_EQ(Work().riichi, 0);
      } else {
        ASSERT_LE(dragons, 2) << Describe(Work());  // at most a pair any
        other_kinds = true;
        ASSERT_EQ(Work().riichi, 0);
      }
    }
  }
  EXPECT_TRUE(all_honour_pairs);
  EXPECT_TRUE(favoured_kinds && other_kinds);
  ASSERT_GT(code14, 3000);
  EXPECT_NEAR(double(shifted) / code14, 0.25, 0.04);
}

// Code 61: a pair any of circles one leaves too few for the chosen triplet; after nine tries of
// circles one a random kind with three tiles left takes its place.
TEST(MahjongSeed, Code61FallsBackToARandomTriplet) {
  StartSeeding(4);
  // Pair any first (1), the pair 11, then the triplet draw 5, runs 1-2-3 twice, triplet 9.
  MjScriptedRandom rnd({1, 11, 5, 0, 0, 9}, 0);
  SeedPatternOwn(61);
  EXPECT_EQ(std::vector<int32_t>(Work().kinds, Work().kinds + 14),
            (std::vector<int32_t>{11, 11, 5, 5, 5, 1, 2, 3, 1, 2, 3, 9, 9, 9}));
  EXPECT_EQ(rnd.taken(), 6);
  EXPECT_EQ(Work().riichi, 1);
  EXPECT_EQ(Work().calls, 1);
}

// Shape 10 with three players: every draw of characters fails, and after 100 failures the target
// is still completed (never left with empty entries).
TEST(MahjongSeed, Code104ShapeTenAlwaysCompletes) {
  StartSeeding(3);
  // Alternative 2 (shape 10), East pair, South triplet, then only draws of characters.
  MjScriptedRandom rnd({2, 31, 32}, 0);
  SeedPatternOwn(104);
  EXPECT_EQ(SeedFreeEntries(), 0);
  CheckTarget(3, "code 104 given up");
}

struct DriverCase {
  int players;
  std::vector<int32_t> tuyosa;
  int32_t in_suv, difficulty;
  int32_t lvl;
  int lo, hi;  // progress range
};

int g_difficulty = 1;
int TestDifficulty() { return g_difficulty; }

TEST(MahjongSeed, DriverProgressAndFavouredPlayer) {
  TMahjongHooks saved = MahjongHooks();
  MahjongHooks().difficulty = TestDifficulty;
  const DriverCase cases[] = {
      {2, {0, 0, 0}, 0, 4, 8, 4, 6},   {4, {0, 0, 0}, 0, 0, 8, 4, 6},
      {4, {0, 0, 0}, 0, 1, 8, 5, 7},   {4, {0, 0, 0}, 0, 2, 8, 6, 8},
      {3, {0, 0, 0}, 0, 3, 8, 7, 9},   {4, {0, 0, 0}, 0, 4, 8, 9, 11},
      {4, {0, 0, 0}, 1, 4, 8, 4, 7},   {4, {0, 0, 0}, 1, 4, 59, 12, 12},
      {4, {-1, -5, 0}, 0, 4, 59, 12, 12},
  };
  for (const DriverCase& c : cases) {
    std::set<int> seen;
    for (uint32_t seed = 1; seed <= 200; seed++) {
      MjResetState();
      RandomSeed(seed);
      g_difficulty = c.difficulty;
      S().maj_mode = c.players;
      S().in_suv = c.in_suv;
      for (int p = 0; p < 3; p++) {
        S().com_tuyosa[p] = c.tuyosa[p];
        S().com_lvl[p] = c.lvl;
        S().com_is_tenpai[p] = 7;
        S().com_te_susunda[p] = -9;
      }
      MahjongWallShuffle();
      SeedComHands();
      for (int p = 0; p < 3; p++) {
        if (p < c.players - 1) {
          ASSERT_GE(S().com_te_susunda[p], c.lo);
          ASSERT_LE(S().com_te_susunda[p], c.hi);
          seen.insert(S().com_te_susunda[p]);
          ASSERT_EQ(S().com_is_tenpai[p], 0);
          for (int e = 0; e < 14; e++) ASSERT_TRUE(KindExists(S().com_end[14 * p + e]));
        } else {
          ASSERT_EQ(S().com_te_susunda[p], -9) << "players not in the game are not touched";
          ASSERT_EQ(S().com_is_tenpai[p], 7);
        }
      }
      if (c.players == 2) {
        ASSERT_EQ(S().com_yuusen, 0);
      }
    }
    EXPECT_EQ(int(seen.size()), c.hi - c.lo + 1) << c.players << " players, difficulty " << c.difficulty;
  }
  MahjongHooks() = saved;
}

TEST(MahjongSeed, SevenPairsDrawTheSuitBeforeTheFace) {
  // Scripted numbers: 0 (the 1-in-4 chance of a suited kind), 2 (the suit), 4 (the face):
  // circles 5, kind 25. Drawn the other way round they would give kind 13.
  StartSeeding(4);
  std::vector<int> script = {0, 2, 4};
  size_t at = 0;
  uint32_t st = 7;
  RandomSetSource([&] {
    if (at < script.size()) return script[at++];
    st = st * 214013u + 2531011u;
    return int(st >> 16 & 0x7FFF);
  });
  SeedPatternOwn(6);
  RandomSetSource({});
  EXPECT_EQ(Work().kinds[0], 25);
  EXPECT_EQ(Work().kinds[1], 25);
}

TEST(MahjongSeed, EqualWeightsFavourTheLowerIndexAndItsTilesAreReserved) {
  // With strength 0 every weight is random mod 4; scripted 1, 1, 1: all equal.
  MjResetState();
  RandomSeed(5);
  S().maj_mode = 4;
  for (int p = 0; p < 3; p++) S().com_lvl[p] = 6;  // seven pairs, not always own
  MahjongWallShuffle();
  int32_t undrawn[40], free_before[40];
  std::copy(MahjongModule().wall.undrawn, MahjongModule().wall.undrawn + 40, undrawn);
  std::copy(MahjongModule().wall.free_count, MahjongModule().wall.free_count + 40, free_before);
  // Weights 1, 1, 1 (all equal), then the real generator.
  std::vector<int> weights_then_real = {1, 1, 1};
  int idx = 0;
  RandomSetSource([&] {
    if (idx < 3) return weights_then_real[idx++];
    static uint32_t st = 99;
    st = st * 214013u + 2531011u;
    return int(st >> 16 & 0x7FFF);
  });
  SeedComHands();
  RandomSetSource({});
  EXPECT_EQ(S().com_yuusen, 0);
  const TWall& w = MahjongModule().wall;
  int need[40] = {};
  for (int e = 0; e < 14; e++) need[S().com_end[e]]++;
  for (int k = 0; k < 40; k++) {
    EXPECT_EQ(w.undrawn[k], undrawn[k]) << k;
    EXPECT_EQ(w.free_count[k], free_before[k] - std::min(need[k], free_before[k])) << k;
  }
  int reserved = 0;
  for (int i = 0; i < w.size; i++) reserved += w.reserved[i];
  EXPECT_EQ(reserved, 14);
}

}  // namespace
