// The bridge between the module's state and the script variables.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/hash.h"
#include "mj_test_util.h"
#include "platform/msgbox.h"
#include "platform/random.h"

namespace {

// The bridged variables in load order, as the scripts name them.
const char* const kLoadOrder[66] = {
    "@M_my_score@GLOBAL",
    "@M_my_pre_te#@GLOBAL",
    "@M_my_naki_flag#@GLOBAL",
    "@M_my_naki_flag2#@GLOBAL",
    "@M_my_sute#@GLOBAL",
    "@M_my_is_reach@GLOBAL",
    "@M_my_reach_cyokugo@GLOBAL",
    "@M_my_kaze@GLOBAL",
    "@M_my_luck@GLOBAL",
    "@M_my_unluck@GLOBAL",
    "@M_tatioya@GLOBAL",
    "@M_ba_kaze@GLOBAL",
    "@M_ba_mawari@GLOBAL",
    "@M_kan_kazu@GLOBAL",
    "@M_ba_100ten@GLOBAL",
    "@M_ba_1000ten@GLOBAL",
    "@M_dora#@GLOBAL",
    "@M_dora_ura#@GLOBAL",
    "@M_maj_mode@GLOBAL",
    "@M_pi_tumo_nokori@GLOBAL",
    "@M_reach_sel_stat#@GLOBAL",
    "@M_com_end#@GLOBAL",
    "@M_com_end2#@GLOBAL",
    "@M_com_endnaki#@GLOBAL",
    "@M_com_endnaki2#@GLOBAL",
    "@M_com_do_reach#@GLOBAL",
    "@M_com_do_naki#@GLOBAL",
    "@M_com_te_susunda#@GLOBAL",
    "@M_com_is_tenpai#@GLOBAL",
    "@M_com_yuusen@GLOBAL",
    "@M_com_sute#@GLOBAL",
    "@M_com_score#@GLOBAL",
    "@M_com_kaze#@GLOBAL",
    "@M_com_pre_te#@GLOBAL",
    "@M_com_naki_flag#@GLOBAL",
    "@M_com_naki_flag2#@GLOBAL",
    "@M_com_is_reach#@GLOBAL",
    "@M_com_reach_cyokugo#@GLOBAL",
    "@com_id#@GLOBAL",
    "@com_lvl#@GLOBAL",
    "@com_tuyosa#@GLOBAL",
    "@com_luck#@GLOBAL",
    "@com_unluck#@GLOBAL",
    "@ply_luck_seed#@GLOBAL",
    "@ply_unluck_seed#@GLOBAL",
    "@O_is_tumo_not_wait@GLOBAL",
    "@O_is_quit@GLOBAL",
    "@O_winner@GLOBAL",
    "@O_is_tenho@GLOBAL",
    "@O_is_haitei@GLOBAL",
    "@O_is_tumo@GLOBAL",
    "@O_is_kan_cyokugo@GLOBAL",
    "@O_is_kandora_akero@GLOBAL",
    "@M_last_sute@GLOBAL",
    "@M_last_sute_pl@GLOBAL",
    "#kuitan@CONFIG",
    "#tumopin@CONFIG",
    "#uradora@CONFIG",
    "#kandora@CONFIG",
    "#akau@CONFIG",
    "#dobon@CONFIG",
    "#tonnan@CONFIG",
    "#syairi@CONFIG",
    "#oyanagare@CONFIG",
    "@ConEn@GLOBAL",
    "@InSuv@GLOBAL",
};
// Names of the result variables in the order in which a store writes them, directly after the 55
// state variables. They are not in the load list, so a load does not look them up.
const char* const kResults[11] = {
    "@M_yaku_no#@GLOBAL",       "@M_yaku_han#@GLOBAL",      "@M_yaku_fu_total@GLOBAL",
    "@M_yaku_han_total@GLOBAL", "@M_yaku_man_total@GLOBAL", "@M_yaku_score@GLOBAL",
    "@M_yaku_score_ko@GLOBAL",  "@M_yaku_score_oya@GLOBAL", "@M_yaku_is_tumo@GLOBAL",
    "@M_yaku_is_reach@GLOBAL",  "@M_yaku_my_kaze@GLOBAL",
};

class MahjongBridge : public ::testing::Test {
 protected:
  // The module state is reset before the store is attached, so values from an earlier test cannot
  // show up where a load leaves a field alone. The box records are cleared last, which lets each
  // test count only the boxes it causes itself.
  void SetUp() override {
    MjResetState();
    store.CreateAll();
    store.SetInt("@M_maj_mode@GLOBAL", 4);
    MahjongSetVarAccess(&store);
    PlatformBoxClearRecords();
  }
  // The module keeps a plain pointer to the fixture's store. It has to be taken back here, since
  // the store is destroyed with the fixture and the module outlives it.
  void TearDown() override { MahjongSetVarAccess(nullptr); }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const PlatformBoxRecord& r : PlatformBoxRecords()) out.push_back(r.text);
    return out;
  }
  MjVarStore store;
};

