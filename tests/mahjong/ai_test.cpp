// Computer players: draws, discards, calls, hand rebuilds, and a whole hand replayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "mj_test_util.h"
#include "platform/random.h"

namespace {

// Checks the decisions of the computer players against the one global game state and wall. A
// typical test resets the state, writes a target hand and a wall, scripts the random numbers,
// calls a decision and reads back the arrays it changed; the last test plays whole hands from a
// seed instead. Per-player arrays lie end to end, so slot i of player n's hand is at 14 * n + i. A
// tile is kind * 10 + copy, so 141 is a tile of kind 14, and 600 marks a slot without a tile.
TMahjongState& S() { return MahjongState(); }
// Const, so a test can read the wall but has to change it through the wall functions, which keep
// the draw position and the counts per kind in step.
const TWall& Wall() { return MahjongModule().wall; }

// Copies a stretch of a state array into a vector, so that one EXPECT_EQ compares it whole and
// prints both sides; the default covers one hand.
std::vector<int32_t> Row(const int32_t* a, int n = 14) { return std::vector<int32_t>(a, a + n); }

// Sets computer player n's target from kinds and meld flags.
void SetTarget(int n, std::vector<int32_t> kinds, std::vector<int32_t> flags) {
  // Exactly 14 entries are required: a longer list would run on into the next player's slots. A
  // failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_EQ(kinds.size(), 14u);
  ASSERT_EQ(flags.size(), 14u);
  std::copy(kinds.begin(), kinds.end(), S().com_end + 14 * n);
  std::copy(flags.begin(), flags.end(), S().com_endnaki + 14 * n);
}

// A target of runs and a pair: 11p, 123m 456m 789m, 555z (white).
const std::vector<int32_t> kKinds = {11, 11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 35, 35, 35};
// Matches kKinds slot by slot: 0 for a tile of the pair, 1, 2, 3 for the places in a run, 4 for a
// tile of a triplet.
const std::vector<int32_t> kFlags = {0, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 4, 4};

// A wall holding every tile, in kind order (draw position 0).
void FullWall() {
  // 34 kinds with four copies each make 136 tiles; kind 35 becomes 350 to 353.
  std::vector<int32_t> tiles;
  for (int k : kMjAllKinds)
    for (int c = 0; c < 4; c++) tiles.push_back(k * 10 + c);
  MjSetWall(tiles);
}

TEST(MahjongAi, DiscardMakesTheHandRealAndDropsOneTile) {
  // The level code decides which slot is given up. The tile of slot 13 then moves into the gap:
  // with slot 0 dropped, slot 0 holds 35 instead of 11; with slot 13 dropped, the first thirteen
  // stay as planned.
  struct Case {
    int32_t lvl;
    int dropped;  // slot whose real tile went back
  } cases[] = {{6, 13}, {62, 0}};
  for (const Case& c : cases) {
    MjResetState();
    FullWall();
    SetTarget(0, kKinds, kFlags);
    S().com_lvl[0] = c.lvl;
    MjScriptedRandom rnd({}, 0);
    EXPECT_EQ(MahjongComDiscard(0, 250), 1) << c.lvl;
    const int32_t* end2 = S().com_end2;
    EXPECT_EQ(end2[13], 600);
    // The visible hand and the restore point com_end2 must agree, or a later restore would change
    // the hand.
    EXPECT_EQ(Row(S().com_pre_te), Row(end2));
    for (int i = 0; i < 13; i++) {
      int want = i == c.dropped ? kKinds[13] : kKinds[i];
      EXPECT_EQ(TileKind(end2[i]), want) << "slot " << i << " code " << c.lvl;
    }
    // Thirteen tiles left the wall.
    int left = 0;
    for (int k = 0; k < 40; k++) left += Wall().undrawn[k];
    EXPECT_EQ(left, 136 - 13);
    // Fourteen tiles are drawn and one is returned, so the draw position moves by 13 and 123 tiles
    // stay undrawn.
    EXPECT_EQ(Wall().draw_pos, 13);
  }
}

TEST(MahjongAi, DiscardAndRebuildRefuseATargetTheWallCannotGive) {
  MjResetState();
  std::vector<int32_t> tiles;
  for (int k : kMjAllKinds)
    for (int c = 0; c < (k == 35 ? 2 : 4); c++) tiles.push_back(k * 10 + c);  // two whites only
  MjSetWall(tiles);
  SetTarget(0, kKinds, kFlags);
  TMahjongState before = S();
  TWall wall_before = Wall();
  EXPECT_EQ(MahjongComDiscard(0, 250), 0);
  EXPECT_EQ(MahjongComRebuildHand(0), 0);
  // Both refusals come before these comparisons. Neither may leave a half-drawn hand or a wall
  // with tiles missing, because the caller simply carries on with the old plan.
  EXPECT_EQ(std::memcmp(&before, &S(), sizeof(before)), 0);
  EXPECT_EQ(std::memcmp(&wall_before, &Wall(), sizeof(wall_before)), 0);
  // A melded slot does not need its target tiles any more.
  S().com_naki_flag[11] = S().com_naki_flag[12] = S().com_naki_flag[13] = 4;
  EXPECT_EQ(ComTargetAvailable(0), 1) << "melded slots need no tiles";
  // Now the meld sits in slots 0 to 2, where calls put it, and the target is reordered to match.
  // Flags 11 to 13 have to be cleared again, since those slots now hold the run 7, 8, 9, which is
  // not melded.
  std::fill(S().com_naki_flag, S().com_naki_flag + 3, 4);
  SetTarget(0, {35, 35, 35, 11, 11, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {4, 4, 4, 0, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3});
  S().com_naki_flag[11] = S().com_naki_flag[12] = S().com_naki_flag[13] = 0;
  EXPECT_EQ(ComTargetAvailable(0), 1);
  EXPECT_EQ(MahjongComRebuildHand(0), 1);
  // Slot 3 is the first one after the meld, so it is filled from the target.
  EXPECT_EQ(TileKind(S().com_pre_te[3]), 11);
}

TEST(MahjongAi, VisibleHandFromTargetOrRestorePoint) {
  MjResetState();
  SetTarget(1, kKinds, kFlags);
  std::fill(S().com_naki_flag + 14, S().com_naki_flag + 17, 4);  // slots 0-2 melded
  std::fill(S().com_pre_te + 14, S().com_pre_te + 17, 351);
  MahjongComRestoreHand(1);
  std::vector<int32_t> want = {351, 351, 351};
  // Slots that are not melded show copy 0 of the planned kind, for example 20 for slot 3; melded
  // slots keep their real tiles (351).
  for (int i = 3; i < 14; i++) want.push_back(kKinds[i] * 10);
  EXPECT_EQ(Row(S().com_pre_te + 14), want);
  S().com_is_tenpai[1] = 1;
  // Numbers that differ in every slot, so that a restore from the wrong slot or the wrong array
  // would be noticed. Once the player is ready, both hand and flags come from the restore point.
  for (int i = 0; i < 14; i++) {
    S().com_end2[14 + i] = 100 + i;
    S().com_endnaki2[14 + i] = i < 3 ? 4 : 0;
  }
  MahjongComRestoreHand(1);
  EXPECT_EQ(Row(S().com_pre_te + 14), Row(S().com_end2 + 14));
  EXPECT_EQ(Row(S().com_naki_flag + 14), Row(S().com_endnaki2 + 14));
}

TEST(MahjongAi, PlanDrawKeepsTheTileThePlanNeedsLeast) {
  // Three players: characters 1 and 9 score 15 x count - 3, so one the plan lacks scores at most 0.
  MjResetState();
  S().maj_mode = 3;
  SetTarget(0, {11, 11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 31, 31, 31},
            {0, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 4, 4});
  // -1 ends a discard list, so this one is empty.
  S().com_sute[0] = -1;
  // The first four tiles are the candidates, and the lowest score is taken. The plan has no 9m,
  // which gives 15 x 0 - 3 + 0 = -3.
  MjSetWall({153, 253, 93, 313, 330, 340, 360, 370});
  MjScriptedRandom rnd({3, 3, 3, 0}, 0);  // random terms 3, 3, 3 and 0 for 9m
  EXPECT_EQ(MahjongComTumo(0), 93);
  // Four are drawn and three go back, which is one tile in the end.
  EXPECT_EQ(Wall().draw_pos, 1);
  EXPECT_EQ(rnd.taken(), 4 + 3);  // four scores, three returns
  // The same 9m in the plan's last discards scores 15 - 3 = 12 and loses.
  MjSetWall({153, 253, 93, 313, 330, 340, 360, 370});
  // Wall and random numbers are the same as before, so only this discard can change the choice. It
  // is another copy of the kind (91, not 93), as the count goes by kind.
  S().com_sute[0] = 91;
  S().com_sute[1] = -1;
  MjScriptedRandom rnd2({3, 3, 3, 0}, 0);
  int32_t t = MahjongComTumo(0);
  EXPECT_NE(t, 93);
}

TEST(MahjongAi, LuckDrawTriesFourCandidatesEvenWithLuckZero) {
  MjResetState();
  S().com_is_tenpai[0] = 1;
  S().com_luck[0] = 0;
  S().com_unluck[0] = 0;
  S().o_is_tumo = 1;
  // Thirteen tiles waiting on 3s or 6s to complete 45s. The winner is looked for against this
  // restore point, so the hand must be there and the player marked ready.
  TMjTestHand h = MjParseHand("123m456m789m11p45s");
  std::memcpy(S().com_end2, h.tiles, sizeof(h.tiles));
  // 263, the third of the first four, is a 6s and completes 456s.
  MjSetWall({310, 120, 263, 330, 111, 220});
  // 1: unluck 0 x 4 < 1, so the luck draw; 0: luck 0 x 4 is not below 0, so the candidates.
  MjScriptedRandom rnd({1, 0}, 0);
  EXPECT_EQ(MahjongComTumo(0), 263);
  // The slot for the drawn tile is empty again after the candidates have been tried.
  EXPECT_EQ(S().com_pre_te[13], 600);
  EXPECT_EQ(Wall().draw_pos, 1);
  EXPECT_EQ(Wall().undrawn[26], 0);
  EXPECT_EQ(Wall().undrawn[31] + Wall().undrawn[12] + Wall().undrawn[33], 3);
  // No winner: all four go back and a fifth plain draw is the result.
  MjSetWall({310, 120, 330, 111, 220, 290});
  MjScriptedRandom rnd2({1, 0}, 0);
  int32_t t = MahjongComTumo(0);
  // Which tile comes fifth depends on where the four were put back, so only its validity is
  // checked.
  EXPECT_TRUE(KindExists(TileKind(t)));
  EXPECT_EQ(Wall().draw_pos, 1);
  // Two rolls choose the kind of draw, and each of the four returns takes one more random number.
  EXPECT_EQ(rnd2.taken(), 2 + 4);
  // Luck 0 and a roll above 0: a plain draw.
  MjSetWall({310, 120, 263, 330});
  MjScriptedRandom rnd3({1, 399}, 0);
  EXPECT_EQ(MahjongComTumo(0), 310);
}

// Gives player n a plan with a triplet of 35 in slots 2 to 4 and lets the own player discard 350.
// It sets neither com_yuusen nor the discard list, so the caller resets the state first and adds
// those.
void SetPonPlan(int n) {
  SetTarget(n, {11, 11, 35, 35, 35, 1, 2, 3, 4, 5, 6, 7, 8, 9},
            {0, 0, 4, 4, 4, 1, 2, 3, 1, 2, 3, 1, 2, 3});
  S().com_do_naki[n] = 1;
  S().last_sute = 350;
  S().last_sute_pl = kMjOwnPlayer;
}

TEST(MahjongAi, PonNeedsTwoTilesLeftThatThePlayerMayTake) {
  for (int favoured : {0, 1}) {
    MjResetState();
    SetPonPlan(1);
    // The caller is player 1. With com_yuusen 1 the reserved white counts for it too, which makes
    // the two a pon needs; with 0 only the one free white is left.
    S().com_yuusen = favoured ? 1 : 0;
    MjSetWall({10, 20, 351, 352});
    WallReserveKind(35);  // 352 reserved: one free white left
    MjScriptedRandom rnd({1}, 0);
    EXPECT_EQ(ComPonDecide(1), favoured) << favoured;
    if (!favoured) continue;
    // A call moves the meld to the front of the hand: the called 350 goes to slot 0, two whites
    // from the wall follow, and the planned pair shifts from slots 0 and 1 to 3 and 4.
    EXPECT_EQ(Row(S().com_naki_flag + 14, 4), (std::vector<int32_t>{4, 4, 4, 0}));
    EXPECT_EQ(S().com_pre_te[14], 350);
    EXPECT_EQ(TileKind(S().com_pre_te[15]), 35);
    EXPECT_EQ(TileKind(S().com_pre_te[16]), 35);
    EXPECT_EQ(Row(S().com_end + 14, 5), (std::vector<int32_t>{35, 35, 35, 11, 11}));
    EXPECT_EQ(Row(S().com_endnaki + 14, 5), (std::vector<int32_t>{4, 4, 4, 0, 0}));
    // The restore point gets the meld as well, so restoring the hand later does not undo the call.
    EXPECT_EQ(Row(S().com_end2 + 14, 3), Row(S().com_pre_te + 14, 3));
    EXPECT_EQ(Row(S().com_endnaki2 + 14, 3), (std::vector<int32_t>{4, 4, 4}));
    EXPECT_EQ(Row(S().com_naki_flag2 + 14, 3), (std::vector<int32_t>{0, 1, 0}));  // 4 players: 1 from own: o 1
  }
}

TEST(MahjongAi, PonRefusals) {
  struct Case {
    const char* why;
    void (*setup)();
  } cases[] = {
      {"ready", [] { S().com_is_tenpai[0] = 1; }},
      {"discarded the kind itself", [] { S().com_sute[0] = 352; S().com_sute[1] = -1; }},
      {"no planned pon of the kind", [] { S().last_sute = 110; }},
      {"no calls", [] { S().com_do_naki[0] = 0; }},
      {"four melds", [] { S().com_naki_flag[11] = 1; }},
      {"not in the game", [] { S().maj_mode = 1; }},
  };
  for (const Case& c : cases) {
    MjResetState();
    SetPonPlan(0);
    S().com_sute[0] = -1;
    S().com_yuusen = 0;
    FullWall();
    // Runs last, so that its one change overrides a position in which the pon would otherwise be
    // possible. Slot 11 ends the fourth group of three, hence a flag there means four melds; 110
    // is in the plan only as a pair.
    c.setup();
    MjScriptedRandom rnd({}, 0);
    EXPECT_EQ(ComPonDecide(0), 0) << c.why;
    EXPECT_EQ(S().com_naki_flag[0], c.why[0] == 'f' ? 0 : 0);
  }
}

TEST(MahjongAi, PonCalledFromTable) {
  struct Case {
    int players, caller, discarder, offset;
  } cases[] = {
      {2, 0, 3, 1}, {3, 0, 1, 2}, {3, 0, 3, 0}, {3, 1, 0, 0}, {3, 1, 3, 2},
      {4, 0, 1, 2}, {4, 0, 2, 1}, {4, 0, 3, 0}, {4, 1, 0, 0}, {4, 1, 2, 2},
      {4, 1, 3, 1}, {4, 2, 0, 1}, {4, 2, 1, 0}, {4, 2, 3, 2}, {4, 1, 1, -1}, {3, 2, 0, -1},
  };
  // The offset counts seats back from the caller, less one. With four players it is (caller -
  // discarder + 4) % 4 - 1: caller 0 and discarder 1 give 3 - 1 = 2. With three, seat 2 is left
  // out, so player 1 follows 0 and the own player 3 follows 1. -1 means that no such call exists.
  for (const Case& c : cases)
    EXPECT_EQ(ComPonCalledFromOffset(c.players, c.caller, c.discarder), c.offset)
        << c.players << " " << c.caller << " " << c.discarder;
}

TEST(MahjongAi, FourthCallSetsProgressFifteen) {
  MjResetState();
  SetTarget(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 11, 35, 35, 35}, {1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0, 4, 4, 4});
  // Three melded runs fill slots 0 to 8, so the new meld goes to slots 9 to 11 and the pair ends
  // up in 12 and 13.
  std::vector<int32_t> melds = {1, 2, 3, 1, 2, 3, 1, 2, 3};
  std::copy(melds.begin(), melds.end(), S().com_naki_flag);
  S().com_do_naki[0] = 1;
  S().com_yuusen = 0;
  S().last_sute = 350;
  S().last_sute_pl = 2;
  S().com_te_susunda[0] = 6;
  FullWall();
  MjScriptedRandom rnd({0}, 0);
  EXPECT_EQ(ComPonDecide(0), 1);
  EXPECT_EQ(S().com_te_susunda[0], 15);
  EXPECT_EQ(Row(S().com_end + 9, 5), (std::vector<int32_t>{35, 35, 35, 11, 11}));
  EXPECT_EQ(Row(S().com_naki_flag2 + 9, 3), (std::vector<int32_t>{0, 1, 0}));  // 0 from 2: o 1
}

TEST(MahjongAi, ChiPrefersTheMiddleOfThePlannedRun) {
  MjResetState();
  SetTarget(2, {11, 11, 4, 5, 6, 13, 14, 15, 21, 22, 23, 35, 35, 35},
            {0, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 4, 4});
  S().com_do_naki[2] = 2;
  S().com_yuusen = 0;
  // 141 is of kind 14, which the plan holds only as the middle of 13, 14, 15.
  S().last_sute = 141;
  S().last_sute_pl = 1;
  FullWall();
  MjScriptedRandom rnd({1, 0}, 0);  // progress unchanged; with calls 2 a chi on random mod 2 = 0
  EXPECT_EQ(ComChiDecide(2), 1);
  const int32_t* te = S().com_pre_te + 28;
  EXPECT_EQ(Row(S().com_naki_flag + 28, 4), (std::vector<int32_t>{1, 2, 3, 0}));
  // The called tile keeps its place inside the run; the wall supplies 13 and 15 around it.
  EXPECT_EQ(te[1], 141);
  EXPECT_EQ(TileKind(te[0]), 13);
  EXPECT_EQ(TileKind(te[2]), 15);
  EXPECT_EQ(Row(S().com_naki_flag2 + 28, 3), (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(Row(S().com_end + 28, 5), (std::vector<int32_t>{13, 14, 15, 11, 11}));
  EXPECT_EQ(Row(S().com_end2 + 28, 3), Row(te, 3));
  EXPECT_EQ(Row(S().com_endnaki2 + 28, 3), (std::vector<int32_t>{1, 2, 3}));
  // Calls 1: a chi only on random mod 4 = 0; a kind the wall cannot give refuses.
  MjResetState();
  SetTarget(2, {11, 11, 4, 5, 6, 13, 14, 15, 21, 22, 23, 35, 35, 35},
            {0, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 4, 4});
  S().com_do_naki[2] = 1;
  S().last_sute = 141;
  FullWall();
  // 1 mod 4 is not 0, so the chance fails although the tiles are there.
  MjScriptedRandom rnd2({1, 1}, 0);
  EXPECT_EQ(ComChiDecide(2), 0);
  MjSetWall({130, 310});  // no 5p
  // Here the second number passes the chance, so the refusal comes from the wall alone.
  MjScriptedRandom rnd3({1, 0}, 0);
  EXPECT_EQ(ComChiDecide(2), 0);
}

TEST(MahjongAi, DiscardSlotChanceByDiscardCount) {
  struct Case {
    int discards;
    int roll;  // random mod 100
    int32_t slot;
  } cases[] = {{0, 99, 5}, {3, 99, 5}, {4, 69, 5}, {4, 70, 13}, {7, 54, 5}, {13, 55, 13},
               {14, 39, 5}, {17, 40, 13}, {18, 29, 5}, {25, 30, 13}};
  for (const Case& c : cases) {
    MjResetState();
    // Only the length of the list matters here. The cases test each limit on both sides: from 4
    // discards a roll below 70 gives a slot from the hand, from 7 below 55, from 14 below 40, from
    // 18 below 30; otherwise it is 13, the drawn tile.
    for (int i = 0; i < c.discards; i++) S().com_sute[i] = 10;
    S().com_sute[c.discards] = -1;
    // The second number picks the slot in the hand, hence the 5 in the table.
    MjScriptedRandom rnd({c.roll, 5}, 0);
    EXPECT_EQ(MahjongComDiscardSlot(0), c.slot) << c.discards << " discards, roll " << c.roll;
  }
}

// One hand against three computer players, run as a script would: seeding, the own deal, turns
// of draws and discards, calls on the own discards, readiness after the planned progress, wins
// by self-draw or on a discard, and the exhaustive draw. Returns every discard in order.
std::vector<int32_t> PlayHand(uint32_t seed) {
  // Reset and seed together make two calls with one seed start alike.
  MjResetState();
  RandomSeed(seed);
  TMahjongState& s = S();
  s.maj_mode = 4;
  for (int p = 0; p < 3; p++) {
    s.com_lvl[p] = 20 + 31 * p;
    s.com_tuyosa[p] = p;
    s.com_sute[40 * p] = -1;
  }
  s.my_sute[0] = -1;
  // The order matters: hands are seeded and dealt from the shuffled wall, and the visible hands
  // can be built only once the targets exist.
  MahjongWallShuffle();
  MahjongSeatWinds();
  SeedComHands();
  for (int p = 0; p < 3; p++) MahjongComRestoreHand(p);
  MahjongDealOwnHand();
  // Also records events, told apart from tiles by size: 1000 + p is a win by self-draw (1003 the
  // own player), 2000 + p a win on a discard, 3000 + p a call, 4000 and up the exhaustive draw.
  std::vector<int32_t> discards;
  int counts[4] = {};
  auto discard = [&](int p, int32_t t) {
    int32_t* list = p == 3 ? s.my_sute : s.com_sute + 40 * p;
    list[counts[p]++] = t;
    // The end mark moves along with each discard, since readers of the list stop at -1.
    list[counts[p]] = -1;
    s.last_sute = t;
    s.last_sute_pl = p;
    discards.push_back(t);
  };
  for (int turn = 0; s.pi_tumo_nokori > 0; turn++) {
    for (int p = 0; p < 3 && s.pi_tumo_nokori > 0; p++) {
      s.pi_tumo_nokori--;
      int32_t t = MahjongComTumo(p);
      if (s.com_is_tenpai[p]) {
        s.com_pre_te[14 * p + 13] = t;
        s.o_is_tumo = 1;
        if (MahjongComWinCheck(p) > 0) {
          discards.push_back(1000 + p);
          return discards;
        }
        s.com_pre_te[14 * p + 13] = 600;
      } else if (turn >= s.com_te_susunda[p] && MahjongComDiscard(p, t)) {
        // A refused MahjongComDiscard changes nothing, so the player stays unready and tries again
        // on its next turn.
        s.com_is_tenpai[p] = 1;
      }
      MahjongComDiscardSlot(p);
      discard(p, t);
    }
    if (s.pi_tumo_nokori <= 0) break;
    s.pi_tumo_nokori--;
    s.my_pre_te[13] = MahjongOwnTumo();
    s.o_is_tumo = 1;
    if (MahjongOwnWinCheck()) {
      discards.push_back(1003);
      return discards;
    }
    int32_t t = s.my_pre_te[13];
    s.my_pre_te[13] = 600;
    discard(3, t);
    // The checks below are for wins on the own discard, not on a drawn tile.
    s.o_is_tumo = 0;
    for (int p = 0; p < 3; p++) {
      if (s.com_is_tenpai[p]) {
        s.com_pre_te[14 * p + 13] = t;
        bool won = MahjongComWinCheck(p) > 0;
        // The discard was only lent to the hand for the check and must leave it whether or not the
        // player won.
        s.com_pre_te[14 * p + 13] = 600;
        if (won) {
          discards.push_back(2000 + p);
          return discards;
        }
      } else if (ComPonDecide(p) || (p == 0 && ComChiDecide(p))) {
        // Only player 0, who sits right after the own player, may chi, and only if it did not pon.
        discards.push_back(3000 + p);
      }
    }
  }
  discards.push_back(4000 + MahjongExhaustiveDraw());
  return discards;
}

TEST(MahjongAi, FixedSeedHandReplaysTheSameDiscards) {
  std::vector<int32_t> first = PlayHand(20261219);
  std::vector<int32_t> second = PlayHand(20261219);
  // Keeps the comparison from passing on two hands that ended almost at once.
  EXPECT_GT(first.size(), 10u);
  EXPECT_EQ(first, second);
  // The wall stays consistent through the whole hand.
  const TWall& w = Wall();
  // Counts the tiles from the draw position on and compares them with the wall's own counts, which
  // have to agree after all draws, returns and calls.
  int undrawn[40] = {};
  for (int i = w.draw_pos; i < w.size; i++) undrawn[TileKind(w.tiles[i])]++;
  for (int k = 0; k < 40; k++) EXPECT_EQ(w.undrawn[k], undrawn[k]) << k;
  int ends = 0;
  for (uint32_t seed = 1; seed <= 30; seed++) {
    std::vector<int32_t> d = PlayHand(seed);
    ASSERT_FALSE(d.empty());
    // Each way out of PlayHand appends an event code last, so a final entry below 1000 would mean
    // a hand without an end.
    ends += d.back() >= 1000;
  }
  EXPECT_EQ(ends, 30);
}

}  // namespace
