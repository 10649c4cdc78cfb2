// The recipes, special shapes and the table of pattern codes of the target-hand seeding.
#include "mahjong/mahjong_patterns.h"

#include <iterator>

#include "mahjong/mahjong.h"

namespace {

using TGen = void (*)();

// Builds a target hand for a numbered pattern code by adding pairs, triplets and runs to the
// shared SeedWork, which also holds the tiles left per kind and the riichi and calls flags.
// SeedRunPattern picks either the code's row in kCodes or a generic recipe. A row chooses one of
// its weighted generators, and its flag rules then keep or replace the flags the generator set.
// Shapes that need particular tiles test the remaining counts, retry a bounded number of times and
// then fall back to looser parts. Random draws happen in a fixed order, so reordering calls
// changes the hand a seed gives.
TSeedWork& W() { return SeedWork(); }
bool ThreePlayers() { return SeedPlayers() == 3; }
// Kinds outside the table count as none left, so callers may test a kind without a range check of
// their own.
int Left(int k) { return KindInTable(k) ? W().remaining[k] : 0; }
int R(int n) { return SeedRandom(n); }
bool Chance(int num, int den) { return SeedChance(num, den); }
void Flags(int32_t riichi, int32_t calls) {
  W().riichi = riichi;
  W().calls = calls;
}
void HalfFlags() {
  W().riichi = SeedChance(1, 2) ? 1 : 0;
  W().calls = SeedChance(1, 2) ? 1 : 0;
}
// The flush rule: riichi random mod 2; calls 1 with chance 1/3 when riichi is 0.
void FlushRule() {
  W().riichi = R(2);
  W().calls = 0;
  // The second draw happens only when riichi is 0, so calls comes out as 1 in about one hand of
  // six.
  if (W().riichi == 0 && Chance(1, 3)) W().calls = 1;
}

void Pair(int cls) { SeedAddPair(cls); }
void Triplet(int cls) { SeedAddTriplet(cls); }
void Run(int cls) { SeedAddRun(cls); }
void Runs(int n, int cls) {
  for (int i = 0; i < n; i++) Run(cls);
}
void Triplets(int n, int cls) {
  for (int i = 0; i < n; i++) Triplet(cls);
}
// One part: a run with chance num/den, else a triplet.
void RunOrTriplet(int num, int den, int run_cls, int triplet_cls) {
  if (Chance(num, den))
    Run(run_cls);
  else
    Triplet(triplet_cls);
}
// One part: a triplet with chance 1/2, else a run.
void TripletOrRun(int triplet_cls, int run_cls) {
  if (Chance(1, 2))
    Triplet(triplet_cls);
  else
    Run(run_cls);
}

// n is the number of copies needed of each of the three kinds; DoubleRun asks for two.
bool RunLeft(int low, int n) { return Left(low) >= n && Left(low + 1) >= n && Left(low + 2) >= n; }

// ---- Shapes ----------------------------------------------------------------------------------

// Shape 1, three-colour straight: runs of the same faces in characters, circles and bamboo (the
// circles run may start at `circles`). With three players no such straight exists (characters 2
// to 8 are out of the game): every form places three runs any instead.
void PlaceThreeColour(int low, int circles) {
  // Characters start at 1, circles at 11 and bamboo at 21, so low = 4 with circles = 4 places runs
  // at 4, 14 and 24.
  SeedPutRun(low);
  SeedPutRun(10 + circles);
  SeedPutRun(20 + low);
}
bool ThreeColourLeft(int low, int circles) {
  return RunLeft(low, 1) && RunLeft(10 + circles, 1) && RunLeft(20 + low, 1);
}

void ThreeColourTested() {
  if (!ThreePlayers()) {
    for (int attempt = 0; attempt < kSeedAttemptBound; attempt++) {
      // The lowest face is 1 to 7, since a run starting at 8 would leave the suit.
      int k = 1 + R(7);
      if (!ThreeColourLeft(k, k)) continue;
      PlaceThreeColour(k, k);
      return;
    }
  }
  Runs(3, kRunAny);
}

// Places the runs without looking at the tiles left. Its recipe, SeedOpenThreeColour, calls it
// before adding any other part.
void ThreeColourUntested() {
  if (ThreePlayers()) {
    Runs(3, kRunAny);
    return;
  }
  int k = 1 + R(7);
  PlaceThreeColour(k, k);
}

void ThreeColourCode14() {
  if (!ThreePlayers()) {
    for (int attempt = 0; attempt < kSeedAttemptBound; attempt++) {
      int e = Chance(1, 2) ? 1 : 7;
      // The shift always points into the suit: a run at 1 may move to 2 and a run at 7 to 6. With
      // low faces 1-2-3, the circles may thus be 2-3-4.
      int d = Chance(1, 2) ? 0 : (e == 1 ? 1 : -1);
      // Half the draws take e and the other half e + d, where d is 0 half the time, so about a
      // quarter of the draws shift the circles run.
      int circles = Chance(1, 2) ? e : e + d;
      if (!ThreeColourLeft(e, circles)) continue;
      PlaceThreeColour(e, circles);
      return;
    }
  }
  Runs(3, kRunAny);
}

// Shape 2, pure straight 1-2-3, 4-5-6, 7-8-9 of one suit.
bool StraightLeft(int suit) {
  // The three runs use each of the nine faces once, so one tile of each is enough.
  for (int f = 1; f <= 9; f++)
    if (Left(10 * suit + f) < 1) return false;
  return true;
}
void PlaceStraight(int suit) {
  // Places runs at faces 1, 4 and 7 without a test; callers check StraightLeft first.
  for (int f = 1; f <= 7; f += 3) SeedPutRun(10 * suit + f);
}
void PureStraight() {
  for (int attempt = 0; attempt < kSeedAttemptBound; attempt++) {
    int suit = R(3);
    if (!StraightLeft(suit)) continue;
    PlaceStraight(suit);
    return;
  }
  Runs(3, kRunAny);
}

// Shape 3, the same run twice.
void DoubleRun() {
  for (int attempt = 0; attempt < kSeedAttemptBound; attempt++) {
    int suit = R(3);
    int k = 10 * suit + 1 + R(7);
    // The same three kinds are used twice, so two copies of each must be left before the first run
    // is placed.
    if (!RunLeft(k, 2)) continue;
    SeedPutRun(k);
    SeedPutRun(k);
    return;
  }
  Runs(2, kRunAny);
}

// The first kind in kind order with at least n left (the last resort of a bounded loop).
int FirstKindLeft(int n) {
  for (int k : kMjAllKinds)
    if (Left(k) >= n) return k;
  return -1;
}

// Shape 4, seven pairs of different kinds.
void ShapeSevenPairs() {
  for (int p = 0; p < 7; p++) {
    int k = -1;
    for (int attempt = 0; attempt < kSeedAttemptBound && k < 0; attempt++) {
      int c;
      // About one pair in four is suited and the rest are honours, kinds 31 to 37.
      if (Chance(1, 4)) {
        // Suit first, then face: one statement each, so a seed gives one hand everywhere.
        const int suit = R(3);
        const int face = 1 + R(9);
        c = 10 * suit + face;
      } else {
        c = 31 + R(7);
      }
      // Three tiles must be left, not two. A placed pair leaves at most two of the four copies, so
      // the same kind cannot be drawn again and the seven pairs stay different.
      if (Left(c) >= 3) k = c;
    }
    // The fallback asks for three as well, to keep the pairs different. If no kind has three left,
    // this pair is skipped.
    if (k < 0) k = FirstKindLeft(3);
    if (k >= 0) SeedPutPair(k);
  }
}

// Shape 5, thirteen orphans.
void ShapeThirteenOrphans() {
  for (int k : kMjTerminalHonourKinds) SeedPut(k, 0);
  // Thirteen single tiles and a second copy of one of them make 14; the counts are not tested
  // here.
  SeedPut(kMjTerminalHonourKinds[R(13)], 0);
}

// Shape 6, a dragon triplet.
void DragonTriplet() {
  for (int attempt = 0; attempt < kSeedAttemptBound; attempt++) {
    int k = kKindWhite + R(3);
    if (Left(k) < 3) continue;
    SeedPutTriplet(k);
    return;
  }
  Triplet(kTripletAny);
}

// Shape 7, big three dragons.
void BigThreeDragons() {
  // The pair comes first and may take dragons. If it took two of one dragon, at most two are left,
  // and that dragon's triplet is replaced by one of any kind.
  Pair(kPairAny);
  for (int k = kKindWhite; k <= kKindRed; k++) {
    if (Left(k) >= 3)
      SeedPutTriplet(k);
    else
      Triplet(kTripletAny);
  }
  Triplet(kTripletAny);
}

// Shape 8, little three dragons; `with_suit` ends with a triplet and a run of one drawn suit.
void LittleThreeDragons(bool with_suit) {
  int end_cls = with_suit ? SuitClass(R(3)) : kTripletAny;
  // One dragon becomes the pair and the other two become triplets. With the closing triplet and
  // run that makes 2 + 6 + 3 + 3 = 14 tiles.
  int pair_dragon = R(3);
  for (int d = 0; d < 3; d++) {
    int k = kKindWhite + d;
    if (d == pair_dragon) {
      if (Left(k) >= 2)
        SeedPutPair(k);
      else
        Pair(kPairAny);
    } else if (Left(k) >= 3) {
      SeedPutTriplet(k);
    } else {
      Triplet(kTripletAny);
    }
  }
  Triplet(end_cls);
  Run(end_cls);
}
void SeedLittleThreeDragons() { LittleThreeDragons(true); }
void SeedLittleThreeDragonsAny() { LittleThreeDragons(false); }

// Shape 9, one chosen kind as a pair (n = 2) or a triplet (n = 3): `pick` is tried `tries`
// times, then random kinds until one has enough tiles left.
void ChosenKind(int n, int (*pick)(), int tries) {
  auto fits = [n](int k) {
    // North is refused with three players, even if the pick or the random draw returns it.
    return KindExists(k) && !(k == kKindNorth && ThreePlayers()) && Left(k) >= n;
  };
  int k = -1;
  // The pick may return the same kind every time, as PickWhite does. If too few of it are left,
  // every try fails and the random draw below takes over.
  for (int attempt = 0; attempt < tries && k < 0; attempt++) {
    int c = pick();
    if (fits(c)) k = c;
  }
  for (int attempt = 0; attempt < kSeedAttemptBound && k < 0; attempt++) {
    // Random mod 40 also yields numbers that are not kinds; `fits` rejects them and the loop draws
    // again.
    int c = R(40);
    if (fits(c)) k = c;
  }
  if (k < 0) {
    for (int c : kMjAllKinds)
      if (k < 0 && fits(c)) k = c;
  }
  // No kind has n tiles left, so the hand goes without this part.
  if (k < 0) return;
  if (n == 2)
    SeedPutPair(k);
  else
    SeedPutTriplet(k);
}
constexpr int kChosenTries = 9;
// Gives 7, 17 or 27, the seven of a random suit.
int PickSeven() { return 10 * R(3) + 7; }
int PickWhite() { return kKindWhite; }
int PickCirclesOne() { return 11; }
int PickSouthOrNorth() { return Chance(1, 2) ? 32 : kKindNorth; }

// Shape 10, honour pair and triplet with 1-2-3 and 7-8-9 runs of one suit. After 100 draws of a
// suit that cannot take the runs the target is completed with three terminal runs.
void HonoursWithTerminalRuns() {
  Pair(kPairHonour);
  Triplet(kTripletHonour);
  for (int attempt = 0; attempt < 100; attempt++) {
    int base = 10 * R(3);
    bool low_twice = Chance(1, 2);
    // The doubled run needs two copies of its kinds and the other run one, so both are tested
    // before anything is placed.
    int lo = low_twice ? 2 : 1, hi = low_twice ? 1 : 2;
    if (!RunLeft(base + 1, lo) || !RunLeft(base + 7, hi)) continue;
    SeedPutRun(base + 1);
    // The middle run repeats whichever end was chosen: low_twice gives 1-2-3, 1-2-3, 7-8-9,
    // otherwise 1-2-3, 7-8-9, 7-8-9.
    SeedPutRun(low_twice ? base + 1 : base + 7);
    SeedPutRun(base + 7);
    return;
  }
  Runs(3, kRunTerminal);
}

// A kind from a list drawn as random mod `range` until it is in the list and has n tiles left
// (n = 0: no count test).
int DrawFromSet(const int* set, int count, int range, int n) {
  auto in_set = [&](int k) {
    for (int i = 0; i < count; i++)
      if (set[i] == k) return true;
    return false;
  };
  for (int attempt = 0; attempt < kSeedAttemptBound; attempt++) {
    int k = R(range);
    // The range has to exceed the largest kind in the set, or that kind can never be drawn. With n
    // = 0 the count test passes for any kind in the set.
    if (in_set(k) && Left(k) >= n) return k;
  }
  // Callers must handle -1, which means the bounded number of draws found nothing.
  return -1;
}

constexpr int kSetP29[] = {11, 12, 13, 14, 16, 17, 18, 21, 22, 23,
                           24, 26, 28, 31, 32, 33, 34, 35, 36};
// The largest entry is 26, the top value of the random mod 27 draw in SeedAddRunFromSet; its run
// is 26-27-28.
constexpr int kSetR29[] = {11, 12, 13, 14, 16, 21, 22, 23, 24, 25, 26};
constexpr int kSet63[] = {1, 8, 11, 18, 21, 28, 35};
template <size_t N>
int DrawFrom(const int (&set)[N], int range, int n) {
  return DrawFromSet(set, int(N), range, n);
}

// A run whose lowest kind is drawn as random mod 27 until it is in the set and each of its three
// kinds has a tile left (meld flags 1, 2, 3); a run of any class when none is found.
void SeedAddRunFromSet(const int* set, int count) {
  int s = -1;
  for (int a = 0; a < kSeedAttemptBound && s < 0; a++) {
    // DrawFromSet would test the lowest kind alone, so it is called without a count test and
    // RunLeft checks all three kinds.
    int c = DrawFromSet(set, count, 27, 0);
    if (c >= 0 && RunLeft(c, 1)) s = c;
  }
  if (s >= 0)
    SeedPutRun(s);
  else
    Run(kRunAny);
}

// A pair (triplet) of kind k when it has the tiles left, else one of class any.
void PairOfOrAny(int k) {
  // A negative k, as DrawFromSet returns after a failed search, goes to the fallback without being
  // used as a kind.
  if (k >= 0 && Left(k) >= 2)
    SeedPutPair(k);
  else
    Pair(kPairAny);
}
void TripletOfOrAny(int k) {
  if (k >= 0 && Left(k) >= 3)
    SeedPutTriplet(k);
  else
    Triplet(kTripletAny);
}
// Two suits drawn until they differ.
void TwoSuits(int* a, int* b) {
  *a = *b = 0;
  for (int i = 0; i < kSeedAttemptBound && *a == *b; i++) {
    *a = R(3);
    *b = R(3);
  }
  // If the draws never differed, the next suit is taken; suit 2 wraps round to 0.
  if (*a == *b) *b = (*a + 1) % 3;
}

// ---- Recipes -----------------------------------------------------------------------------------

void FullFlush(int suit, bool rule) {
  // The flags are drawn before the suit and the parts. A negative suit means a random one, which
  // costs one more draw.
  if (rule) FlushRule();
  int s = SuitClass(suit >= 0 ? suit : R(3));
  Pair(s);
  Triplet(s);
  Run(s);
  // Two parts, each a run with chance 2/3, complete the 14 tiles: 2 + 3 + 3 + 3 + 3.
  for (int i = 0; i < 2; i++) RunOrTriplet(2, 3, s, s);
}

// The half flush in a given suit (recipe HF draws the suit after the flags).
void HalfFlushIn(int suit, bool rule) {
  if (rule) FlushRule();
  int b = SuitClass(suit);
  Pair(kPairHonour);
  // One time in three the first triplet comes from the suit, which leaves the pair as the only
  // honour part.
  Triplet(Chance(1, 3) ? b : kTripletHonour);
  Run(b);
  for (int i = 0; i < 2; i++) RunOrTriplet(2, 3, b, b);
}
void SeedHalfFlushHand() {
  FlushRule();
  // FlushRule has already run, so `rule` is false; passing true would draw the flags a second
  // time.
  HalfFlushIn(R(3), false);
}

void SeedFullFlushHand() { FullFlush(-1, true); }
void SeedTerminalRunHand() {
  Pair(kPairAny);
  Run(kRunAny);
  Run(kRunTerminal);
  for (int i = 0; i < 2; i++) RunOrTriplet(1, 2, kRunAny, kTripletAny);
  Flags(1, 0);
}
void SeedAllSimplesHand() {
  Pair(kPairSimple);
  Runs(2, kRunSimple);
  for (int i = 0; i < 2; i++) RunOrTriplet(1, 2, kRunSimple, kTripletSimple);
  W().riichi = 0;
  W().calls = Chance(1, 3) ? 1 : 0;
}
void SeedAllRunsHand() {
  Pair(kPairAny);
  Runs(4, kRunAny);
  Flags(1, 0);
}
void SeedDoubleRunHand() {
  Pair(kPairAny);
  DoubleRun();
  Run(kRunAny);
  Triplet(kTripletAny);
  Flags(1, 0);
}
void SeedAllTripletsHand() {
  Pair(kPairAny);
  Triplets(4, kTripletAny);
  Flags(0, 1);
}
void SeedDragonHonourHand() {
  Pair(kPairAny);
  Triplet(kTripletDragon);
  Triplet(kTripletHonour);
  Runs(2, kRunAny);
  Flags(0, 1);
}
void SeedDragonTripletHand() {
  DragonTriplet();
  Pair(kPairAny);
  Runs(2, kRunAny);
  Triplet(kTripletAny);
  Flags(1, 1);
}
void SeedThreeColourHand() {
  Pair(kPairAny);
  ThreeColourTested();
  Triplet(kTripletAny);
  Flags(0, 1);
}
void SeedOpenThreeColour() {
  ThreeColourUntested();
  Triplet(kTripletAny);
  Pair(kPairAny);
  Flags(0, 1);
}
void SeedPureStraightHand() {
  Pair(kPairAny);
  PureStraight();
  Triplet(kTripletAny);
  Flags(0, 1);
}
void SeedSevenPairs() {
  ShapeSevenPairs();
  // The flags are set after the shape, replacing whatever was there. The rows that name this
  // recipe directly with kKeep rely on it.
  Flags(1, 0);
}
void SeedThirteenOrphans() {
  ShapeThirteenOrphans();
  Flags(1, 0);
}

// Short names of the recipes for the table below.
constexpr TGen HF = SeedHalfFlushHand;
constexpr TGen FF = SeedFullFlushHand;
constexpr TGen TR = SeedTerminalRunHand;
constexpr TGen AS = SeedAllSimplesHand;
constexpr TGen AR = SeedAllRunsHand;
constexpr TGen DR = SeedDoubleRunHand;
constexpr TGen AT = SeedAllTripletsHand;
constexpr TGen DH = SeedDragonHonourHand;
constexpr TGen DT = SeedDragonTripletHand;
constexpr TGen TC = SeedThreeColourHand;
constexpr TGen OT = SeedOpenThreeColour;
constexpr TGen PS = SeedPureStraightHand;
constexpr TGen SP = SeedSevenPairs;
constexpr TGen TO = SeedThirteenOrphans;

// ---- The table of codes ------------------------------------------------------------------------

// Flag rules applied after the generator: a value 0 or 1, or one of these.
enum : int8_t {
  // The values 0 and 1 are left free because a row may give them as literal flags; ApplyRule
  // returns such values unchanged.
  kKeep = -1,   // as the generator left it
  kHalf = 2,    // 1 with chance 1/2
  kThird = 3,   // 1 with chance 1/3
  kHalfIfNoRiichi = 4,  // calls: 0 with riichi, else 1 with chance 1/2
};

// Alternatives are chosen in proportion to their weights. The unused entries of a table row are
// zero-filled, and weight 0 ends the list.
struct TAlt {
  uint8_t weight;
  TGen gen;
};

// One row of the code table. When `own` is true SeedRunPattern takes this row every time;
// otherwise a generic recipe replaces it about half the time.
struct TCode {
  bool own;
  TAlt alts[5];  // weighted alternatives, one random choice among them; weight 0 ends
  int8_t riichi;
  int8_t calls;
};

// Reads up to five entries, so an array must either hold five or end with a zero weight. The
// three-entry local arrays add {0, nullptr} for this reason, while SeedPattern86 fills all five.
void RunAlternatives(const TAlt* alts) {
  int total = 0, n = 0;
  while (n < 5 && alts[n].weight != 0) total += alts[n++].weight;
  if (n == 0) return;
  // A single alternative runs without a random draw, so adding a second one to a row shifts the
  // later draws of its seed.
  if (n == 1) {
    alts[0].gen();
    return;
  }
  // Walks the weights until r falls inside one. Code 44 has weights 1, 2, 2, 1: r = 3 becomes 2,
  // then 0, which selects the third alternative, AS.
  int r = R(total);
  for (int i = 0; i < n; i++) {
    if (r < alts[i].weight) {
      alts[i].gen();
      return;
    }
    r -= alts[i].weight;
  }
}

int32_t ApplyRule(int8_t rule, int32_t current) {
  switch (rule) {
    case kKeep:
      return current;
    case kHalf:
      return Chance(1, 2) ? 1 : 0;
    case kThird:
      return Chance(1, 3) ? 1 : 0;
    case kHalfIfNoRiichi:
      // Reads the riichi flag as it stands now, so the riichi rule has to be applied before this
      // one.
      return W().riichi ? 0 : (Chance(1, 2) ? 1 : 0);
    default:
      return rule;
  }
}

// The order is fixed: the generator may set both flags, then the riichi rule runs, then the calls
// rule, which may depend on riichi. Code 98 thus gets riichi half the time and calls about a
// quarter of the time.
void RunCode(const TCode& c) {
  RunAlternatives(c.alts);
  W().riichi = ApplyRule(c.riichi, W().riichi);
  W().calls = ApplyRule(c.calls, W().calls);
}

// Generators that other rows reuse.
void SeedPattern5() {
  // Two times in three a hand with terminal runs, otherwise a half flush in circles with the flush
  // rule. Both branches set the flags themselves.
  if (R(3) < 2)
    SeedTerminalRunHand();
  else
    HalfFlushIn(1, true);
}
void SeedPattern53(int (*pick)(), int tries) {
  // The chosen kind is the pair or a triplet with equal chance, and a part of any kind fills the
  // other role, so the hand has 14 tiles either way.
  if (Chance(1, 2)) {
    ChosenKind(2, pick, tries);
    Triplet(kTripletAny);
  } else {
    Pair(kPairAny);
    ChosenKind(3, pick, tries);
  }
  Runs(2, kRunAny);
  Triplet(kTripletAny);
}
void SeedPattern69() {
  Pair(kPairAny);
  ChosenKind(3, PickWhite, kChosenTries);
  Runs(3, kRunAny);
}
// Leaves the flags alone; a caller or its table row has to set them.
void SimpleRuns() {
  Pair(kPairSimple);
  Runs(4, kRunSimple);
}
void SeedPattern58() {
  SimpleRuns();
  Flags(1, 0);
}
// Declared ahead because the table rows below name these generators, while their definitions
// follow the table.
void SeedPattern91();
void SeedPattern86();

// A row's alternatives are a braced list, which a constant cannot supply inside the initializer,
// so the lists shared by several rows are macros, undefined after the table.
#define TR_AS_HF {{1, TR}, {1, AS}, {1, HF}}
#define DH_AR_TR_DR_TC {{1, DH}, {1, AR}, {1, TR}, {1, DR}, {1, TC}}

// The row for a code is found at index code - 1, so the position matters and not the number in the
// comment. Inserting or removing a row in the middle would renumber all codes after it.
const TCode kCodes[kSeedPatternCodes] = {
    /* 1 */ {false, {{1, TR}}, kKeep, kKeep},
    /* 2 */ {false, {{1, DH}}, kKeep, kKeep},
    /* 3 */ {false, {{1, TC}}, kKeep, kKeep},
    /* 4 */ {false, {{1, TR}}, kKeep, kKeep},
    /* 5 */ {false, {{1, SeedPattern5}}, kKeep, kKeep},
    /* 6 */ {false, {{1, SP}}, kKeep, kKeep},
    /* 7 */ {false, {{1, AT}}, kKeep, kKeep},
    /* 8 */ {false, {{1, [] { Pair(kPairAny); Runs(4, kRunAny); }}}, 0, 0},
    /* 9 */ {false, {{1, SimpleRuns}}, 0, 1},
    /* 10 */
    {false,
     {{1,
       [] {
         Pair(kPairTerminalOrHonour);
         Runs(3, kRunTerminal);
         Triplet(kTripletHonour);
       }}},
     0,
     1},
    /* 11 */ {false, {{1, SimpleRuns}}, 1, 0},
    /* 12 */
    {false,
     {{1, AT},
      {1,
       [] {
         Pair(kPairAny);
         Triplets(3, kTripletAny);
         Run(kRunAny);
       }}},
     0,
     1},
    /* 13 */ {false, {{1, HF}}, kKeep, kKeep},
    /* 14 */
    {false,
     {{1,
       [] {
         Pair(kPairAny);
         // This variant may shift the circles run by one, so some of these hands miss the
         // three-colour straight by one step.
         ThreeColourCode14();
         Triplet(kTripletHonour);
       }}},
     0,
     1},
    /* 15 */ {false, {{1, AS}, {1, TR}, {1, DR}}, kKeep, 0},
    /* 16 */ {false, {{1, PS}}, kKeep, kKeep},
    /* 17 */ {false, {{1, DR}, {1, OT}}, kKeep, kKeep},
    /* 18 */
    {false,
     {{1, FF},
      {2,
       [] {
         Pair(kPairTerminalOrHonour);
         Runs(4, kRunTerminal);
         // The row keeps the generator's flags because the full flush sets its own through
         // FlushRule, so this alternative has to set them as well.
         Flags(0, 1);
       }}},
     kKeep,
     kKeep},
    /* 19 */
    {false,
     {{1,
       [] {
         int a, b;
         TwoSuits(&a, &b);
         // Suit a gives the pair and the triplet and suit b the three runs, so the hand uses
         // exactly two suits.
         Pair(SuitClass(a));
         Runs(3, SuitClass(b));
         Triplet(SuitClass(a));
       }}},
     1,
     0},
    /* 20 */ {false, TR_AS_HF, kKeep, kKeep},
    /* 21 */
    {false,
     {{1,
       [] {
         // The dragon triplet goes first, so the parts of any class cannot take its tiles
         // beforehand.
         DragonTriplet();
         Pair(kPairAny);
         Triplets(2, kTripletAny);
         // The last part is a triplet of any kind, a run or an honour triplet with equal chance.
         switch (R(3)) {
           case 0:
             Triplet(kTripletAny);
             break;
           case 1:
             Run(kRunAny);
             break;
           default:
             Triplet(kTripletHonour);
             break;
         }
       }}},
     0,
     1},
    /* 22 */ {false, {{1, OT}}, 0, 1},
    /* 23 */ {false, {{1, [] { HalfFlushIn(0, true); }}, {1, [] { FullFlush(0, true); }}}, kKeep, kKeep},
    /* 24 */ {false, TR_AS_HF, kKeep, kKeep},
    /* 25 */ {false, {{1, TR}, {1, AS}}, kKeep, kKeep},
    /* 26 */ {false, {{1, HF}, {1, AS}}, kHalf, 1},
    /* 27 */ {false, {{1, TO}}, kKeep, kKeep},
    /* 28 */ {false, {{1, HF}, {1, AS}}, kHalf, 1},
    /* 29 */
    {false,
     {{1,
       [] {
         int k = DrawFrom(kSetP29, 40, 0);  // no count test: the pair comes first
         if (k >= 0)
           SeedPutPair(k);
         else
           Pair(kPairAny);
         // The triplets ask for three tiles left, so the kind just used for the pair cannot be
         // drawn again.
         for (int i = 0; i < 2; i++) TripletOfOrAny(DrawFrom(kSetP29, 40, 3));
         for (int i = 0; i < 2; i++) SeedAddRunFromSet(kSetR29, int(std::size(kSetR29)));
       }}},
     0,
     0},
    /* 30 */
    {false,
     {{1,
       [] {
         int a, b;
         TwoSuits(&a, &b);
         Pair(SuitClass(a));
         Triplets(2, kTripletHonour);
         Runs(2, SuitClass(b));
       }}},
     0,
     0},
    /* 31 */ {false, {{1, HF}}, 0, 1},
    /* 32 */ {false, {{1, TR}, {1, AS}}, kKeep, kKeep},
    /* 33 */ {false, TR_AS_HF, kKeep, kKeep},
    /* 34 */ {false, {{1, FF}, {1, AS}, {1, HF}}, 0, 0},
    /* 35 */ {true, TR_AS_HF, 0, 0},
    /* 36 */
    {false,
     {{1,
       [] {
         Pair(kPairAny);
         Triplets(3, kTripletAny);
         RunOrTriplet(1, 2, kRunAny, kTripletAny);
       }}},
     1,
     0},
    /* 37 */ {false, {{1, HF}, {1, AS}}, kHalf, 1},
    /* 38 */ {false, TR_AS_HF, 1, 0},
    /* 39 */
    {true,
     {{1, TO},
      {1,
       [] {
         BigThreeDragons();
         // The row keeps the flags, since the thirteen orphans recipe sets 1 and 0 while this
         // shape sets none by itself.
         Flags(0, 1);
       }},
      {1,
       [] {
         Pair(kPairAny);
         Triplets(4, kTripletAny);
         Flags(0, 0);
       }}},
     kKeep,
     kKeep},
    /* 40 */
    {false,
     {{1, DR},
      {1, OT},
      {1,
       [] {
         SimpleRuns();
         Flags(0, 0);
       }}},
     kKeep,
     kKeep},
    /* 41 */ {false, TR_AS_HF, kKeep, kKeep},
    /* 42 */ {false, {{1, AT}, {1, SP}}, kKeep, kKeep},
    /* 43 */
    {false,
     {{1,
       [] {
         Pair(kPairSimple);
         Triplets(4, kTripletSimple);
       }}},
     0,
     1},
    /* 44 */ {false, {{1, FF}, {2, TR}, {2, AS}, {1, HF}}, kKeep, kKeep},
    /* 45 */ {false, {{2, TR}, {2, AS}, {1, HF}, {1, OT}, {1, DT}}, kKeep, kKeep},
    /* 46 */ {false, {{2, TR}, {2, AS}, {1, HF}, {1, DR}, {1, DT}}, kKeep, kKeep},
    /* 47 */
    {false,
     {{1,
       [] {
         // The straight needs one tile of each face in a suit, so it is placed before the pair and
         // the triplet draw from the same tiles.
         PureStraight();
         Pair(kPairAny);
         Triplet(kTripletHonour);
       }}},
     0,
     0},
    /* 48 */ {true, {{1, [] { HalfFlushIn(1, true); }}, {1, [] { FullFlush(1, true); }}}, kKeep, kKeep},
    /* 49 */ {true, {{1, TR}}, 0, 1},
    /* 50 */ {true, {{1, [] { HalfFlushIn(2, false); }}}, 0, 1},
    /* 51 */
    {true,
     {{1,
       [] {
         Pair(kPairAny);
         Runs(2, kRunAny);
         Triplets(2, kTripletDragon);
       }}},
     0,
     1},
    /* 52 */ {false, {{2, TR}, {2, AS}, {1, HF}, {1, OT}, {1, DT}}, kKeep, kKeep},
    /* 53 */ {true, {{1, [] { SeedPattern53(PickSeven, kSeedAttemptBound); }}}, 1, 1},
    /* 54 */ {false, {{1, DH}, {1, AR}, {1, TR}, {1, DR}}, kKeep, kKeep},
    /* 55 */ {true, {{1, [] { SeedPattern53(PickWhite, kChosenTries); }}}, 1, 1},
    /* 56 */ {true, DH_AR_TR_DR_TC, kKeep, kKeep},
    /* 57 */ {true, {{1, [] { HalfFlushIn(2, false); }}}, 0, 1},
    /* 58 */ {true, {{1, SeedPattern58}, {1, TC}}, kKeep, kKeep},
    /* 59 */ {true, {{1, ShapeThirteenOrphans}}, 0, 0},
    /* 60 */ {false, DH_AR_TR_DR_TC, kKeep, kKeep},
    /* 61 */ {true, {{1, [] { SeedPattern53(PickCirclesOne, kChosenTries); }}}, 1, 1},
    /* 62 */ {true, DH_AR_TR_DR_TC, 1, 0},
    /* 63 */
    {true,
     {{1,
       [] {
         PairOfOrAny(DrawFrom(kSet63, 40, 2));
         // The counts are tested again after the pair. The kind that gave the pair has at most two
         // tiles left, so the triplet comes from another kind of the set or from any kind.
         TripletOfOrAny(DrawFrom(kSet63, 40, 3));
         Runs(2, kRunAny);
         Triplet(kTripletAny);
       }}},
     1,
     1},
    /* 64 */ {false, DH_AR_TR_DR_TC, 1, 0},
    /* 65 */ {false, DH_AR_TR_DR_TC, 1, 0},
    /* 66 */ {true, {{1, PS}}, 1, 1},
    /* 67 */
    {true,
     {{1,
       [] {
         PairOfOrAny(Chance(1, 2) ? 15 : kKindRed);
         // The two choices are independent. If both fall on 15, the pair leaves at most two of
         // that kind and the triplet falls back to any kind.
         TripletOfOrAny(Chance(1, 2) ? 15 : kKindRed);
         Runs(2, kRunAny);
         Triplet(kTripletAny);
       }}},
     1,
     1},
    /* 68 */ {false, {{2, HF}, {1, AR}, {1, DR}, {1, TC}}, kKeep, kKeep},
    /* 69 */ {true, {{1, SeedPattern69}}, 0, 1},
    /* 70 */ {true, {{1, SeedPattern58}, {1, TC}}, kKeep, kKeep},
    /* 71 */ {true, {{1, DR}, {3, SP}}, 1, 0},
    /* 72 */ {true, {{1, AR}, {1, DR}, {1, OT}, {1, AS}}, 1, 0},
    /* 73 */ {true, {{1, AR}, {1, DR}, {1, AT}, {1, AS}}, 1, 0},
    /* 74 */ {true, {{1, AR}, {1, DR}, {1, DT}, {1, AS}}, 0, 0},
    /* 75 */ {true, {{1, DR}, {3, SP}}, 1, 0},
    /* 76 */ {true, {{1, SeedPattern69}}, 1, 0},
    /* 77 */ {true, {{3, AT}, {1, SP}}, 0, 1},
    /* 78 */
    {true,
     {{1,
       [] {
         SeedPattern5();
         // Overrides the flags that either branch of SeedPattern5 has set; the other alternative
         // of this row keeps its own.
         Flags(1, 0);
       }},
      {1, DH}},
     kKeep,
     kKeep},
    /* 79 */ {true, {{1, HF}}, 0, 1},
    /* 80 */ {true, {{1, AS}, {1, AR}}, 1, 0},
    /* 81 */ {false, {{1, AS}}, 0, 1},
    /* 82 */ {true, {{1, AS}, {1, AR}}, 0, kHalf},
    /* 83 */ {false, {{1, AR}, {1, DR}, {1, AT}, {1, AS}}, 0, 1},
    /* 84 */ {false, {{1, AT}, {1, HF}}, 1, 0},
    /* 85 */ {true, {{1, AS}, {1, AR}, {1, DH}}, 0, 1},
    /* 86 */ {true, {{1, SeedPattern86}}, kKeep, kKeep},
    /* 87 */ {true, {{1, AR}, {1, AS}, {1, TR}, {1, DT}}, 1, 0},
    /* 88 */ {true, {{1, AR}, {1, AS}, {1, DT}}, 0, 1},
    /* 89 */
    {true,
     {{1,
       [] {
         if (SeedIsFavoured()) {
           if (Chance(1, 2)) {
             SeedLittleThreeDragons();
             // The shape leaves the flags alone, so they are set here.
             Flags(0, 1);
           } else {
             SeedFullFlushHand();
             // Replaces the result of the flush rule, which the recipe has already drawn.
             Flags(0, 0);
           }
         } else {
           if (Chance(1, 2))
             SeedAllSimplesHand();
           else
             SeedAllRunsHand();
           // Both recipes set flags of their own; these two lines replace them for either choice.
           W().riichi = 0;
           W().calls = Chance(1, 2) ? 1 : 0;
         }
       }}},
     kKeep,
     kKeep},
    /* 90 */ {false, {{1, AR}, {1, AS}, {1, DT}}, kKeep, kKeep},
    /* 91 */ {true, {{1, SeedPattern91}}, kKeep, kKeep},
    /* 92 */
    {true,
     {{1,
       [] {
         Pair(kPairHonour);
         Triplets(2, kTripletHonour);
         Runs(2, kRunAny);
       }},
      {1, DH},
      {1,
       [] {
         Pair(kPairTerminalOrHonour);
         Run(kRunTerminal);
         for (int i = 0; i < 3; i++) TripletOrRun(kTripletTerminalOrHonour, kRunTerminal);
       }}},
     kHalf,
     kHalf},
    /* 93 */
    {true,
     {{1,
       [] {
         ChosenKind(2, PickSouthOrNorth, kChosenTries);
         // The pair has already taken two tiles of its wind. With three players North is refused,
         // so after a South pair this triplet goes to a random kind.
         ChosenKind(3, PickSouthOrNorth, kChosenTries);
         for (int i = 0; i < 3; i++) TripletOrRun(kTripletAny, kRunAny);
       }}},
     kHalf,
     1},
    /* 94 */ {false, {{1, SeedPattern91}}, kKeep, kKeep},
    /* 95 */ {false, {{1, AT}, {1, HF}, {1, TR}}, kHalf, kHalf},
    /* 96 */ {false, {{1, AT}, {1, SP}}, 1, kHalf},
    /* 97 */
    {true,
     {{1,
       [] {
         // Suit 0 is characters. The straight is used whenever all nine faces are left; otherwise
         // one of three recipes runs. Both branches set the flags, because the row keeps them.
         if (StraightLeft(0)) {
           PlaceStraight(0);
           TripletOrRun(kTripletAny, kRunAny);
           Pair(kPairAny);
           W().riichi = 0;
           W().calls = Chance(1, 2) ? 1 : 0;
           return;
         }
         // The zero entry ends the list; without it RunAlternatives would read past the third
         // alternative.
         const TAlt alts[] = {{1, AT}, {1, HF}, {1, TR}, {0, nullptr}};
         RunAlternatives(alts);
         W().riichi = Chance(1, 2) ? 1 : 0;
         W().calls = Chance(1, 2) ? 1 : 0;
       }}},
     kKeep,
     kKeep},
    /* 98 */ {true, {{1, AR}}, kHalf, kHalfIfNoRiichi},
    /* 99 */ {true, {{1, AS}}, 0, 1},
    /* 100 */
    {true,
     {{1,
       [] {
         SeedLittleThreeDragonsAny();
         Flags(0, 1);
       }},
      {1,
       [] {
         Pair(kPairAny);
         Triplets(2, kTripletDragon);
         Run(kRunAny);
         RunOrTriplet(1, 2, kRunAny, kTripletAny);
         HalfFlags();
       }},
      {1,
       [] {
         Pair(kPairDragon);
         Triplet(kTripletDragon);
         Runs(2, kRunAny);
         RunOrTriplet(1, 2, kRunAny, kTripletAny);
         HalfFlags();
       }}},
     kKeep,
     kKeep},
    /* 101 */ {true, {{1, FF}, {1, HF}}, kHalf, kHalf},
    /* 102 */
    {true,
     {{1,
       [] {
         // Looks at the kinds placed in the target so far, and so has to be asked after a
         // generator has run.
         auto has_white = [] {
           for (int32_t k : W().kinds)
             if (k == kKindWhite) return true;
           return false;
         };
         for (int attempt = 0; attempt < kSeedAttemptBound; attempt++) {
           SeedPattern91();
           // Hands are drawn afresh until one has no White tile.
           if (!has_white()) return;
           TSeedWork& w = W();
           for (int i = 0; i < kMjHandSlots; i++) {
             // Undoes the rejected hand: each placed tile goes back into the remaining counts, and
             // its slot and meld flag are cleared. Without the counts, every rejected hand would
             // use up tiles for the next attempt. Empty slots hold -1, which is not in the table
             // and is not counted.
             if (KindInTable(w.kinds[i])) w.remaining[w.kinds[i]]++;
             w.kinds[i] = -1;
             w.meld_flags[i] = 0;
           }
         }
         // Reached when each attempt contained White; a hand of simple tiles cannot contain it.
         SimpleRuns();
       }}},
     0,
     1},
    /* 103 */ {true, {{1, SeedPattern86}}, kKeep, kKeep},
    /* 104 */
    {true,
     {{1,
       [] {
         Pair(kPairTerminalOrHonour);
         Runs(3, kRunTerminal);
         Triplet(kTripletHonour);
         Flags(0, 1);
       }},
      {1,
       [] {
         Triplet(kTripletDragon);
         Pair(kPairTerminalOrHonour);
         Runs(2, kRunTerminal);
         Triplet(kTripletHonour);
         Flags(1, 1);
       }},
      {2,
       [] {
         // Weight 2 of a total of 4, so half the hands of this code take this shape.
         HonoursWithTerminalRuns();
         Flags(0, 0);
       }}},
     kKeep,
     kKeep},
    /* 105 */ {true, {{1, SeedPattern86}}, kKeep, kKeep},
    /* 106 */ {true, {{1, SeedPattern86}}, kKeep, kKeep},
};

#undef TR_AS_HF
#undef DH_AR_TR_DR_TC

void SeedPattern91() {
  const TAlt alts[] = {{1, AT}, {1, HF}, {1, DH}, {0, nullptr}};
  RunAlternatives(alts);
  // Replaces the flags of the recipe that ran; the half flush may have chosen riichi.
  Flags(0, 1);
}

void SeedPattern86() {
  // The weights add up to 6, so the all-runs hand comes up one time in three and each of the
  // others one time in six.
  const TAlt alts[] = {{2, AR}, {1, AS}, {1, TC}, {1, TR}, {1, DR}};
  RunAlternatives(alts);
  // Drawn after the recipe, which set flags of its own. The two flags are independent here, so
  // both may be 1.
  W().riichi = Chance(1, 2) ? 1 : 0;
  W().calls = Chance(1, 3) ? 1 : 0;
}

// The generic sets for codes without the always-own flag.
const TGen kGenericA[4] = {DH, TC, TR, DR};
// Differs from the first set in one place, where all runs replaces the three-colour hand.
const TGen kGenericB[4] = {DH, AR, TR, DR};

}  // namespace

// The range test comes first, so an unknown code gives false and the table is not read out of
// bounds.
bool SeedPatternAlwaysOwn(int code) {
  return code >= 1 && code <= kSeedPatternCodes && kCodes[code - 1].own;
}

// Runs the code's row whatever its `own` flag says; an unknown code adds nothing to the target.
void SeedPatternOwn(int code) {
  if (code >= 1 && code <= kSeedPatternCodes) RunCode(kCodes[code - 1]);
}

// Code 1 lacks the `own` flag, so it runs its row half the time and otherwise one of the four
// kGenericA recipes, each about one time in eight. An unknown code uses kGenericB in place of the
// row, so it still yields a hand.
void SeedRunPattern(int code) {
  bool known = code >= 1 && code <= kSeedPatternCodes;
  if (known && kCodes[code - 1].own) {
    RunCode(kCodes[code - 1]);
    return;
  }
  if (R(4) >= 2) {
    if (known)
      RunCode(kCodes[code - 1]);
    else
      kGenericB[R(4)]();
  } else {
    kGenericA[R(4)]();
  }
}