// The store logs the hash of each name it is asked for, so comparing the log with the hashed name
// lists checks the count, the order and the spelling of the lookups at once. The log is cleared
// between load and store to judge the two directions separately.
TEST_F(MahjongBridge, LoadsAndStoresInOrder) {
  MahjongLoadState();
  std::vector<uint32_t> want;
  for (const char* n : kLoadOrder) want.push_back(Crc32String(n));
  EXPECT_EQ(store.lookups, want);
  store.lookups.clear();
  MahjongStoreState();
  // The last 11 of the 66 load names are nine "#" options, @ConEn and @InSuv. They are only read,
  // so cutting the list to 55 leaves the names that are written back, and the results follow them.
  want.resize(55);
  for (const char* n : kResults) want.push_back(Crc32String(n));
  EXPECT_EQ(store.lookups, want);
  // Every name was found in its scope (the "#" options in the eternal one).
  EXPECT_TRUE(Boxes().empty());
}

// Each command loads the state, works and stores it again, so one missing name gives one box on
// the way in and one on the way out. The count of 70 still arrives in the store, which shows that
// a missing name does not stop the transfer of the others.
TEST_F(MahjongBridge, MissingVariableRaisesOneBoxEachWay) {
  store.Remove("@M_dora#@GLOBAL");
  store.SetArray("@M_dora_ura#@GLOBAL", std::vector<int32_t>(12, -1));
  RandomSeed(1);
  EXPECT_EQ(MahjongCmdWallShuffle(), 0);
  const std::string text = "item[@M_dora#@GLOBAL]が発見できませんでした";
  EXPECT_EQ(Boxes(), (std::vector<std::string>{text, text}));
  EXPECT_EQ(store.Int("@M_pi_tumo_nokori@GLOBAL"), 70);
  // The module keeps its own list: empty at start, filled only by the module.
  PlatformBoxClearRecords();
  // With @M_dora# missing, loads leave the module's own list as it is. The first call replaces the
  // -1 in entry 0. The second finds 0 in entry 1, not the free mark -1, and adds nothing, so entry
  // 1 of the script's ura list stays -1 too. Two commands with two boxes each make the four
  // counted below.
  MahjongCmdAddDora();
  MahjongCmdAddDora();
  EXPECT_EQ(Boxes().size(), 4u);
  EXPECT_NE(MahjongState().dora[0], -1);
  EXPECT_NE(store.Array("@M_dora_ura#@GLOBAL")[0], -1);
  // Only the first entry of the module's own list starts at -1 (keeping the spare entries at
  // -1 is the script's part), so after one indicator the list counts as full.
  EXPECT_EQ(MahjongState().dora[1], 0);
  EXPECT_EQ(store.Array("@M_dora_ura#@GLOBAL")[1], -1);
  for (const PlatformBoxRecord& r : PlatformBoxRecords()) EXPECT_EQ(r.answer, 1);  // OK
}

// A variable must match in type and scope to count as found. The cases are an array where a number
// is expected, a number where an array is expected, and a value that is neither.
TEST_F(MahjongBridge, WrongTypeCountsAsMissing) {
  MahjongState().my_score = 5;
  store.SetArray("@M_my_score@GLOBAL", {100});
  store.SetInt("@M_my_pre_te#@GLOBAL", 3);
  store.SetOther("@M_my_kaze@GLOBAL");
  store.SetInt("#kuitan@CONFIG", 1, TMahjongVarScope::Global);  // only in the wrong scope
  store.Remove("#kuitan@CONFIG");
  MahjongLoadState();
  // A failed load keeps the field's former value instead of setting it to 0.
  EXPECT_EQ(MahjongState().my_score, 5);
  // The boxes come in load order, so the option is last even though it was set up between the
  // others.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "item[@M_my_score@GLOBAL]が発見できませんでした",
                         "item[@M_my_pre_te#@GLOBAL]が発見できませんでした",
                         "item[@M_my_kaze@GLOBAL]が発見できませんでした",
                         "item[#kuitan@CONFIG]が発見できませんでした",
                     }));
  PlatformBoxClearRecords();
  MahjongStoreState();
  EXPECT_EQ(Boxes().size(), 3u);  // the option is never stored
  // A failed store leaves the script's value alone: the array is neither turned into a number nor
  // overwritten with the 5.
  EXPECT_EQ(store.Array("@M_my_score@GLOBAL"), (std::vector<int32_t>{100}));
}

