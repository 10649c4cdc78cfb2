// Riichi and kan tests, kan, pon and chi, furiten, readiness and the exhaustive draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "mj_test_util.h"
#include "platform/random.h"

namespace {

TMahjongState& S() { return MahjongState(); }

std::vector<int32_t> Row(const int32_t* a, int n = 14) { return std::vector<int32_t>(a, a + n); }

TEST(MahjongCalls, ReachCheckMarksTheDiscardsThatLeaveTheHandReady) {
  struct Case {
    const char* hand;
    int32_t is_reach;
    int32_t result;
    std::vector<int32_t> stat;
  } cases[] = {
      // Two singles: discarding either leaves a single wait on the other.
      {"123m456m789m123p5s9s", 0, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
      // Open hand: the entries are written, the result is 0.
      {"chi:123m 456m789m123p5s9s", 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
      // A concealed kan keeps the hand closed.
      {"ankan:1111m 456m789m123p5s9s", 0, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
      // Already in riichi: 0 and the entries cleared.
      {"123m456m789m123p5s9s", 1, 0, std::vector<int32_t>(14, 0)},
      // Two tiles away: nothing.
      {"13m456m789m123p5s9s1z", 0, 0, std::vector<int32_t>(14, 0)},
  };
  for (const Case& c : cases) {
    MjResetState();
    MjSetHand(kMjOwnPlayer, c.hand);
    std::vector<int32_t> before = Row(S().my_pre_te);
    std::fill(S().reach_sel_stat, S().reach_sel_stat + 14, 7);
    S().my_is_reach = c.is_reach;
    EXPECT_EQ(MahjongReachCheck(), c.result) << c.hand;
    EXPECT_EQ(Row(S().reach_sel_stat), c.stat) << c.hand;
    EXPECT_EQ(Row(S().my_pre_te), before) << "hand restored: " << c.hand;
  }
}

TEST(MahjongCalls, KanCheckTable) {
  struct Case {
    const char* hand;  // the last tile written is the drawn one (slot 13)
    int32_t is_reach, mode, haitei, kan_kazu;
    int32_t result;
  } cases[] = {
      {"3334m567p789p123s3m", 1, 0, 0, 0, 0},  // in riichi the kan would drop the 2m-5m wait
      {"111m9m567p789p123s1m", 1, 0, 0, 0, 1},  // the waits stay 9m
      {"111m9m567p789p123s2m", 1, 0, 0, 0, 0},  // not the drawn tile's kind
      {"111m9m567p789p123s1m", 0, 0, 0, 0, 1},
      {"111m9m567p789p123s1m", 0, 0, 1, 0, 0},   // last tile
      {"111m9m567p789p123s1m", 0, 0, 0, -1, 0},  // no further kan
      {"pon:555p 2m9m678p789p11s5p", 0, 0, 0, 0, 1},  // added to a pon
      {"1111m9m567p789p12s3s", 0, 0, 0, 0, 0},   // mode 0 only asks for the drawn tile's kind
      {"1111m9m567p789p12s3s", 0, 1, 0, 0, 1},   // other modes: any kind held four times
      {"pon:555p 5p9m678p789p11s2m", 0, 1, 0, 0, 1},
      {"123m9m567p789p12s3s4s", 0, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    MjResetState();
    MjSetHand(kMjOwnPlayer, c.hand);
    std::vector<int32_t> before = Row(S().my_pre_te);
    S().my_is_reach = c.is_reach;
    S().o_is_haitei = c.haitei;
    S().kan_kazu = c.kan_kazu;
    EXPECT_EQ(MahjongKanCheck(c.mode), c.result) << c.hand << " mode " << c.mode;
    EXPECT_EQ(Row(S().my_pre_te), before) << c.hand;
  }
}

TEST(MahjongCalls, ConcealedKan) {
  MjResetState();
  MjSetHand(kMjOwnPlayer, "chi:123m 777s45p99p11z5s7s");
  S().kan_kazu = 1;
  EXPECT_EQ(MahjongKan(kMjOwnPlayer, 273), 1);
  EXPECT_EQ(Row(S().my_pre_te), (std::vector<int32_t>{13, 23, 33, 270, 271, 272, 143, 153, 192,
                                                       193, 253, 312, 313, 600}));
  EXPECT_EQ(Row(S().my_naki_flag),
            (std::vector<int32_t>{1, 2, 3, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Row(S().my_naki_flag2), (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(S().kan_kazu, 2);
  EXPECT_EQ(S().o_is_kan_cyokugo, 1);
}

TEST(MahjongCalls, OpenKanOnADiscardMarksTheDiscardersSlot) {
  struct Case {
    int players, discarder, flagged;
  } cases[] = {{4, 0, 2}, {4, 1, 1}, {4, 2, 0}, {3, 0, 2}, {3, 1, 0}, {2, 0, 1}};
  for (const Case& c : cases) {
    MjResetState();
    S().maj_mode = c.players;
    MjSetHand(1, "777s45p99p11z5s123m");  // 13 tiles, slot 13 empty
    S().last_sute_pl = c.discarder;
    EXPECT_EQ(MahjongKan(1, 270), 0);
    const int32_t* t = S().com_pre_te + 14;
    EXPECT_EQ(Row(t, 3), (std::vector<int32_t>{270, 271, 272}));
    EXPECT_EQ(Row(S().com_naki_flag + 14, 4), (std::vector<int32_t>{5, 5, 5, 0}));
    std::vector<int32_t> from(14, 0);
    from[c.flagged] = 1;
    EXPECT_EQ(Row(S().com_naki_flag2 + 14), from) << c.players << "/" << c.discarder;
    EXPECT_EQ(Row(t + 3, 11), (std::vector<int32_t>{13, 23, 33, 143, 153, 192, 193, 253, 312, 313, 600}));
  }
}

TEST(MahjongCalls, AddedKanKeepsThePonsPlaceAndFlag) {
  MjResetState();
  MjSetHand(kMjOwnPlayer, "chi:123m pon:555z 456p99p1s3s5z");
  S().my_naki_flag2[3] = 0;
  S().my_naki_flag2[5] = 1;  // the pon was taken from the left
  EXPECT_EQ(MahjongKan(kMjOwnPlayer, 350), 0);
  EXPECT_EQ(Row(S().my_pre_te), (std::vector<int32_t>{13, 23, 33, 350, 351, 352, 143, 153, 163,
                                                       192, 193, 213, 233, 600}));
  EXPECT_EQ(Row(S().my_naki_flag, 7), (std::vector<int32_t>{1, 2, 3, 5, 5, 5, 0}));
  EXPECT_EQ(Row(S().my_naki_flag2, 7), (std::vector<int32_t>{1, 0, 0, 0, 0, 1, 0}));
}

TEST(MahjongCalls, FourthKanOfOnePlayerEndsTheKans) {
  MjResetState();
  MjSetHand(kMjOwnPlayer, "ankan:1111m ankan:2222p ankan:3333s 4444z5z");
  S().kan_kazu = 3;
  EXPECT_EQ(MahjongKan(kMjOwnPlayer, 340), 1);
  EXPECT_EQ(S().kan_kazu, -1);
  MjSetHand(kMjOwnPlayer, "1111m9m567p789p12s3s");
  EXPECT_EQ(MahjongKanCheck(1), 0);
  // Three kans spread over players: the counter just rises.
  MjSetHand(kMjOwnPlayer, "ankan:1111m 222p9m567p789p2p");
  S().kan_kazu = 3;
  EXPECT_EQ(MahjongKan(kMjOwnPlayer, 120), 1);
  EXPECT_EQ(S().kan_kazu, 4);
}

TEST(MahjongCalls, KanWithoutTheTilesOrRoomChangesNothing) {
  const char* hands[] = {
      "777s45p99p11z5s123m",                        // a concealed kan with three of the kind
      "chi:123m chi:456m chi:789m chi:123p 7s7s",  // no room for a fifth group
  };
  for (const char* hand : hands) {
    MjResetState();
    MjSetHand(kMjOwnPlayer, hand);
    S().my_pre_te[13] = 150;  // a drawn tile of another kind
    TMjTestHand before;
    std::memcpy(before.tiles, S().my_pre_te, sizeof(before.tiles));
    EXPECT_EQ(MahjongKan(kMjOwnPlayer, 270), 0) << hand;
    EXPECT_EQ(Row(S().my_pre_te), Row(before.tiles)) << hand;
    EXPECT_EQ(S().kan_kazu, 0);
    EXPECT_EQ(S().o_is_kan_cyokugo, 0);
  }
}

TEST(MahjongCalls, PonPutsTheCalledTileInTheDiscardersSlot) {
  struct Case {
    int players, discarder;
    std::vector<int32_t> tiles3;  // the pon's three slots
    std::vector<int32_t> from3;
  } cases[] = {
      {4, 1, {253, 250, 252}, {0, 1, 0}},  // opposite: middle slot
      {4, 0, {253, 252, 250}, {0, 0, 1}},  // right
      {4, 2, {250, 252, 253}, {1, 0, 0}},  // left
      {3, 1, {250, 252, 253}, {1, 0, 0}},
      {2, 0, {253, 250, 252}, {0, 1, 0}},
      {4, 3, {253, 252, 250}, {0, 0, 0}},  // own discard: no seat, no flag
  };
  for (const Case& c : cases) {
    MjResetState();
    S().maj_mode = c.players;
    MjSetHand(0, "chi:123m 55s456p99p11z3s");  // 13 tiles
    S().last_sute_pl = c.discarder;
    EXPECT_EQ(MahjongPon(0, 250), 0);
    const int32_t* t = S().com_pre_te;
    EXPECT_EQ(Row(t + 3, 3), c.tiles3) << c.players << "/" << c.discarder;
    EXPECT_EQ(Row(S().com_naki_flag2 + 3, 3), c.from3) << c.players << "/" << c.discarder;
    EXPECT_EQ(Row(S().com_naki_flag, 7), (std::vector<int32_t>{1, 2, 3, 4, 4, 4, 0}));
    EXPECT_EQ(Row(t + 6, 8), (std::vector<int32_t>{143, 153, 163, 192, 193, 233, 312, 313}));
  }
}

TEST(MahjongCalls, PonWithoutTwoTilesOrOnFourMeldsChangesNothing) {
  const char* hands[] = {
      "5s2s456p99p11z3s123m",                                // one 5s only
      "chi:123m chi:456m chi:789m chi:123p 5s",               // four melds, one tile
      "chi:123m chi:456m chi:789m pon:555z 5s",
  };
  for (const char* hand : hands) {
    MjResetState();
    MjSetHand(0, hand);
    TMjTestHand before = MjParseHand(hand);
    MahjongPon(0, 250);
    EXPECT_EQ(Row(S().com_pre_te), Row(before.tiles)) << hand;
    EXPECT_EQ(Row(S().com_naki_flag), Row(before.meld)) << hand;
  }
}

TEST(MahjongCalls, ChiTakesTheRunIntoTheMeldPart) {
  struct Case {
    int32_t tile, low;
    std::vector<int32_t> run;
    std::vector<int32_t> from3;
  } cases[] = {
      {130, 13, {130, 143, 153}, {1, 0, 0}},  // 3p called into 3-4-5
      // The first tile of each kind found from the group slot on fills it: with a second tile
      // of the called kind in the hand, that one may go into the run instead.
      {160, 14, {143, 153, 163}, {0, 0, 1}},
      {150, 14, {143, 153, 163}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    MjResetState();
    MjSetHand(kMjOwnPlayer, "45p6p99p11z2s3s789m1s");  // 13 tiles
    EXPECT_EQ(MahjongChi(kMjOwnPlayer, c.tile, c.low), 0);
    EXPECT_EQ(Row(S().my_pre_te, 3), c.run) << c.tile;
    EXPECT_EQ(Row(S().my_naki_flag, 4), (std::vector<int32_t>{1, 2, 3, 0})) << c.tile;
    EXPECT_EQ(Row(S().my_naki_flag2, 4), (std::vector<int32_t>{c.from3[0], c.from3[1], c.from3[2], 0}));
    // Eleven concealed tiles, sorted, none lost.
    std::vector<int32_t> rest = Row(S().my_pre_te + 3, 11);
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end())) << c.tile;
    EXPECT_EQ(std::count(rest.begin(), rest.end(), 600), 0) << c.tile;
  }
  // A run the hand cannot make changes nothing.
  MjResetState();
  MjSetHand(kMjOwnPlayer, "45p6p99p11z2s3s789m1s");
  MahjongChi(kMjOwnPlayer, 130, 11);
  EXPECT_EQ(Row(S().my_naki_flag), std::vector<int32_t>(14, 0));
}

TEST(MahjongCalls, FuritenAndTenpaiTable) {
  struct Case {
    const char* hand;
    std::vector<int32_t> discards;
    int32_t furiten, waits;
  } cases[] = {
      {"11123m567p789p55s", {-1}, 0, 3},              // waits 1m 4m 5s
      {"11123m567p789p55s", {40, -1}, 1, 3},          // 4m discarded
      {"11123m567p789p55s", {252, -1}, 1, 3},         // 5s discarded
      {"11123m567p789p55s", {50, -1, 40}, 0, 3},      // after the end mark nothing counts
      {"11123m567p789p55s1z", {150, 600, -1}, 0, 3},  // slot 13 is left out; 600 no tile
      {"13m567p789p55s123z", {20, -1}, 0, 0},
  };
  for (int player : {0, kMjOwnPlayer}) {
    for (const Case& c : cases) {
      MjResetState();
      MjSetHand(player, c.hand);
      int32_t* sute = player == kMjOwnPlayer ? S().my_sute : S().com_sute;
      for (size_t i = 0; i < c.discards.size(); i++) sute[i] = c.discards[i];
      EXPECT_EQ(MahjongIsFuriten(player), c.furiten) << c.hand << " player " << player;
      EXPECT_EQ(MahjongTenpaiCheck(player), c.waits) << c.hand << " player " << player;
    }
  }
}

TEST(MahjongCalls, ExhaustiveDrawSettlement) {
  struct Case {
    int players;
    std::vector<int32_t> com_ready;
    bool own_ready;
    int32_t own_wind;
    int32_t in_suv;
    int32_t result;
    std::vector<int32_t> com_delta;
    int32_t own_delta;
  } cases[] = {
      {4, {0, 0, 0}, true, 1, 0, 0, {-10, -10, -10}, 30},
      {4, {0, 0, 0}, true, 0, 0, 1, {-10, -10, -10}, 30},
      {4, {1, 0, 0}, true, 1, 0, 0, {15, -15, -15}, 15},
      {4, {1, 1, 0}, true, 1, 0, 0, {10, 10, -30}, 10},
      {4, {1, 1, 1}, true, 1, 0, 0, {0, 0, 0}, 0},      // everyone ready
      {4, {0, 0, 0}, false, 1, 0, 0, {0, 0, 0}, 0},     // nobody ready
      {4, {0, 0, 0}, true, 1, 1, 0, {-10, -10, -10}, 0},  // InSuv: the ready receive nothing
      {3, {1, 0, 0}, false, 1, 0, 0, {30, -15, 0}, -15},
      {3, {1, 0, 0}, true, 1, 0, 0, {15, -30, 0}, 15},
      {2, {0, 0, 0}, true, 1, 0, 0, {-15, 0, 0}, 15},
      {2, {0, 1, 1}, false, 1, 0, 0, {0, 0, 0}, 0},  // entries of absent players are not read
  };
  for (const Case& c : cases) {
    MjResetState();
    S().maj_mode = c.players;
    MjSetHand(kMjOwnPlayer, c.own_ready ? "11123m567p789p55s" : "13m567p789p55s123z");
    S().my_kaze = c.own_wind;
    S().my_score = 250;
    for (int p = 0; p < 3; p++) {
      S().com_is_tenpai[p] = c.com_ready[p];
      S().com_score[p] = 250;
      S().com_kaze[p] = p + 1 == c.own_wind ? 0 : p + 1;  // the dealer is a computer when own isn't
    }
    if (c.own_wind != 0) S().com_kaze[0] = 0;
    S().in_suv = c.in_suv;
    int32_t expect_result = c.result;
    if (c.own_wind != 0 && c.com_ready[0]) expect_result = 1;
    EXPECT_EQ(MahjongExhaustiveDraw(), expect_result) << c.players << " players";
    for (int p = 0; p < 3; p++)
      EXPECT_EQ(S().com_score[p] - 250, c.com_delta[p]) << c.players << " players, com " << p;
    EXPECT_EQ(S().my_score - 250, c.own_delta) << c.players << " players";
  }
}

}  // namespace

namespace {

// Every new command runs the bridge around its work; the kan test only loads.
TEST(MahjongCalls, CommandsLoadAndStoreTheBridgedState) {
  MjResetState();
  MjVarStore store;
  store.CreateAll();
  store.SetInt("@M_maj_mode@GLOBAL", 4);
  MahjongSetVarAccess(&store);
  const size_t load = kMjBridgedVars, both = kMjBridgedVars + kMjStoredVars + kMjResultVars;
  struct Case {
    const char* name;
    int32_t (*run)();
    size_t lookups;
  } cases[] = {
      {"kan_check", [] { return MahjongCmdKanCheck(1); }, load},
      {"reach_check", [] { return MahjongCmdReachCheck(); }, both},
      {"kan", [] { return MahjongCmdKan(3, 10); }, both},
      {"pon", [] { return MahjongCmdPon(3, 10); }, both},
      {"chi", [] { return MahjongCmdChi(3, 10, 1); }, both},
      {"furiten_check", [] { return MahjongCmdFuritenCheck(3); }, both},
      {"tenpai_check", [] { return MahjongCmdTenpaiCheck(3); }, both},
      {"exhaustive_draw", [] { return MahjongCmdExhaustiveDraw(); }, both},
      {"com_seed_hands", [] { return MahjongCmdComSeedHands(); }, both},
      {"com_tumo", [] { return MahjongCmdComTumo(0); }, both},
      {"com_discard_slot", [] { return MahjongCmdComDiscardSlot(0); }, both},
      {"com_discard", [] { return MahjongCmdComDiscard(0, 10); }, both},
      {"com_rebuild_hand", [] { return MahjongCmdComRebuildHand(0); }, both},
      {"com_restore_hand", [] { return MahjongCmdComRestoreHand(0); }, both},
      {"com_pon", [] { return MahjongCmdComPon(0); }, both},
      {"com_chi", [] { return MahjongCmdComChi(0); }, both},
  };
  RandomSeed(3);
  MahjongCmdWallShuffle();
  for (const Case& c : cases) {
    store.lookups.clear();
    c.run();
    EXPECT_EQ(store.lookups.size(), c.lookups) << c.name;
  }
  // The seeding's results reach the script.
  EXPECT_TRUE(KindExists(store.Array("@M_com_end#@GLOBAL")[0]));
  MahjongSetVarAccess(nullptr);
}

}  // namespace
