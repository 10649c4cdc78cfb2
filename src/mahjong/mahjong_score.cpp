// Fu, yaku, limits and score of a complete hand; the evaluation commands and the export.
#include <algorithm>
#include <cstring>

#include "mahjong/mahjong.h"
#include "platform/cp932.h"

namespace {

// A row's position is its yaku number, and the two figures are the closed and the open han, so a
// full flush is 6 closed and 5 open. Limit hands carry 100 or 200 so that their sum can never be
// mistaken for ordinary han. Order matters to YakuNumberOf as well, which takes the first name
// that is a prefix of the text: 四暗刻単騎 must stay before 四暗刻, and the plain ドラ after the longer ドラ
// names.
const TYakuInfo kYakuTable[kMjYakuCount] = {
    {"その他", 0, 0},       {"天和", 100, 100},
    {"地和", 100, 100},     {"人和", 100, 100},
    {"九連宝燈", 100, 100}, {"緑一色", 100, 100},
    {"大車輪", 100, 100},   {"字一色", 100, 100},
    {"大三元", 100, 100},   {"百万石", 100, 100},
    {"四槓子", 100, 100},   {"四連刻", 100, 100},
    {"清老頭", 100, 100},   {"大四喜", 200, 200},
    {"小四喜", 100, 100},   {"四暗刻単騎", 200, 200},
    {"四暗刻", 100, 100},   {"国士無双", 100, 100},
    {"清一色", 6, 5},       {"混一色", 3, 2},
    {"混老頭", 2, 2},       {"二盃口", 3, 3},
    {"ジュンチャン", 3, 2}, {"三槓子", 2, 2},
    {"小三元", 2, 2},       {"三暗刻", 2, 2},
    {"三連刻", 2, 2},       {"対々和", 2, 2},
    {"七対子", 2, 2},       {"一気通貫", 2, 1},
    {"三色同刻", 2, 2},     {"三色同順", 2, 1},
    {"チャンタ", 2, 1},     {"ダブル立直", 2, 2},
    {"ハイテイ", 1, 1},     {"嶺上開花", 1, 1},
    {"タンヤオ", 1, 1},     {"平和", 1, 1},
    {"一盃口", 1, 1},       {"立直", 1, 1},
    {"一発", 1, 1},         {"自摸", 1, 1},
    {"ダブ東", 2, 2},       {"ダブ南", 2, 2},
    {"ダブ西", 2, 2},       {"ダブ北", 2, 2},
    {"東", 1, 1},           {"南", 1, 1},
    {"西", 1, 1},           {"北", 1, 1},
    {"白", 1, 1},           {"発", 1, 1},
    {"中", 1, 1},           {"ドラドラ", 2, 2},
    {"ドラ３", 3, 3},       {"ドラ４", 4, 4},
    {"ドラ５", 5, 5},       {"ドラ６", 6, 6},
    {"ドラ７", 7, 7},       {"ドラ８", 8, 8},
    {"ドラ爆", 5, 5},       {"ドラ", 1, 1},
    {"役牌", 0, 0},
};

// Keeps the pointers Cp932Lit returns, without copying the text, so those strings have to stay
// valid for as long as names are looked up.
struct TYakuNames {
  const char* cp932[kMjYakuCount];
  TYakuNames() {
    for (int i = 0; i < kMjYakuCount; i++) cp932[i] = Cp932Lit(kYakuTable[i].name_utf8);
  }
};

// The static local delays the conversion of the names until the first lookup and does it once.
const TYakuNames& Names() {
  static const TYakuNames names;
  return names;
}

TMahjongEvalWork& EW() { return MahjongModule().eval_work; }
// The yaku tests read the win circumstances from here and not from the pointer given to
// MahjongEvaluate, so that pointer has to be this same context, as it is in MahjongEvaluatePlayer.
TMahjongEval& Ctx() { return MahjongModule().eval; }

// ---- Helpers over the current decomposition and the 14 slots ------------------------------

bool Closed() { return MahjongIsClosed(EW().d) == -1; }

// Takes the closed or open han by the state of the current decomposition and marks the row as a
// real yaku, so it counts towards the right to win. Needs EW().d to be set.
void Add(int no) {
  const TYakuInfo& y = kYakuTable[no];
  YakuAdd(YakuName(no), Closed() ? y.han_closed : y.han_open, true);
}

constexpr uint64_t Bits(int lo, int hi) {
  uint64_t m = 0;
  for (int k = lo; k <= hi; k++) m |= uint64_t(1) << k;
  return m;
}
constexpr uint64_t Bit(int k) { return uint64_t(1) << k; }
constexpr uint64_t kCharacterKinds = Bits(1, 9);
constexpr uint64_t kCircleKinds = Bits(11, 19);
constexpr uint64_t kBambooKinds = Bits(21, 29);
constexpr uint64_t kHonourKinds = Bits(31, 37);
constexpr uint64_t kTerminalKinds = Bit(1) | Bit(9) | Bit(11) | Bit(19) | Bit(21) | Bit(29);
constexpr uint64_t kSimpleKinds = Bits(2, 8) | Bits(12, 18) | Bits(22, 28);
// Bamboo 2, 3, 4, 6 and 8 plus the green dragon.
constexpr uint64_t kGreenKinds = Bit(22) | Bit(23) | Bit(24) | Bit(26) | Bit(28) | Bit(kKindGreen);

// Every slot's kind is in the set.
bool AllSlots(uint64_t kinds) { return (EW().kind_mask & ~kinds) == 0; }
// Slots whose kind lies in lo..hi.
int CountSlots(int lo, int hi) {
  int n = 0;
  for (int k = lo; k <= hi; k++) n += EW().slots.kind_count[k];
  return n;
}

bool IsKanGroupStart(int slot);

// Fills the per-evaluation summary of the 14 slot kinds.
void SummarizeSlots(TMahjongEvalWork& w) {
  w.kind_mask = 0;
  w.slots = {};
  for (int32_t k : w.kinds) {
    bool known = k >= 1 && k <= 37;
    // A kind outside 1 to 37 sets bit 0, which belongs to none of the kind sets, so one unknown
    // tile is enough to make every AllSlots test fail.
    w.kind_mask |= Bit(known ? k : 0);
    if (KindInTable(k)) w.slots.kind_count[k]++;
  }
  const int32_t* m = Ctx().meld_flags;
  // Counts slots, not kans: a kan fills one group of three slots, so three kans give 9 and four
  // give 12, the values the kan tests compare with. The fourth tile has no slot of its own, which
  // is why kan_starts is kept for the dora count.
  w.kan_slots = 0;
  for (int i = 0; i < kMjHandSlots; i++) w.kan_slots += m[i] == kMeldOpenKan || m[i] == kMeldClosedKan;
  for (int g = 0; g <= 12; g += 3)
    if (IsKanGroupStart(g) && KindInTable(w.kinds[g])) w.slots.kan_starts[w.kinds[g]]++;
}

// Fills the set tallies of the decomposition being evaluated.
void TallySets(TMahjongEvalWork& w) {
  // Has to run again for each decomposition and after StandardFu, which may change set_open.
  // RunsOf and TripletsOf only compare the tally_of pointer, so they would not notice sets edited
  // after the tally.
  w.tally = {};
  const TDecomposition* d = w.d;
  for (int i = 0; i < 4; i++) {
    int k = d->set_kind[i];
    if (!KindInTable(k)) continue;
    int32_t open = d->set_open[i];
    if (d->set_type[i] == kSetRun) {
      w.tally.runs_all[k]++;
      w.tally.runs_concealed[k] += open == 0;
    } else if (d->set_type[i] == kSetTriplet) {
      // A closed kan still counts as a concealed triplet, while a triplet completed by ron, marked
      // kOpenRonTriplet, counts only in triplets_all.
      w.tally.triplets_all[k]++;
      w.tally.triplets_concealed[k] += open == 0 || open == kOpenClosedKan;
    }
  }
  w.tally_of = d;
}

int KanSlots() { return EW().kan_slots; }

bool IsKanGroupStart(int slot) {
  int32_t f = Ctx().meld_flags[slot];
  return slot % 3 == 0 && slot <= 12 && (f == kMeldOpenKan || f == kMeldClosedKan);
}

// A triplet finished by another player's discard has been marked kOpenRonTriplet by StandardFu and
// is left out. Four triplets with one of them completed by ron therefore give 3, which is
// YakuSanankou and not YakuFourConcealed.
int ConcealedTriplets() {
  const TDecomposition* d = EW().d;
  int n = 0;
  for (int i = 0; i < 4; i++)
    n += d->set_type[i] == kSetTriplet && (d->set_open[i] == 0 || d->set_open[i] == kOpenClosedKan);
  return n;
}

int WinKind() { return EW().kinds[kMjDrawnSlot]; }
bool WindValid(int w) { return w >= 0 && w <= 3; }

// Set counts of the current decomposition: its tallies when they are filled, else the public
// counting functions.
inline int RunsOf(int kind, bool include_open) {
  const TMahjongEvalWork& w = EW();
  if (w.tally_of == w.d && KindInTable(kind))
    return include_open ? w.tally.runs_all[kind] : w.tally.runs_concealed[kind];
  return DecompCountRuns(kind, include_open);
}
inline int TripletsOf(int kind, bool include_open) {
  const TMahjongEvalWork& w = EW();
  if (w.tally_of == w.d && KindInTable(kind))
    return include_open ? w.tally.triplets_all[kind] : w.tally.triplets_concealed[kind];
  return DecompCountTriplets(kind, include_open);
}

// ---- Yaku tests, each adding its rows ------------------------------------------------------

void YakuFirstTurn() {
  // Seat wind 0 is the dealer. A dealer's first-turn win that is not by tsumo gets no row here.
  const TMahjongEval& c = Ctx();
  if (!c.first_turn) return;
  if (c.seat_wind == 0 && c.tsumo)
    Add(kYakuTenhou);
  else if (c.seat_wind != 0 && c.tsumo)
    Add(kYakuChiihou);
  else if (c.seat_wind != 0 && !c.tsumo)
    Add(kYakuRenhou);
}

void YakuAllHonours() {
  if (AllSlots(kHonourKinds)) Add(kYakuAllHonours);
}

void YakuBigDragons() {
  if (TripletsOf(kKindWhite, true) && TripletsOf(kKindGreen, true) &&
      TripletsOf(kKindRed, true))
    Add(kYakuBigDragons);
}

void YakuFourConcealed() {
  if (ConcealedTriplets() != 4) return;
  // With four concealed triplets, a winning tile equal to the pair means the hand was waiting on
  // that pair alone, which earns the row worth twice as much.
  Add(EW().d->pair_kind == WinKind() ? kYakuFourConcealedSingle : kYakuFourConcealed);
}

void YakuFourSteppedTriplets() {
  const TDecomposition* d = EW().d;
  for (int i = 0; i < 4; i++) {
    int k = d->set_kind[i];
    // A series of four has to start at face 6 or lower, as in 6, 7, 8, 9; the limit keeps k + 3
    // inside the suit.
    if (d->set_type[i] != kSetTriplet || !KindIsSuited(k) || KindFace(k) > 6) continue;
    if (TripletsOf(k, true) && TripletsOf(k + 1, true) &&
        TripletsOf(k + 2, true) && TripletsOf(k + 3, true)) {
      Add(kYakuFourSteppedTriplets);
      return;
    }
  }
}

void YakuFourKans() {
  if (KanSlots() == 12) Add(kYakuFourKans);
}

void YakuBigLittleWinds() {
  // Works on slots, so a kan counts as three. Four wind triplets fill 12 slots; three triplets and
  // a wind pair fill 9 + 2 = 11.
  int n = CountSlots(kKindEast, kKindNorth);
  if (n == 12)
    Add(kYakuBigWinds);
  else if (n == 11)
    Add(kYakuLittleWinds);
}

void YakuAllTerminals() {
  if (AllSlots(kTerminalKinds)) Add(kYakuAllTerminals);
}

void YakuAllGreen() {
  if (AllSlots(kGreenKinds)) Add(kYakuAllGreen);
}

void YakuDaisharin() {
  // Recognises 2 to 8 of circles, two of each, in one reading only: the pair 12 with the concealed
  // runs 13-14-15 and 16-17-18 twice each. Another reading of the same tiles does not match, but
  // MahjongEvaluate tries every decomposition it is given.
  if (EW().d->pair_kind == 12 && RunsOf(13, false) == 2 && RunsOf(16, false) == 2)
    Add(kYakuDaisharin);
}

void YakuNineGates() {
  if (!Closed()) return;
  int suit = EW().kinds[0] / 10;
  if (suit < 0 || suit > 2 || !AllSlots(Bits(10 * suit + 1, 10 * suit + 9))) return;
  int faces[10] = {};
  for (int k : EW().kinds) {
    if (!KindIsSuited(k) || k / 10 != suit) return;
    faces[KindFace(k)]++;
  }
  // Three 1s, three 9s and one of each face between make 13 tiles; the fourteenth may be any tile
  // of the suit, so the counts are lower bounds and not exact values.
  if (faces[1] < 3 || faces[9] < 3) return;
  for (int f = 2; f <= 8; f++)
    if (faces[f] < 1) return;
  Add(kYakuNineGates);
}

void YakuHyakumangoku() {
  if (!AllSlots(kCharacterKinds)) return;
  // Adds the faces of all 14 slots, then once more for the fourth tile of each kan. For example
  // 999 888 777 666 55 gives 27 + 24 + 21 + 18 + 10 = 100 and just qualifies, while a kan of 9s
  // brings 36 instead of 27.
  int sum = 0;
  for (int k : EW().kinds) sum += KindFace(k);
  for (int g = 0; g <= 12; g += 3)
    if (IsKanGroupStart(g)) sum += KindFace(EW().kinds[g]);
  if (sum >= 100) Add(kYakuHyakumangoku);
}

void YakuReach() {
  if (Ctx().riichi == 1)
    Add(kYakuRiichi);
  else if (Ctx().riichi == 2)
    Add(kYakuDoubleRiichi);
}

void YakuIppatsu() {
  if (Ctx().riichi != 0 && Ctx().ippatsu) Add(kYakuIppatsu);
}

void YakuPinfu() {
  TDecomposition* d = EW().d;
  // pair_fu is filled in by StandardFu, so the fu pass must come first. A pair of dragons, or of
  // the seat or round wind, has fu and rules pinfu out.
  if (!Closed() || d->pair_fu != 0) return;
  for (int i = 0; i < 4; i++)
    if (d->set_type[i] != kSetRun) return;
  int w = WinKind();
  bool two_sided = false;
  for (int i = 0; i < 4; i++) {
    int low = d->set_kind[i];
    // The winning tile must be an end of a run whose wait was open on both sides. Winning on 4 for
    // 4-5-6 qualifies, but 7 for 7-8-9 came from 8-9 and 3 for 1-2-3 came from 1-2, both of which
    // wait on one side only.
    if ((w == low && KindFace(w) != 7) || (w == low + 2 && KindFace(w) != 3)) two_sided = true;
  }
  if (!two_sided) return;
  const TMahjongState& s = MahjongState();
  if (Ctx().tsumo) {
    // The switch that denies pinfu on tsumo is consulted only while con_en is set; otherwise tsumo
    // pinfu is allowed.
    if (s.con_en && !s.cfg_tumopin) return;
    Add(kYakuPinfu);
    // Replaces the fu already computed, dropping the 2 that StandardFu gives for tsumo.
    d->fu = 20;
  } else {
    Add(kYakuPinfu);
    d->fu = 30;
  }
}

void YakuLittleDragons() {
  // Two dragon triplets and a dragon pair fill 3 + 3 + 2 = 8 slots.
  if (CountSlots(kKindWhite, kKindRed) == 8) Add(kYakuLittleDragons);
}

void YakuFlush() {
  uint64_t m = EW().kind_mask;
  bool honours = (m & kHonourKinds) != 0;
  // Exactly one suit must be present. Two or three suits fail, and so does a hand of honours
  // alone, where the sum is 0.
  if (((m & kCharacterKinds) != 0) + ((m & kCircleKinds) != 0) + ((m & kBambooKinds) != 0) != 1)
    return;
  Add(honours ? kYakuHalfFlush : kYakuFullFlush);
}

void YakuSankantsu() {
  if (KanSlots() == 9) Add(kYakuThreeKans);
}

void YakuSanshokuDoukou() {
  for (int f = 1; f <= 9; f++) {
    if (TripletsOf(f, true) && TripletsOf(10 + f, true) &&
        TripletsOf(20 + f, true)) {
      Add(kYakuSanshokuDoukou);
      return;
    }
  }
}

void YakuSanshokuDoujun() {
  for (int f = 1; f <= 7; f++) {
    if (RunsOf(f, true) && RunsOf(10 + f, true) &&
        RunsOf(20 + f, true)) {
      Add(kYakuSanshokuDoujun);
      return;
    }
  }
}

void YakuSanrenkou() {
  const TDecomposition* d = EW().d;
  for (int pass = 0; pass < 2; pass++) {
    bool open = pass == 1;
    for (int i = 0; i < 4; i++) {
      int k = d->set_kind[i];
      if (k >= 30) continue;
      if (TripletsOf(k, open) && TripletsOf(k + 1, open) &&
          TripletsOf(k + 2, open)) {
        Add(kYakuThreeSteppedTriplets);
        return;
      }
    }
  }
}

void YakuSanankou() {
  if (ConcealedTriplets() == 3) Add(kYakuThreeConcealed);
}

void YakuIipeikou() {
  if (!Closed()) return;
  const TDecomposition* d = EW().d;
  // Each run that occurs exactly twice adds one for each of its copies, so one matching couple
  // gives 2 and two different couples give 4.
  int tally = 0;
  for (int i = 0; i < 4; i++)
    if (d->set_type[i] == kSetRun && RunsOf(d->set_kind[i], false) == 2) tally++;
  if (tally == 4)
    Add(kYakuRyanpeikou);
  else if (tally == 2)
    Add(kYakuIipeikou);
}

void YakuToitoi() {
  const TDecomposition* d = EW().d;
  for (int i = 0; i < 4; i++)
    if (d->set_type[i] != kSetTriplet) return;
  Add(kYakuToitoi);
}

void YakuIttsu() {
  for (int s = 0; s < 3; s++) {
    if (RunsOf(10 * s + 1, true) && RunsOf(10 * s + 4, true) &&
        RunsOf(10 * s + 7, true)) {
      Add(kYakuIttsu);
      return;
    }
  }
}

void YakuChanta() {
  const TDecomposition* d = EW().d;
  if (!KindIsTerminalOrHonour(d->pair_kind)) return;
  bool honour = KindIsHonour(d->pair_kind);
  for (int i = 0; i < 4; i++) {
    int k = d->set_kind[i];
    if (d->set_type[i] == kSetTriplet) {
      if (!KindIsTerminalOrHonour(k)) return;
      honour |= KindIsHonour(k);
    } else if (KindFace(k) != 1 && KindFace(k) != 7) {
      return;
    }
  }
  Add(honour ? kYakuChanta : kYakuJunchan);
}

void YakuHonroutou() {
  if (!AllSlots(kTerminalKinds | kHonourKinds)) return;
  TMahjongEvalWork& w = EW();
  // A hand of terminal and honour triplets has also passed YakuChanta, so that row is withdrawn
  // first, which is why this test must run after it. The cleared row is the first free one, and
  // the Add below fills it again, leaving no gap in the list.
  for (TYakuEntry& row : w.rows) {
    if (std::strcmp(row.name, YakuName(kYakuChanta)) == 0) {
      w.han_dora -= row.han;
      row = TYakuEntry{};
      break;
    }
  }
  Add(kYakuAllTerminalsHonours);
}

void YakuTanyao() {
  if (!AllSlots(kSimpleKinds)) return;
  const TMahjongState& s = MahjongState();
  // An open hand is refused only when con_en is set and cfg_kuitan is off.
  if (!Closed() && s.con_en && !s.cfg_kuitan) return;
  Add(kYakuTanyao);
}

void YakuHaitei() {
  if (Ctx().last_tile) Add(kYakuHaitei);
}

void YakuRinshan() {
  if (Ctx().rinshan && Ctx().tsumo) Add(kYakuRinshan);
}

void YakuTsumo() {
  if (Ctx().tsumo && Closed()) Add(kYakuTsumo);
}

void YakuWinds() {
  int seat = Ctx().seat_wind, round = Ctx().round_wind;
  // When seat and round wind are the same, one double row replaces the two single ones. Otherwise
  // the lower wind is added first, and a wind outside 0 to 3 is ignored.
  if (WindValid(seat) && seat == round) {
    if (TripletsOf(kKindEast + seat, true)) Add(kYakuDoubleEast + seat);
  } else {
    int lo = std::min(seat, round), hi = std::max(seat, round);
    if (WindValid(lo) && TripletsOf(kKindEast + lo, true)) Add(kYakuEast + lo);
    if (WindValid(hi) && TripletsOf(kKindEast + hi, true)) Add(kYakuEast + hi);
  }
  for (int dr = 0; dr < 3; dr++)
    if (TripletsOf(kKindWhite + dr, true)) Add(kYakuWhite + dr);
}

void YakuDora() {
  const TMahjongEvalWork& w = EW();
  const TMahjongState& s = MahjongState();
  int count = 0;
  const int32_t* list = Ctx().dora;
  for (int i = 0; list && i < 24 && list[i] != kMjListEnd; i++) {
    int dk = DoraKindOf(list[i]);
    if (KindInTable(dk)) {
      // A kan fills three slots, so its start adds the missing fourth tile: a kan of the dora kind
      // counts 3 + 1 = 4. An indicator that occurs twice in the list counts its tiles twice.
      count += w.slots.kind_count[dk] + w.slots.kan_starts[dk];
      continue;
    }
    for (int slot = 0; slot < kMjHandSlots; slot++)
      if (w.kinds[slot] == dk) count += IsKanGroupStart(slot) ? 2 : 1;
  }
  // Red fives are matched by tile id, not by kind, and add to whatever the indicators gave, so one
  // tile can count for both.
  if (s.maj_mode == 2 || (s.con_en && s.cfg_akau))
    for (int32_t id : w.ids) count += (id == kRedFiveA || id == kRedFiveB);
  if (count <= 0) return;
  int no;
  int32_t han = count;
  switch (count) {
    case 1:
      no = kYakuDora1;
      break;
    case 2:
      no = kYakuDora2;
      break;
    case 3:
      no = kYakuDora3;
      break;
    case 4:
      no = kYakuDora4;
      break;
    default:
      no = kYakuDoraBomb;
      // Five or more dora share one row whose han is the count, held at 13.
      han = std::min(count, 13);
      break;
  }
  // The false flag keeps dora out of han_nodora: they raise the score but cannot make a hand
  // without yaku a winning one.
  YakuAdd(YakuName(no), han, false);
}

void YakuSevenPairs() { Add(kYakuSevenPairs); }
void YakuThirteenOrphans() { Add(kYakuThirteenOrphans); }

using TYakuTest = void (*)();

// Evaluation order, by form.
const TYakuTest kStandardYakuman[] = {
    YakuFirstTurn, YakuAllHonours,     YakuBigDragons,   YakuFourConcealed, YakuFourSteppedTriplets,
    YakuFourKans,  YakuBigLittleWinds, YakuAllTerminals, YakuAllGreen,      YakuDaisharin,
    YakuNineGates, YakuHyakumangoku,
};
// The order is also the order of the rows shown. YakuChanta has to stay ahead of YakuHonroutou,
// which removes its row.
const TYakuTest kStandardYaku[] = {
    YakuReach,     YakuIppatsu,        YakuPinfu,          YakuLittleDragons, YakuFlush,
    YakuSankantsu, YakuSanshokuDoukou, YakuSanshokuDoujun, YakuSanrenkou,     YakuSanankou,
    YakuIipeikou,  YakuToitoi,         YakuIttsu,          YakuChanta,        YakuHonroutou,
    YakuTanyao,    YakuHaitei,         YakuRinshan,        YakuTsumo,         YakuWinds,
    YakuDora,
};
const TYakuTest kSevenPairsYakuman[] = {YakuAllHonours};
// Only tests that work on slots or on the win circumstances appear here, since seven pairs have no
// sets to tally.
const TYakuTest kSevenPairsYaku[] = {
    YakuReach,  YakuIppatsu, YakuFlush, YakuHonroutou, YakuSevenPairs,
    YakuHaitei, YakuTanyao,  YakuTsumo, YakuDora,
};
const TYakuTest kOrphansYakuman[] = {YakuFirstTurn, YakuThirteenOrphans};

template <size_t N>
void RunTests(const TYakuTest (&tests)[N]) {
  for (TYakuTest t : tests) t();
}

// Fu of one standard decomposition.
void StandardFu(const TMahjongEval& c, TDecomposition* d) {
  int w = TileKind(c.tiles[kMjDrawnSlot]);
  bool closed = MahjongIsClosed(d) == -1;
  // A tsumo win starts at 22, a closed ron at 30 and an open ron at 20; pair, wait and set fu are
  // added to that.
  int32_t fu = 20;
  if (c.tsumo)
    fu = 22;
  else if (closed)
    fu = 30;
  int pk = d->pair_kind;
  int32_t pf = 0;
  if (WindValid(c.seat_wind) && pk == kKindEast + c.seat_wind) pf += 2;
  // A pair that is both seat and round wind earns 2 fu once, not 4.
  if (WindValid(c.round_wind) && pk == kKindEast + c.round_wind && c.round_wind != c.seat_wind)
    pf += 2;
  if (KindIsDragon(pk)) pf += 2;
  d->pair_fu = pf;
  fu += pf;
  auto has_run = [d](int low) {
    for (int i = 0; i < 4; i++)
      if (d->set_type[i] == kSetRun && d->set_kind[i] == low) return true;
    return false;
  };
  auto has_triplet = [d](int k) {
    for (int i = 0; i < 4; i++)
      if (d->set_type[i] == kSetTriplet && d->set_kind[i] == k) return true;
    return false;
  };
  bool suited = KindIsSuited(w);
  // An edge wait: 1-2 completed by 3, or 8-9 completed by 7. The else chain below pays the wait at
  // most once, even if the tile fits several places.
  if ((suited && KindFace(w) == 3 && has_run(w - 2)) || (suited && KindFace(w) == 7 && has_run(w)))
    fu += 2;
  else if (has_run(w - 1) || w == pk)
    fu += 2;
  else if (has_triplet(w))
    fu += 2;
  // On ron, a winning tile that fits neither the pair nor a run must have completed a triplet,
  // which then stops being concealed and keeps half its fu, 8 becoming 4. If the tile also fits a
  // run or the pair, the triplet stays concealed.
  if (!c.tsumo && w != pk && !has_run(w) && !has_run(w - 1) && !has_run(w - 2)) {
    for (int i = 0; i < 4; i++) {
      if (d->set_type[i] == kSetTriplet && d->set_open[i] == 0 && d->set_kind[i] == w) {
        d->set_open[i] = kOpenRonTriplet;
        d->set_fu[i] /= 2;
      }
    }
  }
  for (int i = 0; i < 4; i++) fu += d->set_fu[i];
  d->fu = fu;
}

// Copies a row name, cut to the row's 63 bytes.
void CopyName(char (&row)[64], const char* name) {
  size_t n = strnlen(name, sizeof(row) - 1);
  std::memcpy(row, name, n);
  row[n] = '\0';
}

// Copies a -1 terminated indicator list (at most `limit` entries) to out; the new end.
int32_t* CopyIndicators(const int32_t* src, int limit, int32_t* out) {
  for (int i = 0; i < limit && src[i] != kMjListEnd; i++) *out++ = src[i];
  return out;
}

}  // namespace