TEST_F(MahjongBridge, ArraysAreClampedToBothLengths) {
  // Longer than the field: 14 copied in, 14 written out, the rest of the script's array kept.
  store.SetArray("@M_my_pre_te#@GLOBAL", std::vector<int32_t>(20, 7));
  store.SetArray("@M_my_naki_flag#@GLOBAL", std::vector<int32_t>(14, 0));
  MahjongLoadState();
  for (int i = 0; i < 14; i++) EXPECT_EQ(MahjongState().my_pre_te[i], 7);
  EXPECT_EQ(MahjongState().my_naki_flag[0], 0);
  MahjongState().my_pre_te[0] = 8;
  MahjongStoreState();
  std::vector<int32_t> want(20, 7);
  want[0] = 8;
  EXPECT_EQ(store.Array("@M_my_pre_te#@GLOBAL"), want);
  // Shorter: only as many as the script holds, either way.
  MahjongState().my_sute[3] = 55;
  store.SetArray("@M_my_sute#@GLOBAL", {1, 2, 3});
  MahjongLoadState();
  EXPECT_EQ(MahjongState().my_sute[2], 3);
  // The script's array ends at index 2, so the 55 put into slot 3 before the load survives it. The
  // store then writes three values and does not lengthen the array.
  EXPECT_EQ(MahjongState().my_sute[3], 55);
  MahjongStoreState();
  EXPECT_EQ(store.Array("@M_my_sute#@GLOBAL").size(), 3u);
}

// The three computer hands lie in one flat field, with player p's slot i at p * 14 + i. Index 14
// is therefore the first tile of computer player 1 (100 + 14 = 114) and index 41 the last tile of
// player 2 (141).
TEST_F(MahjongBridge, ComputerRowsFillInOrder) {
  std::vector<int32_t> rows(42);
  for (int i = 0; i < 42; i++) rows[i] = 100 + i;
  store.SetArray("@M_com_pre_te#@GLOBAL", rows);  // a 3 x 14 array
  MahjongLoadState();
  EXPECT_EQ(MahjongState().com_pre_te[14], 114);
  EXPECT_EQ(MahjongState().com_pre_te[41], 141);
  // A one-dimensional array of 14 fills only computer player 0's row.
  store.SetArray("@M_com_pre_te#@GLOBAL", std::vector<int32_t>(14, 9));
  MahjongLoadState();
  EXPECT_EQ(MahjongState().com_pre_te[13], 9);
  // This is still the 114 of the first load, because the shorter array ended before player 1's
  // row.
  EXPECT_EQ(MahjongState().com_pre_te[14], 114);
}

TEST_F(MahjongBridge, OptionsAreNeverWrittenBack) {
  store.SetInt("#kuitan@CONFIG", 1, TMahjongVarScope::Eternal);
  store.SetInt("@ConEn@GLOBAL", 1);
  store.SetInt("@InSuv@GLOBAL", 1);
  MahjongLoadState();
  // The fields are made to differ from the script's values, so a store that wrote them back would
  // turn the 1s into 0s.
  MahjongState().cfg_kuitan = 0;
  MahjongState().con_en = 0;
  MahjongState().in_suv = 0;
  MahjongState().o_winner = 3;  // not read by the module, but written back
  MahjongStoreState();
  EXPECT_EQ(store.Int("#kuitan@CONFIG"), 1);
  EXPECT_EQ(store.Int("@ConEn@GLOBAL"), 1);
  EXPECT_EQ(store.Int("@InSuv@GLOBAL"), 1);
  EXPECT_EQ(store.Int("@O_winner@GLOBAL"), 3);
}

