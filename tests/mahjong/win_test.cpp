// Win shapes, waits and decompositions.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "mj_test_util.h"

namespace {

// Evaluation context over a parsed hand.
struct HandCtx {
  TMjTestHand h;
  TMahjongEval ctx{};
  explicit HandCtx(const std::string& text) : h(MjParseHand(text)) {
    ctx.tiles = h.tiles;
    ctx.meld_flags = h.meld;
    ctx.called_from = h.from;
  }
};

std::vector<int> Waits(const std::string& hand) {
  HandCtx c(hand);
  int n = MahjongFindWaits(&c.ctx);
  std::vector<int> out;
  for (int i = 0; c.ctx.waits[i] != -1; i++) out.push_back(c.ctx.waits[i]);
  EXPECT_EQ(n, int(out.size()));
  // Slot 13 is put back.
  EXPECT_EQ(c.h.tiles[13], MjParseHand(hand).tiles[13]);
  return out;
}

TEST(MahjongWin, ShapeTable) {
  struct Case {
    const char* hand;
    int shape;
  } cases[] = {
      {"123m456p789s11z234m", 1},
      {"19m19p19s1234567z1m", 3},   // thirteen orphans
      {"19m19p19s1234567z5m", 0},   // thirteen kinds but a simple
      {"1122m3344p5566s77z", 2},    // seven pairs
      {"11223344556677m", 2},       // seven pairs is tested before the standard form
      {"1111m2233p4455s66z", 0},    // a kind four times is one pair candidate, not two
      {"1112345678999m5m", 1},      // nine gates
      {"89m1p123p456p789s11z", 0},  // no run across 9 and 1 of the next suit
      {"123z456m789m111p55s", 0},   // honours never form runs
      {"kan:1111m 234p567p789s55z", 1},
      {"pon:777z chi:123m 456p99s78s9s", 1},
      {"pon:777z chi:123m 456p99s78s", 0},  // 13 tiles
  };
  for (const Case& c : cases) {
    HandCtx h(c.hand);
    EXPECT_EQ(MahjongWinShape(&h.ctx), c.shape) << c.hand;
  }
}

TEST(MahjongWin, WaitTable) {
  struct Case {
    const char* hand;
    std::vector<int> waits;
  } cases[] = {
      {"1112345678999m", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"19m19p19s1234567z", {1, 9, 11, 19, 21, 29, 31, 32, 33, 34, 35, 36, 37}},
      {"19m19p19s123456z1m", {37}},
      // A kind held four times is not a wait even when a fifth tile would complete the hand.
      {"1111m234m567p789s", {4}},
      // The fourth tile of the wait lies in an open pon: still a wait.
      {"pon:555p 34p678s123m99s", {12, 15}},
      {"89m123p456p789s11z", {7}},
      {"12z123m456m789m55z", {}},
      {"1122m3344p5566s7z", {37}},
      // Seven pairs and the standard form waits together.
      {"1122334455667m", {1, 4, 7}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Waits(c.hand), c.waits) << c.hand;
  }
}

TEST(MahjongWin, WaitsIgnoreTheDrawnSlot) {
  // Slot 13 holds a tile: the waits are those of the other 13 and the tile is put back.
  EXPECT_EQ(Waits("1112345678999m5z"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

struct DecompSummary {
  int form;
  int pair;
  std::vector<int> kinds, types, open, fu;
};

std::vector<DecompSummary> Decompose(const std::string& hand) {
  HandCtx c(hand);
  EXPECT_NE(MahjongWinShape(&c.ctx), 0) << hand;
  MahjongDecompose(&c.ctx);
  const TMahjongWinWork& w = MahjongModule().win;
  std::vector<DecompSummary> out;
  for (int i = 0; i < w.decomp_count; i++) {
    const TDecomposition& d = w.decomps[i];
    DecompSummary s{d.form, d.pair_kind, {}, {}, {}, {}};
    for (int j = 0; j < 4; j++) {
      s.kinds.push_back(d.set_kind[j]);
      s.types.push_back(d.set_type[j]);
      s.open.push_back(d.set_open[j]);
      s.fu.push_back(d.set_fu[j]);
    }
    out.push_back(s);
  }
  if (w.decomp_count < 4) {
    EXPECT_EQ(w.decomps[w.decomp_count].form, -1);
  }
  return out;
}

TEST(MahjongWin, SevenPairsRecordOnlyBesideFewerThanThreeStandard) {
  // 11223344556677: pairs 1, 4 and 7 each leave four runs; no room for the seven-pairs record.
  auto d = Decompose("11223344556677m");
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].pair, 1);
  EXPECT_EQ(d[0].kinds, (std::vector<int>{2, 2, 5, 5}));
  EXPECT_EQ(d[1].pair, 4);
  EXPECT_EQ(d[1].kinds, (std::vector<int>{1, 1, 5, 5}));
  EXPECT_EQ(d[2].pair, 7);
  EXPECT_EQ(d[2].kinds, (std::vector<int>{1, 1, 4, 4}));
  for (auto& s : d) {
    EXPECT_EQ(s.form, 0);
  }

  // 112233m445566p77s: one standard split, then seven pairs.
  d = Decompose("112233m445566p77s");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].form, 0);
  EXPECT_EQ(d[0].pair, 27);
  EXPECT_EQ(d[1].form, 1);
}