const TYakuInfo* YakuTable() { return kYakuTable; }
const char* YakuName(int no) { return Names().cp932[no]; }

// Compares only as many bytes as the table name has, so text after the name is ignored. Text that
// matches no name gives 0, the same number as その他.
int YakuNumberOf(const char* row) {
  for (int i = 0; i < kMjYakuCount; i++) {
    const char* name = YakuName(i);
    size_t n = std::strlen(name);
    if (n > 0 && std::strncmp(row, name, n) == 0) return i;
  }
  return 0;
}

int MahjongIsClosed(const TDecomposition* d) {
  for (int i = 0; i < 4; i++)
    if (d->set_open[i] > 0 && d->set_open[i] != kOpenRonTriplet) return 0;
  return -1;
}

void YakuAdd(const char* name, int32_t han, bool flag) {
  TMahjongEvalWork& w = EW();
  int i = 0;
  while (i < 8 && w.rows[i].name[0] != '\0') i++;
  // The list holds eight rows. From the ninth on, the last row is renamed その他 and its han grows: a
  // 1 han row followed by a 2 han one ends as その他 with 3. No han is lost from the totals.
  if (i < 8) {
    CopyName(w.rows[i].name, name);
    w.rows[i].han = han;
  } else {
    CopyName(w.rows[7].name, YakuName(kYakuOther));
    w.rows[7].han += han;
  }
  w.han_dora += han;
  if (flag) w.han_nodora += han;
}