TEST_F(MahjongBridge, ResultsRepeatTheLastExport) {
  auto hand = MjParseHand("123m456m789p23s99p4s");
  store.SetArray("@M_my_pre_te#@GLOBAL", std::vector<int32_t>(hand.tiles, hand.tiles + 14));
  store.SetInt("@M_my_kaze@GLOBAL", 1);
  store.SetInt("@O_is_tumo@GLOBAL", 1);
  // An entry of -1 is no indicator, so no dora can raise the score expected below.
  store.SetArray("@M_dora#@GLOBAL", std::vector<int32_t>(12, -1));
  store.SetArray("@M_dora_ura#@GLOBAL", std::vector<int32_t>(12, -1));
  // Before the first export the results are 0.
  EXPECT_EQ(MahjongCmdOwnWinCheck(), 1);
  EXPECT_EQ(store.Int("@M_yaku_score@GLOBAL"), 0);
  EXPECT_EQ(MahjongCmdYakuExport(), 0);
  // Scores are in hundreds. A base of 320 points fits all three values: four times the base is
  // 1280, rounded up to 13, twice is 640, giving 7 for the dealer's share, and once is 320, giving
  // 4 for each other player. The 13 is thus not the sum of the shares paid on a self-drawn win.
  EXPECT_EQ(store.Int("@M_yaku_score@GLOBAL"), 13);
  EXPECT_EQ(store.Array("@M_yaku_no#@GLOBAL")[0], kYakuPinfu);
  EXPECT_EQ(store.Array("@M_yaku_no#@GLOBAL")[2], -1);
  // The script's copies are spoiled, then a command that has nothing to do with scoring is run.
  // Its store writes the last exported results again, so script changes to these variables last
  // only until the next storing command.
  store.SetInt("@M_yaku_score@GLOBAL", 0);
  store.SetArray("@M_yaku_no#@GLOBAL", std::vector<int32_t>(8, 5));
  MahjongCmdTumo();
  EXPECT_EQ(store.Int("@M_yaku_score@GLOBAL"), 13);
  EXPECT_EQ(store.Array("@M_yaku_no#@GLOBAL")[0], kYakuPinfu);
  EXPECT_EQ(store.Int("@M_yaku_score_oya@GLOBAL"), 7);
  EXPECT_EQ(store.Int("@M_yaku_score_ko@GLOBAL"), 4);
  EXPECT_EQ(Boxes().size(), 0u);
}

TEST_F(MahjongBridge, WithoutAccessEveryVariableIsMissing) {
  MahjongSetVarAccess(nullptr);
  MahjongCmdTumo();
  // A load asks for 66 names, a store for 55 plus 11 results, and without access each lookup
  // raises its own box: 132 in all. The command still runs to its end.
  EXPECT_EQ(Boxes().size(), 66u + 55u + 11u);
}

TEST_F(MahjongBridge, CommandsSeeScriptChangesBetweenCalls) {
  RandomSeed(3);
  MahjongCmdWallShuffle();
  store.SetArray("@M_my_pre_te#@GLOBAL", std::vector<int32_t>(14, 0));
  MahjongCmdDealOwnHand();
  const auto& hand = store.Array("@M_my_pre_te#@GLOBAL");
  EXPECT_EQ(hand[13], 600);
  EXPECT_TRUE(std::is_sorted(hand.begin(), hand.begin() + 13));
  // The script changes the player count: the seat winds follow.
  store.SetInt("@M_maj_mode@GLOBAL", 2);
  // Player 3 is the own player, so as dealer it gets wind 0. With two players the opponent sits
  // opposite, which gives computer player 0 wind 2 and not 1.
  store.SetInt("@M_tatioya@GLOBAL", 3);
  MahjongCmdSeatWinds();
  EXPECT_EQ(store.Int("@M_my_kaze@GLOBAL"), 0);
  EXPECT_EQ(store.Array("@M_com_kaze#@GLOBAL")[0], 2);
  // The drawn tile comes back through the command result.
  int32_t t = MahjongCmdTumo();
  EXPECT_TRUE(KindExists(TileKind(t)));
  // The tile goes back before one of its kind is asked for, so the wall holds at least one even if
  // the last copy had been drawn. A tile id is kind * 10 + copy, hence the division by 10.
  EXPECT_EQ(MahjongCmdReturnTile(t), 0);
  EXPECT_EQ(MahjongCmdTumoKind(TileKind(t)) / 10, TileKind(t));
  EXPECT_EQ(MahjongCmdSortHand(3), 0);
  EXPECT_EQ(MahjongCmdComWinCheck(0), 0);
  // There is no player 9; the check answers 0 for such a number.
  EXPECT_EQ(MahjongCmdComWinCheck(9), 0);
  EXPECT_TRUE(KindExists(TileKind(MahjongCmdOwnTumo())));
}

}  // namespace
