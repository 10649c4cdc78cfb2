// Fu, yaku, limits and score of complete hands, and the export of the last evaluation.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "mj_test_util.h"
#include "platform/cp932.h"

namespace {

struct ScoreCase {
  const char* hand;
  int tsumo = 0;
  int riichi = 0;
  int seat = 1;   // South: a non-dealer
  int round = 0;  // East
  int ippatsu = 0;
  int first_turn = 0;
  int haitei = 0;
  int rinshan = 0;
  const char* dora = "";  // indicator tiles
  int players = 4;
  int con_en = 0;
  int kuitan = 0;
  int tumopin = 0;
  // Expected.
  int fu = 0;
  int han = 0;
  int total = 0;
  const char* yaku = "";  // "name han, name han"
  int dealer_share = -1;  // checked when not -1
  int nondealer_share = -1;
};

void SetupCase(const ScoreCase& c) {
  MjResetState();
  TMahjongState& s = MahjongState();
  MjSetHand(kMjOwnPlayer, c.hand);
  s.o_is_tumo = c.tsumo;
  s.my_is_reach = c.riichi;
  s.my_kaze = c.seat;
  s.ba_kaze = c.round;
  s.my_reach_cyokugo = c.ippatsu;
  s.o_is_tenho = c.first_turn;
  s.o_is_haitei = c.haitei;
  s.o_is_kan_cyokugo = c.rinshan;
  s.maj_mode = c.players;
  s.con_en = c.con_en;
  s.cfg_kuitan = c.kuitan;
  s.cfg_tumopin = c.tumopin;
  std::vector<int32_t> dora = MjTiles(c.dora);
  for (size_t i = 0; i < dora.size(); i++) s.dora[i] = dora[i];
  s.dora[dora.size()] = -1;
}

std::string Rows(const TMahjongEval& e) {
  std::ostringstream out;
  for (const TYakuEntry& row : e.yaku) {
    if (row.name[0] == '\0') continue;
    if (out.tellp() > 0) out << ", ";
    out << Cp932ToUtf8(row.name) << " " << row.han;
  }
  return out.str();
}

TEST(MahjongScore, ScoredHands) {
  // clang-format off
  const ScoreCase cases[] = {
      // Open tanyao on a discard: 20 fu raised to 30 for a single han.
      {.hand = "chi:234m 567p234s67s55m8s", .fu = 30, .han = 1, .total = 10, .yaku = "タンヤオ 1"},
      // With the rule options in force and open tanyao off, the same hand has no yaku.
      {.hand = "chi:234m 567p234s67s55m8s", .con_en = 1, .fu = 0, .han = 0, .total = 0},
      {.hand = "chi:234m 567p234s67s55m8s", .con_en = 1, .kuitan = 1, .fu = 30, .han = 1,
       .total = 10, .yaku = "タンヤオ 1"},
      // Self-drawn pinfu: 20 fu, 2 han; the total is 4 x 320 / 100 rounded up once (13), not
      // the sum of the rounded payments.
      {.hand = "123m456m789p23s99p4s", .tsumo = 1, .fu = 20, .han = 2, .total = 13,
       .yaku = "平和 1, 自摸 1", .dealer_share = 7, .nondealer_share = 4},
      {.hand = "123m456m789p23s99p4s", .fu = 30, .han = 1, .total = 10, .yaku = "平和 1"},
      // The dealer on a discard: 6 x 240 / 100 rounded up.
      {.hand = "123m456m789p23s99p4s", .seat = 0, .fu = 30, .han = 1, .total = 15,
       .yaku = "平和 1", .dealer_share = 5, .nondealer_share = 5},
      // Self-drawn pinfu refused by the rule options: only the self-draw, 22 fu -> 30.
      {.hand = "123m456m789p23s99p4s", .tsumo = 1, .con_en = 1, .fu = 30, .han = 1,
       .total = 10, .yaku = "自摸 1", .dealer_share = 5, .nondealer_share = 3},
      {.hand = "123m456m789p23s99p4s", .tsumo = 1, .riichi = 1, .ippatsu = 1, .dora = "3s",
       .fu = 20, .han = 5, .total = 80, .yaku = "立直 1, 一発 1, 平和 1, 自摸 1, ドラ 1",
       .dealer_share = 40, .nondealer_share = 20},
      // Dora alone make no win.
      {.hand = "12m555p789s234s11z3m", .dora = "4p", .fu = 0, .han = 0, .total = 0},
      // A triplet wait earns 2 fu: 30 + 2 (dragon pair) + 2 (wait) + 4 + 4 (the triplet
      // completed by the discard counts as open) = 42 -> 50.
      {.hand = "123m678m444s99p55z9p", .riichi = 1, .fu = 50, .han = 1, .total = 16,
       .yaku = "立直 1"},
      // Self-drawn: 22 + 2 + 2 + 4 + 8 = 38 -> 40; total 4 x 640 / 100 = 26.
      {.hand = "123m678m444s99p55z9p", .tsumo = 1, .riichi = 1, .fu = 40, .han = 2,
       .total = 26, .yaku = "立直 1, 自摸 1", .dealer_share = 13, .nondealer_share = 7},
      // An open hand of two han keeps its 20 fu.
      {.hand = "chi:234m 234p234s56m55p7m", .fu = 20, .han = 2, .total = 13,
       .yaku = "三色同順 1, タンヤオ 1"},
      {.hand = "1122m3344p5566s77z", .riichi = 1, .fu = 25, .han = 3, .total = 32,
       .yaku = "立直 1, 七対子 2"},
      {.hand = "22m33m44p55p66s77s88m", .tsumo = 1, .fu = 25, .han = 4, .total = 64,
       .yaku = "七対子 2, タンヤオ 1, 自摸 1", .dealer_share = 32, .nondealer_share = 16},
      // Seven pairs against two identical run pairs: the standard split scores higher.
      {.hand = "112233m445566p77s", .tsumo = 1, .fu = 30, .han = 4, .total = 77,
       .yaku = "二盃口 3, 自摸 1", .dealer_share = 39, .nondealer_share = 20},
      // Nine yaku: the eighth row becomes "その他" with the han of the eighth and the ninth.
      {.hand = "234m234m234p55p23s4s", .tsumo = 1, .riichi = 1, .ippatsu = 1, .haitei = 1,
       .dora = "1m", .fu = 20, .han = 11, .total = 240,
       .yaku = "立直 1, 一発 1, 平和 1, 三色同順 2, 一盃口 1, タンヤオ 1, ハイテイ 1, その他 3"},
      // Two splits of equal total and han (pair 3p: flush and stepped triplets, 42 fu; pair 6p:
      // pinfu, flush and twin runs, 30 fu): the later one is the result.
      {.hand = "12333p444p55p666p5p", .fu = 30, .han = 8, .total = 160,
       .yaku = "平和 1, 清一色 6, 一盃口 1"},
      {.hand = "chi:123m 123p99p456m23s1s", .fu = 30, .han = 1, .total = 10,
       .yaku = "三色同順 1"},
      {.hand = "pon:111m 111p111s23m99p4m", .fu = 40, .han = 2, .total = 26,
       .yaku = "三色同刻 2"},
      // Edge wait 7 of 789: 30 + 2 = 32 -> 40.
      {.hand = "123m789m123p99s89s7s", .fu = 40, .han = 3, .total = 52, .yaku = "ジュンチャン 3"},
      {.hand = "pon:777z 123m789p99s78s9s", .fu = 30, .han = 2, .total = 20,
       .yaku = "チャンタ 1, 中 1"},
      // All terminals and honours: the half-outside row is emptied and replaced.
      {.hand = "pon:111m 999p111z99s22z2z", .fu = 50, .han = 6, .total = 120,
       .yaku = "対々和 2, 混老頭 2, 東 1, 南 1"},
      {.hand = "555z666z77z123m45m6m", .fu = 50, .han = 7, .total = 120,
       .yaku = "小三元 2, 混一色 3, 白 1, 発 1"},
      // Four concealed triplets on a discard of a shanpon wait: the completed triplet counts
      // as open, leaving three.
      {.hand = "111m333p555s99m22z2z", .fu = 60, .han = 5, .total = 80,
       .yaku = "三暗刻 2, 対々和 2, 南 1"},
      {.hand = "111m333p555s99m22z2z", .tsumo = 1, .han = 100, .total = 320, .yaku = "四暗刻 100",
       .dealer_share = 160, .nondealer_share = 80},
      {.hand = "111m333p555s222z9m9m", .han = 200, .total = 640, .yaku = "四暗刻単騎 200"},
      {.hand = "555z666z777z123m4m4m", .han = 100, .total = 320, .yaku = "大三元 100"},
      {.hand = "555z666z777z123m4m4m", .seat = 0, .han = 100, .total = 480, .yaku = "大三元 100"},
      {.hand = "19m19p19s1234567z1m", .fu = 30, .han = 100, .total = 320, .yaku = "国士無双 100"},
      {.hand = "19m19p19s1234567z1m", .tsumo = 1, .seat = 0, .first_turn = 1, .fu = 30,
       .han = 200, .total = 960, .yaku = "天和 100, 国士無双 100"},
      {.hand = "123m456p789s11z234m", .first_turn = 1, .han = 100, .total = 320,
       .yaku = "人和 100"},
      {.hand = "123m456p789s11z234m", .tsumo = 1, .first_turn = 1, .han = 100, .total = 320,
       .yaku = "地和 100"},
      // The dealer's first-turn win on a discard is no yakuman.
      {.hand = "123m456p789s11z234m", .seat = 0, .first_turn = 1, .fu = 0, .han = 0, .total = 0},
      {.hand = "1112345678999m5m", .tsumo = 1, .han = 100, .total = 320, .yaku = "九連宝燈 100"},
      {.hand = "234s666s888s22s666z", .han = 100, .total = 320, .yaku = "緑一色 100"},
      {.hand = "22334455667788p", .han = 100, .total = 320, .yaku = "大車輪 100"},
      // Character faces add to 95, 104 with the kan's fourth tile.
      {.hand = "kan:9999m 888m777m456m44m", .han = 100, .total = 320, .yaku = "百万石 100"},
      {.hand = "pon:999m pon:888m 777m666m55m", .han = 200, .total = 640,
       .yaku = "四連刻 100, 百万石 100"},
      {.hand = "pon:111z pon:222z 333z444z1m1m", .han = 200, .total = 640, .yaku = "大四喜 200"},
      {.hand = "pon:111z 222z333z44z123m", .han = 100, .total = 320, .yaku = "小四喜 100"},
      {.hand = "pon:111m 999m111p99p999s", .han = 100, .total = 320, .yaku = "清老頭 100"},
      {.hand = "11223344556677z", .han = 100, .total = 320, .yaku = "字一色 100"},
      {.hand = "kan:1111m kan:2222p ankan:3333s kan:4444z 5z5z", .han = 100, .total = 320,
       .yaku = "四槓子 100"},
      // Declared kans: 20 + 32 (concealed, terminals) + 8 + 8 = 68 -> 70.
      {.hand = "ankan:1111m kan:2222p kan:3333s 45p77s6p", .fu = 70, .han = 2, .total = 45,
       .yaku = "三槓子 2"},
      {.hand = "pon:222m 333m444m789p55s", .fu = 40, .han = 2, .total = 26, .yaku = "三連刻 2"},
      {.hand = "111222333m456p77s", .tsumo = 1, .fu = 40, .han = 5, .total = 80,
       .yaku = "三連刻 2, 三暗刻 2, 自摸 1"},
      // The wind of seat and round: a double wind triplet.
      {.hand = "111z234m567p789s5m5m", .seat = 0, .round = 0, .fu = 40, .han = 2, .total = 39,
       .yaku = "ダブ東 2"},
      // Kan dora: the first slot of a kan counts twice (its fourth tile).
      {.hand = "ankan:5555p 123m456m789s2s2s", .riichi = 1, .dora = "4p", .fu = 50, .han = 5,
       .total = 80, .yaku = "立直 1, ドラ４ 4"},
      // Two players: the red fives in the kan count too.
      {.hand = "ankan:5555p 123m456m789s2s2s", .riichi = 1, .dora = "4p", .players = 2,
       .fu = 50, .han = 7, .total = 120, .yaku = "立直 1, ドラ爆 6"},
      {.hand = "chi:123m 456m789m99p23s4s", .tsumo = 1, .rinshan = 1, .fu = 30, .han = 2,
       .total = 20, .yaku = "一気通貫 1, 嶺上開花 1"},
  };
  // clang-format on
  for (const ScoreCase& c : cases) {
    SetupCase(c);
    int32_t total = MahjongEvaluatePlayer(kMjOwnPlayer);
    const TMahjongEval& e = MahjongModule().eval;
    SCOPED_TRACE(c.hand);
    EXPECT_EQ(total, c.total);
    if (c.total == 0) continue;
    if (c.fu) {
      EXPECT_EQ(e.fu, c.fu);
    }
    EXPECT_EQ(e.han, c.han);
    EXPECT_EQ(e.total, c.total);
    EXPECT_EQ(Rows(e), c.yaku);
    if (c.dealer_share >= 0) {
      EXPECT_EQ(e.dealer_share, c.dealer_share);
    }
    if (c.nondealer_share >= 0) {
      EXPECT_EQ(e.nondealer_share, c.nondealer_share);
    }
  }
}

TEST(MahjongScore, ScoreTable) {
  struct Case {
    int fu, han;
    bool dealer;
    int total, dealer_share, nondealer_share;
  } cases[] = {
      {20, 2, false, 13, 7, 4},        {30, 1, false, 10, 5, 3},
      {30, 1, true, 15, 5, 5},         {25, 2, false, 16, 8, 4},
      {25, 3, true, 48, 16, 16},       {40, 2, true, 39, 13, 13},
      {30, 4, false, 77, 39, 20},      {40, 4, false, 80, 40, 20},
      {30, 5, false, 80, 40, 20},      {60, 3, false, 77, 39, 20},
      {70, 3, false, 80, 40, 20},      {30, 4, true, 116, 39, 39},
      {30, 6, false, 120, 60, 30},     {30, 7, true, 180, 60, 60},
      {30, 8, false, 160, 80, 40},     {30, 10, false, 160, 80, 40},
      {30, 11, false, 240, 120, 60},   {30, 13, false, 320, 160, 80},
      {30, 199, false, 320, 160, 80},  {30, 200, false, 640, 320, 160},
      {30, 300, false, 960, 480, 240}, {30, 300, true, 1440, 480, 480},
  };
  for (const Case& c : cases) {
    int32_t total, ds, ns;
    MahjongScoreFor(c.fu, c.han, c.dealer, &total, &ds, &ns);
    EXPECT_EQ(total, c.total) << c.fu << " fu " << c.han << " han dealer " << c.dealer;
    EXPECT_EQ(ds, c.dealer_share) << c.fu << " fu " << c.han << " han dealer " << c.dealer;
    EXPECT_EQ(ns, c.nondealer_share) << c.fu << " fu " << c.han << " han dealer " << c.dealer;
  }
}

TEST(MahjongScore, ExportNumbersRowsByNamePrefix) {
  EXPECT_EQ(YakuNumberOf(YakuName(kYakuFourConcealedSingle)), 15);
  EXPECT_EQ(YakuNumberOf(YakuName(kYakuFourConcealed)), 16);
  EXPECT_EQ(YakuNumberOf(YakuName(kYakuDoubleRiichi)), 33);
  EXPECT_EQ(YakuNumberOf(YakuName(kYakuDora1)), 61);
  EXPECT_EQ(YakuNumberOf(YakuName(kYakuDoraBomb)), 60);
  // A row that only begins with a table name takes that name's number; no match gives 0.
  std::string longer = std::string(YakuName(kYakuTanyao)) + "x";
  EXPECT_EQ(YakuNumberOf(longer.c_str()), kYakuTanyao);
  EXPECT_EQ(YakuNumberOf("unknown"), 0);
  EXPECT_EQ(YakuNumberOf(""), 0);
  for (int i = 0; i < kMjYakuCount; i++) {
    // Every name finds itself unless a name before it begins it (none in the table).
    EXPECT_EQ(YakuNumberOf(YakuName(i)), i) << Cp932ToUtf8(YakuName(i));
  }
}

TEST(MahjongScore, ExportWritesResultsAndTheLimitCategory) {
  ScoreCase c{.hand = "234m234m234p55p23s4s",
              .tsumo = 1,
              .riichi = 1,
              .ippatsu = 1,
              .haitei = 1,
              .dora = "1m"};
  SetupCase(c);
  MahjongState().yaku_no[7] = 55;
  ASSERT_EQ(MahjongEvaluatePlayer(kMjOwnPlayer), 240);
  MahjongYakuExport();
  const TMahjongState& s = MahjongState();
  EXPECT_EQ(std::vector<int>(s.yaku_no, s.yaku_no + 8),
            (std::vector<int>{39, 40, 37, 31, 38, 36, 34, 0}));
  EXPECT_EQ(std::vector<int>(s.yaku_han, s.yaku_han + 8),
            (std::vector<int>{1, 1, 1, 2, 1, 1, 1, 3}));
  EXPECT_EQ(s.yaku_fu_total, 20);
  EXPECT_EQ(s.yaku_han_total, 11);
  EXPECT_EQ(s.yaku_score, 240);
  EXPECT_EQ(s.yaku_score_oya, 120);
  EXPECT_EQ(s.yaku_score_ko, 60);
  EXPECT_EQ(s.yaku_is_tumo, 1);
  EXPECT_EQ(s.yaku_is_reach, 1);
  EXPECT_EQ(s.yaku_my_kaze, 1);
  EXPECT_EQ(s.yaku_man_total, 4);  // v = 120

  // A short list ends with -1; entries behind it keep what they held.
  SetupCase({.hand = "123m456m789p23s99p4s"});
  MahjongState().yaku_no[2] = 77;
  ASSERT_EQ(MahjongEvaluatePlayer(kMjOwnPlayer), 10);
  MahjongYakuExport();
  EXPECT_EQ(s.yaku_no[0], kYakuPinfu);
  EXPECT_EQ(s.yaku_no[1], -1);
  EXPECT_EQ(s.yaku_no[2], 77);
  EXPECT_EQ(s.yaku_man_total, 0);

  struct Cat {
    int total, seat, cat;
  } cats[] = {{79, 1, 0},  {80, 1, 1},  {119, 1, 1}, {120, 1, 2}, {160, 1, 3}, {240, 1, 4},
              {320, 1, 5}, {640, 1, 6}, {960, 1, 7}, {119, 0, 0}, {120, 0, 1}, {1440, 0, 7}};
  for (const Cat& k : cats) {
    MahjongModule().eval.total = k.total;
    MahjongModule().eval.seat_wind = k.seat;
    MahjongYakuExport();
    EXPECT_EQ(s.yaku_man_total, k.cat) << k.total << " seat " << k.seat;
  }
}

TEST(MahjongScore, FailedEvaluationKeepsThePreviousResult) {
  SetupCase({.hand = "123m456m789p23s99p4s", .tsumo = 1});
  ASSERT_EQ(MahjongEvaluatePlayer(kMjOwnPlayer), 13);
  MjSetHand(kMjOwnPlayer, "123m456m789p23s99p5s");
  EXPECT_EQ(MahjongEvaluatePlayer(kMjOwnPlayer), 0);
  MahjongYakuExport();
  EXPECT_EQ(MahjongState().yaku_score, 13);
  EXPECT_EQ(MahjongState().yaku_no[0], kYakuPinfu);
  EXPECT_EQ(MahjongState().yaku_no[1], kYakuTsumo);
}

TEST(MahjongScore, DoraListFollowsTheRuleOptions) {
  // Riichi with indicators 1m (dora 2m) and ura 4m (dora 5m): the hand holds 2m and 5m.
  auto run = [](int riichi, int con_en, int uradora, int kandora, const char* dora2) {
    SetupCase({.hand = "234m567m789p23s99p4s", .riichi = riichi, .dora = "1m", .con_en = con_en});
    TMahjongState& s = MahjongState();
    s.cfg_uradora = uradora;
    s.cfg_kandora = kandora;
    std::vector<int32_t> extra = MjTiles(dora2);
    s.dora[1] = extra[0];
    s.dora[2] = -1;
    s.dora_ura[0] = MjTiles("4m")[0];
    s.dora_ura[1] = -1;
    MahjongEvaluatePlayer(kMjOwnPlayer);
    return MahjongModule().eval.han;
  };
  // Indicators 1m and 3s (2m and 4s in the hand), ura 4m (5m in the hand).
  EXPECT_EQ(run(0, 0, 0, 0, "3s"), 1 + 2);  // pinfu, 2m and 4s; no ura without riichi
  EXPECT_EQ(run(1, 0, 0, 0, "3s"), 2 + 3);  // riichi: ura counts by default
  EXPECT_EQ(run(1, 1, 0, 1, "3s"), 2 + 2);  // options: ura off
  EXPECT_EQ(run(1, 1, 1, 0, "3s"), 2 + 2);  // options: only the first of each list
  EXPECT_EQ(run(1, 1, 1, 1, "3s"), 2 + 3);
}

TEST(MahjongScore, LaterDecompositionOfEqualWorthWins) {
  // Two decompositions of equal total and han: the later one's rows are kept.
  TMahjongWinWork& w = MahjongModule().win;
  TMahjongEval& e = MahjongModule().eval;
  MjResetState();
  e.seat_wind = 1;
  w.decomp_count = 2;
  for (int i = 0; i < 2; i++) {
    std::memset(&w.decomps[i], 0, sizeof(TDecomposition));
    w.decomps[i].fu = 30;
    w.decomps[i].han = 2;
    std::memset(MahjongModule().eval_work.stored[i], 0,
                sizeof(MahjongModule().eval_work.stored[i]));
    std::snprintf(MahjongModule().eval_work.stored[i][0].name, 64, "%s",
                  YakuName(i == 0 ? kYakuIttsu : kYakuSanshokuDoukou));
    MahjongModule().eval_work.stored[i][0].han = 2;
  }
  EXPECT_EQ(MahjongScore(&e), 20);
  EXPECT_EQ(std::string(e.yaku[0].name), YakuName(kYakuSanshokuDoukou));
  // A later one of higher total but lower han does not replace the earlier one.
  w.decomps[1].fu = 110;
  w.decomps[1].han = 1;
  w.decomps[0].han = 2;
  EXPECT_EQ(MahjongScore(&e), 20);
  EXPECT_EQ(std::string(e.yaku[0].name), YakuName(kYakuIttsu));
}

}  // namespace