// Counts in the decomposition EW().d, which must be set. The loop is used when the tallies belong
// to another decomposition or the kind lies outside the tables, and applies the same rule for
// concealed sets as TallySets.
int DecompCountRuns(int kind, bool include_open) {
  const TMahjongEvalWork& w = EW();
  const TDecomposition* d = w.d;
  if (w.tally_of == d && d && KindInTable(kind))
    return include_open ? w.tally.runs_all[kind] : w.tally.runs_concealed[kind];
  int n = 0;
  for (int i = 0; i < 4; i++)
    n += d->set_type[i] == kSetRun && d->set_kind[i] == kind &&
         (include_open || d->set_open[i] == 0);
  return n;
}

int DecompCountTriplets(int kind, bool include_open) {
  const TMahjongEvalWork& w = EW();
  const TDecomposition* d = w.d;
  if (w.tally_of == d && d && KindInTable(kind))
    return include_open ? w.tally.triplets_all[kind] : w.tally.triplets_concealed[kind];
  int n = 0;
  for (int i = 0; i < 4; i++)
    n += d->set_type[i] == kSetTriplet && d->set_kind[i] == kind &&
         (include_open || d->set_open[i] == 0 || d->set_open[i] == kOpenClosedKan);
  return n;
}

// Builds the decompositions and then gives each its fu. Seven pairs have a fixed 25 and thirteen
// orphans 30, without looking at wait or pair.
void MahjongComputeFu(TMahjongEval* ctx) {
  MahjongDecompose(ctx);
  TMahjongWinWork& win = MahjongModule().win;
  for (int i = 0; i < win.decomp_count; i++) {
    TDecomposition* d = &win.decomps[i];
    if (d->form == 1)
      d->fu = 25;
    else if (d->form == 2)
      d->fu = 30;
    else
      StandardFu(*ctx, d);
  }
}