TEST(MahjongWin, OneDecompositionPerPair) {
  // 111222333m splits only into three triplets: each pair candidate gets the one greedy walk.
  auto d = Decompose("111222333m456p77s");
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].pair, 27);
  EXPECT_EQ(d[0].kinds, (std::vector<int>{1, 2, 3, 14}));
  EXPECT_EQ(d[0].types, (std::vector<int>{0, 0, 0, 1}));
}

TEST(MahjongWin, DeclaredMeldsComeFirstWithTheirFu) {
  auto d = Decompose("kan:1111m ankan:9999p pon:555z chi:234s 22m");
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].kinds, (std::vector<int>{1, 19, 35, 22}));
  EXPECT_EQ(d[0].types, (std::vector<int>{0, 0, 0, 1}));
  // Open melds are numbered; the concealed kan takes -2 and no number.
  EXPECT_EQ(d[0].open, (std::vector<int>{1, -2, 2, 3}));
  EXPECT_EQ(d[0].fu, (std::vector<int>{16, 32, 4, 0}));

  // Concealed sets follow in kind order, a triplet before a run of the same kind.
  d = Decompose("pon:222p 1111m23m99s777z");
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].kinds, (std::vector<int>{12, 1, 1, 37}));
  EXPECT_EQ(d[0].types, (std::vector<int>{0, 0, 1, 0}));
  EXPECT_EQ(d[0].open, (std::vector<int>{1, 0, 0, 0}));
  EXPECT_EQ(d[0].fu, (std::vector<int>{2, 8, 0, 8}));
}

TEST(MahjongWin, ThirteenOrphansStandsAlone) {
  auto d = Decompose("19m19p19s1234567z9s");
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].form, 2);
}

TEST(MahjongWin, GarbageTileIdsEndTheCountAndNeverIndexOutside) {
  TMjTestHand h = MjParseHand("123m456p789s11z234m");
  h.tiles[5] = 4000;  // ends the walk: the hand is incomplete
  TMahjongEval ctx{};
  ctx.tiles = h.tiles;
  ctx.meld_flags = h.meld;
  EXPECT_EQ(MahjongWinShape(&ctx), 0);
  h.tiles[5] = -7;
  EXPECT_EQ(MahjongWinShape(&ctx), 0);
  // Melds flagged at every group start, five groups: no more than four sets are recorded.
  for (int i = 0; i < 14; i++) h.meld[i] = kMeldPon;
  EXPECT_EQ(MahjongWinShape(&ctx), 0);
}

}  // namespace

namespace {

// Hands made of arbitrary ints (scripts can write anything into the hand arrays) are tested,
// decomposed and scored without reading outside any table.
TEST(MahjongWin, ArbitraryHandArraysAreSafe) {
  std::mt19937 rng(777);
  const int32_t specials[] = {-1, 0, 5, 99, 100, 300, 380, 399, 400, 600, INT32_MIN, INT32_MAX};
  for (int iter = 0; iter < 3000; iter++) {
    MjResetState();
    TMahjongState& s = MahjongState();
    for (int i = 0; i < 14; i++) {
      s.my_pre_te[i] = rng() % 4 ? int32_t(rng() % 380) : specials[rng() % 12];
      s.my_naki_flag[i] = rng() % 5 ? 0 : int32_t(rng() % 8) - 2;
    }
    s.my_kaze = int32_t(rng() % 6) - 1;
    s.ba_kaze = rng() % 2 ? int32_t(rng()) : 0;
    s.dora[0] = int32_t(rng() % 400);
    s.dora[1] = -1;
    MahjongEvaluatePlayer(kMjOwnPlayer);
    TMahjongEval ctx{};
    ctx.tiles = s.my_pre_te;
    ctx.meld_flags = s.my_naki_flag;
    int n = MahjongFindWaits(&ctx);
    ASSERT_LE(n, 13);
    MahjongYakuExport();
  }
}

}  // namespace