// Values are in hundreds of points, and one share of the dealer's size. Han of limit hands add up,
// so two hands of 100 give 200 and 320 instead of 160; 300 or more stays at 480. The last line
// serves 6 and 7 han.
int32_t MahjongLimitValue(int32_t han) {
  if (han >= 300) return 480;
  if (han >= 200) return 320;
  if (han >= 13) return 160;
  if (han >= 11) return 120;
  if (han >= 8) return 80;
  return 60;
}

void MahjongScoreFor(int32_t fu, int32_t han, bool dealer, int32_t* total, int32_t* dealer_share,
                     int32_t* nondealer_share) {
  if (han >= 6) {
    int32_t v = MahjongLimitValue(han);
    *total = dealer ? 3 * v : 2 * v;
    *dealer_share = v;
    *nondealer_share = dealer ? v : v / 2;
    return;
  }
  // The multiplier doubles with each han, and 2000 caps the base. A non-dealer's 30 fu and 3 han
  // give 30 * 32 = 960, so the total is 3840, rounded up to 39 hundreds, with shares of 20 and 10.
  // Each amount is rounded on its own, so the shares may add up to more than the total: 20 + 10 +
  // 10 = 40.
  static const int64_t kMult[6] = {0, 8, 16, 32, 64, 128};
  int64_t base = int64_t(fu) * kMult[std::max(han, 0)];
  base = std::min<int64_t>(base, 2000);
  auto up = [](int64_t x) { return int32_t((x + 99) / 100); };
  if (dealer) {
    *total = up(6 * base);
    *dealer_share = *nondealer_share = up(2 * base);
  } else {
    *total = up(4 * base);
    *dealer_share = up(2 * base);
    *nondealer_share = up(base);
  }
}

int32_t MahjongScore(TMahjongEval* ctx) {
  TMahjongWinWork& win = MahjongModule().win;
  ctx->fu = ctx->han = ctx->total = ctx->dealer_share = ctx->nondealer_share = 0;
  int32_t best_total = 0, best_han = 0;
  for (int i = 0; i < win.decomp_count; i++) {
    TDecomposition* d = &win.decomps[i];
    // MahjongEvaluate sets fu to -1 on a reading without yaku, which drops it here.
    if (d->fu <= 0) continue;
    // Fu is rounded up to the next ten, 32 becoming 40, except for the fixed 25 of seven pairs.
    int32_t fu = d->fu == 25 ? 25 : (d->fu + 9) / 10 * 10;
    MahjongScoreFor(fu, d->han, ctx->seat_wind == 0, &d->total, &d->dealer_share,
                    &d->nondealer_share);
    // A reading takes over only if neither its total nor its han is lower than the best so far, so
    // on a tie the later one wins. stored[i] holds the rows of decomposition i, which ties this
    // loop to the one in MahjongEvaluate.
    if (d->total >= best_total && d->han >= best_han) {
      best_total = d->total;
      best_han = d->han;
      ctx->total = d->total;
      ctx->dealer_share = d->dealer_share;
      ctx->nondealer_share = d->nondealer_share;
      ctx->fu = fu;
      ctx->han = d->han;
      std::memcpy(ctx->yaku, EW().stored[i], sizeof(ctx->yaku));
    }
  }
  return ctx->total;
}

int32_t MahjongEvaluate(TMahjongEval* ctx) {
  if (MahjongWinShape(ctx) == 0) return 0;
  // Fu comes before the yaku tests because it also sets pair_fu and marks triplets completed by
  // ron, which those tests read, and because YakuPinfu overwrites its result.
  MahjongComputeFu(ctx);
  TMahjongEvalWork& w = EW();
  for (int i = 0; i < kMjHandSlots; i++) {
    w.ids[i] = ctx->tiles[i];
    w.kinds[i] = TileKind(ctx->tiles[i]);
  }
  SummarizeSlots(w);
  TMahjongWinWork& win = MahjongModule().win;
  for (int i = 0; i < win.decomp_count; i++) {
    TDecomposition* d = &win.decomps[i];
    w.d = d;
    TallySets(w);
    // YakuAdd looks for the first row with an empty name, so rows left from the previous
    // decomposition have to be cleared first.
    for (TYakuEntry& row : w.rows)
      if (row.name[0] != '\0' || row.han != 0) row = TYakuEntry{};
    w.han_nodora = w.han_dora = 0;
    if (d->form == 0) {
      RunTests(kStandardYakuman);
      // Once a limit hand is found, the ordinary yaku, riichi and dora are not tested at all.
      if (w.han_nodora == 0) RunTests(kStandardYaku);
    } else if (d->form == 1) {
      RunTests(kSevenPairsYakuman);
      if (w.han_nodora == 0) RunTests(kSevenPairsYaku);
    } else {
      RunTests(kOrphansYakuman);
    }
    if (w.han_nodora == 0)
      d->fu = -1;
    else if (w.han_nodora == 1 && d->fu == 20)
      d->fu = 30;
    // han_dora is the full sum, yaku and dora together; han_nodora only decides whether the hand
    // may win.
    d->han = w.han_dora;
    std::memcpy(w.stored[i], w.rows, sizeof(w.rows));
  }
  return MahjongScore(ctx);
}

int32_t MahjongEvaluatePlayer(int player) {
  TMahjongHand h = MahjongHandOf(player);
  if (!h.tiles) return 0;
  TMahjongState& s = MahjongState();
  TMahjongEval& c = Ctx();
  c.first_turn = s.o_is_tenho;
  c.rinshan = s.o_is_kan_cyokugo;
  c.round_wind = s.ba_kaze;
  c.last_tile = s.o_is_haitei;
  c.tsumo = s.o_is_tumo;
  if (player == kMjOwnPlayer) {
    c.seat_wind = s.my_kaze;
    c.ippatsu = s.my_reach_cyokugo;
    c.riichi = s.my_is_reach;
  } else {
    c.seat_wind = s.com_kaze[player];
    c.ippatsu = s.com_reach_cyokugo[player];
    c.riichi = s.com_is_reach[player];
  }
  c.tiles = h.tiles;
  c.meld_flags = h.meld_flags;
  c.called_from = h.called_from;
  int32_t* list = MahjongModule().dora_list;
  // Filling the whole list with the end mark first leaves it terminated wherever the copying
  // stops.
  std::fill(list, list + 25, kMjListEnd);
  bool first_only = s.con_en && !s.cfg_kandora;
  int limit = first_only ? 1 : kMjDoraEntries;
  int32_t* end = CopyIndicators(s.dora, limit, list);
  // The indicators under the wall count only after riichi. The one-entry limit applies to them too
  // when kan dora are switched off.
  if (c.riichi != 0 && (!s.con_en || s.cfg_uradora)) CopyIndicators(s.dora_ura, limit, end);
  c.dora = list;
  return MahjongEvaluate(&c);
}

int32_t MahjongOwnWinCheck() { return MahjongEvaluatePlayer(kMjOwnPlayer) != 0 ? 1 : 0; }

// Returns the score itself, unlike the 0 or 1 of MahjongOwnWinCheck. The range check protects the
// com_ arrays, which are indexed by player.
int32_t MahjongComWinCheck(int player) {
  if (player < 0 || player >= kMjComPlayers) return 0;
  return MahjongEvaluatePlayer(player);
}

// Exports whatever the module's context holds, so it must follow the evaluation of the player
// concerned, before another one overwrites it.
int32_t MahjongYakuExport() {
  TMahjongState& s = MahjongState();
  const TMahjongEval& c = Ctx();
  for (int i = 0; i < 8; i++) {
    if (c.yaku[i].name[0] == '\0') {
      // The end mark is written only if fewer than eight rows are used; a reader must also stop
      // after eight entries.
      s.yaku_no[i] = kMjListEnd;
      break;
    }
    s.yaku_no[i] = YakuNumberOf(c.yaku[i].name);
    s.yaku_han[i] = c.yaku[i].han;
  }
  s.yaku_fu_total = c.fu;
  s.yaku_han_total = c.han;
  s.yaku_score = c.total;
  s.yaku_score_ko = c.nondealer_share;
  s.yaku_score_oya = c.dealer_share;
  s.yaku_is_tumo = c.tsumo;
  s.yaku_is_reach = c.riichi;
  s.yaku_my_kaze = c.seat_wind;
  // Reduces the total to one dealer-sized share, so that dealer and non-dealer use the same
  // bounds: 80 / 2 and 120 / 3 both give 40, category 1. Below 40 the category is 0, and from 480
  // up it is 7.
  int32_t v = c.seat_wind != 0 ? c.total / 2 : c.total / 3;
  static const int32_t kBounds[7] = {40, 60, 80, 120, 160, 320, 480};
  int cat = 0;
  while (cat < 7 && v >= kBounds[cat]) cat++;
  s.yaku_man_total = cat;
  return 0;
}
