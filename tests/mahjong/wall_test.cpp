// Wall, reservations, draws, luck draws, dora indicators, seat winds, sorting and dealing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "mj_test_util.h"
#include "platform/random.h"

namespace {

TWall& Wall() { return MahjongModule().wall; }

std::vector<int32_t> Undrawn() {
  const TWall& w = Wall();
  return std::vector<int32_t>(w.tiles + w.draw_pos, w.tiles + w.size);
}

// Counts and flags agree with the tiles from the draw position on.
void CheckCounts() {
  const TWall& w = Wall();
  ASSERT_GE(w.draw_pos, 0);
  ASSERT_LE(w.draw_pos, w.size);
  int undrawn[40] = {}, free_count[40] = {};
  for (int i = w.draw_pos; i < w.size; i++) {
    ASSERT_TRUE(KindExists(TileKind(w.tiles[i]))) << "position " << i;
    ASSERT_TRUE(w.reserved[i] == 0 || w.reserved[i] == 1);
    undrawn[TileKind(w.tiles[i])]++;
    if (!w.reserved[i]) free_count[TileKind(w.tiles[i])]++;
  }
  for (int k = 0; k < 40; k++) {
    ASSERT_EQ(w.undrawn[k], undrawn[k]) << "kind " << k;
    ASSERT_EQ(w.free_count[k], free_count[k]) << "kind " << k;
  }
  for (int i = w.size; i < kMjWallCapacity; i++) ASSERT_EQ(w.tiles[i], -1);
}

TEST(MahjongWall, ShuffleForEachPlayerCount) {
  struct Case {
    int players, size, draws;
  } cases[] = {{4, 136, 70}, {3, 108, 55}, {2, 136, 40}};
  for (const Case& c : cases) {
    MjResetState();
    MahjongState().maj_mode = c.players;
    MjScriptedRandom rnd({}, 7);
    EXPECT_EQ(MahjongWallShuffle(), 0);
    EXPECT_EQ(rnd.taken(), 2 * c.size);  // two passes, one number per position
    EXPECT_EQ(MahjongState().pi_tumo_nokori, c.draws);
    EXPECT_EQ(Wall().size, c.size);
    EXPECT_EQ(Wall().draw_pos, 0);
    CheckCounts();
    std::vector<int32_t> tiles = Undrawn();
    std::sort(tiles.begin(), tiles.end());
    std::vector<int32_t> expected;
    for (int k : kMjAllKinds) {
      if (c.players == 3 && k >= 2 && k <= 8) continue;
      for (int copy = 0; copy < 4; copy++) expected.push_back(k * 10 + copy);
    }
    EXPECT_EQ(tiles, expected) << c.players << " players";
  }
  // Other player counts change nothing and take no random number.
  MahjongState().maj_mode = 5;
  MahjongState().pi_tumo_nokori = 33;
  int32_t first = Wall().tiles[0];
  MjScriptedRandom rnd({});
  EXPECT_EQ(MahjongWallShuffle(), 0);
  EXPECT_EQ(rnd.taken(), 0);
  EXPECT_EQ(MahjongState().pi_tumo_nokori, 33);
  EXPECT_EQ(Wall().tiles[0], first);
}

TEST(MahjongWall, InvariantsUnderRandomOperations) {
  MjResetState();
  RandomSeed(20261219);
  MahjongState().maj_mode = 4;
  MahjongState().com_lvl[1] = 73;
  for (int i = 0; i < 14; i++) MahjongState().com_end[14 + i] = 5;
  MahjongWallShuffle();
  std::mt19937 ops(4242);
  std::multiset<int32_t> out;
  for (int step = 0; step < 3000; step++) {
    SCOPED_TRACE(step);
    int op = ops() % 7;
    int kind = kMjAllKinds[ops() % 34];
    int32_t t = -1;
    switch (op) {
      case 0:
        t = WallDraw();
        break;
      case 1:
        t = WallDrawKind(kind);
        break;
      case 2:
        t = WallDrawFreeKind(kind);
        break;
      case 3:
        WallReserveKind(kind);
        break;
      case 4:
        t = DoraPickIndicator();
        break;
      default:
        if (!out.empty()) {
          auto it = out.begin();
          std::advance(it, ops() % out.size());
          WallReturnTile(*it);
          out.erase(it);
        }
        break;
    }
    if (t != -1) out.insert(t);
    CheckCounts();
    if (HasFatalFailure()) return;
    // Drawn and undrawn tiles together are the full set, each once.
    std::multiset<int32_t> all(out);
    for (int32_t u : Undrawn()) all.insert(u);
    ASSERT_EQ(all.size(), 136u);
    ASSERT_EQ(std::set<int32_t>(all.begin(), all.end()).size(), 136u);
    if (Wall().draw_pos == Wall().size) break;
  }
  // Plain draws end when only reserved tiles are left; those still come out by kind, and
  // then every draw gives -1 and changes nothing.
  while (WallDraw() != -1) {
  }
  CheckCounts();
  for (int k : kMjAllKinds) {
    while (WallKindLeft(k) > 0) ASSERT_EQ(TileKind(WallDrawKind(k)), k);
  }
  EXPECT_EQ(Wall().draw_pos, Wall().size);
  EXPECT_EQ(WallDraw(), -1);
  EXPECT_EQ(WallDrawKind(1), -1);
  EXPECT_EQ(DoraPickIndicator(), -1);
  EXPECT_EQ(Wall().draw_pos, Wall().size);
}

TEST(MahjongWall, ReservedTilesArePassedOverAndDrawnByKind) {
  MjResetState();
  // 1m, 2m, 3m, 4m, 5m (copy 1 each), then 1m copy 2.
  MjSetWall({11, 21, 31, 41, 51, 12});
  EXPECT_EQ(WallReserveKind(2), 21);  // searched from the end
  EXPECT_EQ(WallReserveKind(1), 12);
  EXPECT_EQ(WallReserveKind(2), -1);  // no free 2m left
  EXPECT_EQ(WallKindLeft(1), 2);
  EXPECT_EQ(WallKindFree(1), 1);
  // Reserve position 0 too: the plain draw passes over both reserved tiles.
  EXPECT_EQ(WallReserveKind(1), 11);
  EXPECT_EQ(WallDraw(), 31);
  const TWall& w = Wall();
  EXPECT_EQ(w.draw_pos, 1);
  // 11 moved from position 0 to position 2 with its flag.
  EXPECT_EQ(w.tiles[2], 11);
  EXPECT_EQ(w.reserved[2], 1);
  EXPECT_EQ(w.tiles[1], 21);
  EXPECT_EQ(w.reserved[1], 1);
  CheckCounts();
  // A kind with a reserved and a free tile left: the reserved one, from the end.
  MjSetWall({10, 11, 12, 51});
  WallReserveKind(1);  // 12 at position 2
  EXPECT_EQ(WallDrawKind(1), 12);
  EXPECT_EQ(WallKindLeft(1), 2);
  EXPECT_EQ(WallKindFree(1), 2);
  // 10 moved from the draw position into the drawn tile's place, behind 11.
  EXPECT_EQ(WallDrawKind(1), 10);
  CheckCounts();
  // The free draw skips reserved tiles.
  MjSetWall({10, 11, 51});
  WallReserveKind(1);  // 11
  EXPECT_EQ(WallDrawFreeKind(1), 10);
  EXPECT_EQ(WallDrawFreeKind(1), -1);
  EXPECT_EQ(WallDrawKind(1), 11);
  EXPECT_EQ(WallDrawKind(1), -1);
  CheckCounts();
  // Kinds outside the table are refused.
  EXPECT_EQ(WallDrawKind(-3), -1);
  EXPECT_EQ(WallDrawKind(77), -1);
  EXPECT_EQ(WallReserveKind(40), -1);
  EXPECT_EQ(WallKindLeft(1000), 0);
}

TEST(MahjongWall, ReturnAfterDrawUndoesTheDraw) {
  MjResetState();
  RandomSeed(99);
  MahjongWallShuffle();
  for (int i = 0; i < 5; i++) WallDraw();
  TWall before = Wall();
  int32_t t = WallDraw();
  {
    MjScriptedRandom rnd({3});
    WallReturnTile(t);
    EXPECT_EQ(rnd.taken(), 1);
  }
  const TWall& w = Wall();
  EXPECT_EQ(w.draw_pos, before.draw_pos);
  EXPECT_TRUE(std::equal(w.undrawn, w.undrawn + 40, before.undrawn));
  EXPECT_TRUE(std::equal(w.free_count, w.free_count + 40, before.free_count));
  // r = p + 3: the tile there moved to p and t took its place.
  EXPECT_EQ(w.tiles[w.draw_pos + 3], t);
  CheckCounts();
  // Non-tiles and a return with nothing drawn change nothing.
  TWall snapshot = Wall();
  MjScriptedRandom rnd({});
  WallReturnTile(-1);
  WallReturnTile(600);
  MjSetWall({10, 20});
  snapshot = Wall();
  WallReturnTile(30);
  EXPECT_EQ(Wall().draw_pos, 0);
  EXPECT_EQ(Wall().undrawn[3], 0);
  EXPECT_EQ(rnd.taken(), 0);
}

TEST(MahjongWall, OwnDrawScoreTable) {
  MjResetState();
  MjSetHand(kMjOwnPlayer, "123m456p789s11z23s");
  int32_t counts[40] = {};
  for (int i = 0; i < 14; i++) {
    int32_t t = MahjongState().my_pre_te[i];
    if (t > 0 && t < 380) counts[TileKind(t)]++;
  }
  struct Case {
    const char* tile;
    int score;
  } cases[] = {
      {"5z", 3},   // honour: 5 x 0, plus the held terminal and honour kinds 1m, 9s, East
      {"1z", 13},  // 5 x 2 + 3
      {"9m", 2},   // odd faces 1m and 3m held
      {"1p", 2},   // count(kind + 3) 1, odd face 5p held
      {"2s", 7},   // 2 x 1 + 2 x count(3s) + odd faces 3s, 7s, 9s
      {"5p", 2 * 1 + 2 * 1 + 2 * 1 + 1},  // 2m + 4p, 6p neighbours, 5p odd
      {"5m", 2 * 0 + 2 * 0 + 2 * 0 + 2 * 1 + 0 + 0 + 1 + 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OwnDrawScore(MjTiles(c.tile)[0], counts), c.score) << c.tile;
    EXPECT_EQ(MahjongState().my_pre_te[13], 600);
  }
  // A tile that completes the hand scores 1000 plus the evaluation (riichi, dealer, 40 fu).
  MahjongState().my_is_reach = 1;
  EXPECT_EQ(OwnDrawScore(MjTiles("4s")[0], counts), 1000 + 20);
}

TEST(MahjongWall, OwnDrawWithLuck) {
  auto setup = [](int luck, int unluck) {
    MjResetState();
    MjSetHand(kMjOwnPlayer, "123m456p789s11z23s");
    MahjongState().my_is_reach = 1;
    MahjongState().my_luck = luck;
    MahjongState().my_unluck = unluck;
    MjSetWall(MjTiles("5z9m4s1p7z6m8p3z"));
  };
  // No luck: a plain draw; both luck tests still take their number.
  setup(0, 0);
  {
    MjScriptedRandom rnd({0, 0});
    EXPECT_EQ(MahjongOwnTumo(), MjTiles("5z")[0]);
    EXPECT_EQ(rnd.taken(), 2);
  }
  // Good luck: five candidates, the winning 4s kept, four returned (one number each).
  setup(1, 0);
  {
    MjScriptedRandom rnd({3}, 0);
    EXPECT_EQ(MahjongOwnTumo(), MjTiles("4s")[0]);
    EXPECT_EQ(rnd.taken(), 1 + 4);
  }
  EXPECT_EQ(Wall().draw_pos, 1);
  CheckCounts();
  // Bad luck: the lowest score below 999, the first of equal ones (9m before 1p).
  setup(0, 1);
  {
    MjScriptedRandom rnd({459, 3}, 0);
    EXPECT_EQ(MahjongOwnTumo(), MjTiles("9m")[0]);
    EXPECT_EQ(rnd.taken(), 2 + 4);
  }
  CheckCounts();
  // Luck that misses: 4 x luck not above the number.
  setup(1, 0);
  {
    MjScriptedRandom rnd({4, 459});
    EXPECT_EQ(MahjongOwnTumo(), MjTiles("5z")[0]);
  }
}

TEST(MahjongWall, DoraIndicatorBias) {
  auto setup = [](int players) {
    MjResetState();
    MahjongState().maj_mode = players;
    MjSetWall(MjTiles("1p2p4m3p5p6p"));
  };
  // No candidate: a plain draw; with four players the visiting order still takes a number.
  setup(4);
  {
    MjScriptedRandom rnd({0});
    EXPECT_EQ(DoraPickIndicator(), MjTiles("1p")[0]);
    EXPECT_EQ(rnd.taken(), 1);
  }
  setup(3);
  {
    MjScriptedRandom rnd({});
    EXPECT_EQ(DoraPickIndicator(), MjTiles("1p")[0]);
    EXPECT_EQ(rnd.taken(), 0);
  }
  // Code 73: four trials for a player whose target is all 5m; the 4m indicator wins.
  setup(4);
  MahjongState().com_lvl[0] = 73;
  for (int i = 0; i < 14; i++) MahjongState().com_end[i] = 5;
  {
    // Order 0; the first loser (2p) goes to p + 1, bringing 4m to the hole.
    MjScriptedRandom rnd({0, 1, 1, 1, 1});
    EXPECT_EQ(DoraPickIndicator(), MjTiles("4m")[0]);
    EXPECT_EQ(rnd.taken(), 1 + 4);
  }
  EXPECT_EQ(Wall().draw_pos, 1);
  EXPECT_EQ(WallKindLeft(4), 0);
  CheckCounts();
  // Fewest mode (code 82): a trial tile replaces the kept one only when it scores lower.
  setup(4);
  MahjongState().com_lvl[2] = 82;
  for (int i = 0; i < 14; i++) MahjongState().com_end[28 + i] = 12;  // 2p: indicator 1p
  {
    MjScriptedRandom rnd({0, 1, 1, 1, 1});
    EXPECT_EQ(DoraPickIndicator(), MjTiles("2p")[0]);
    EXPECT_EQ(rnd.taken(), 5);
  }
  CheckCounts();
  // Codes that go on visiting: the last such player is the candidate (33: nine trials).
  setup(4);
  MjSetWall(MjTiles("1p2p4m3p5p6p7p8p9p1s2s3s4s"));
  MahjongState().com_lvl[0] = 24;
  MahjongState().com_lvl[1] = 33;
  {
    MjScriptedRandom rnd({0}, 1);
    DoraPickIndicator();
    EXPECT_EQ(rnd.taken(), 1 + 9);
  }
  CheckCounts();
}

TEST(MahjongWall, AddDoraUpToSix) {
  MjResetState();
  RandomSeed(5);
  MahjongWallShuffle();
  TMahjongState& s = MahjongState();
  for (int i = 1; i < 12; i++) s.dora[i] = s.dora_ura[i] = -1;
  for (int n = 0; n < 6; n++) {
    MahjongAddDora();
    EXPECT_NE(s.dora[n], -1);
    EXPECT_NE(s.dora_ura[n], -1);
    EXPECT_EQ(s.dora[n + 1], -1);
    EXPECT_EQ(Wall().draw_pos, 2 * (n + 1));
  }
  // The seventh changes nothing.
  MahjongAddDora();
  EXPECT_EQ(s.dora[6], -1);
  EXPECT_EQ(Wall().draw_pos, 12);
  // A list without any -1 is full as well.
  for (int i = 0; i < 12; i++) s.dora[i] = 10;
  MahjongAddDora();
  EXPECT_EQ(Wall().draw_pos, 12);
}

TEST(MahjongWall, SeatWinds) {
  struct Case {
    int players, first_dealer, turns;
    std::vector<int> com;
    int own;
  } cases[] = {
      {4, 0, 0, {0, 1, 2}, 3}, {4, 3, 0, {1, 2, 3}, 0},  {4, 0, 1, {3, 0, 1}, 2},
      {4, 2, 5, {1, 2, 3}, 0}, {4, 0, -1, {1, 2, 3}, 0}, {3, 3, 0, {1, 2, 9}, 0},
      {3, 1, 1, {1, 2, 9}, 0}, {3, 0, 0, {0, 1, 9}, 2},  {2, 0, 0, {0, 9, 9}, 2},
      {2, 0, 1, {2, 9, 9}, 0}, {2, 3, 0, {2, 9, 9}, 0},  {5, 0, 0, {9, 9, 9}, 9},
  };
  for (const Case& c : cases) {
    MjResetState();
    TMahjongState& s = MahjongState();
    s.maj_mode = c.players;
    s.tatioya = c.first_dealer;
    s.ba_mawari = c.turns;
    s.com_kaze[0] = s.com_kaze[1] = s.com_kaze[2] = s.my_kaze = 9;
    MahjongSeatWinds();
    EXPECT_EQ(std::vector<int>(s.com_kaze, s.com_kaze + 3), c.com)
        << c.players << " " << c.first_dealer << " " << c.turns;
    EXPECT_EQ(s.my_kaze, c.own) << c.players << " " << c.first_dealer << " " << c.turns;
  }
}

TEST(MahjongWall, SortKeepsMeldsAndDealSortsTheOwnHand) {
  MjResetState();
  MjSetHand(1, "pon:777z 9m1m5p3s1z2m9p8s1m4m");
  MahjongState().com_pre_te[14 + 13] = 600;
  MahjongState().com_pre_te[14 + 5] = 600;
  MahjongSortHand(1);
  const int32_t* t = MahjongState().com_pre_te + 14;
  std::vector<int32_t> melds(t, t + 3);
  EXPECT_EQ(melds, (std::vector<int32_t>{373, 372, 371}));
  EXPECT_TRUE(std::is_sorted(t + 3, t + 14));
  EXPECT_EQ(t[12], 600);
  EXPECT_EQ(t[13], 600);
  MahjongSortHand(7);  // no such player: nothing happens

  MjResetState();
  RandomSeed(77);
  MahjongWallShuffle();
  MahjongState().my_naki_flag[0] = 4;  // the deal leaves the flags to the script
  MahjongDealOwnHand();
  const int32_t* own = MahjongState().my_pre_te;
  EXPECT_EQ(own[13], 600);
  EXPECT_EQ(Wall().draw_pos, 13);
  EXPECT_EQ(MahjongState().my_naki_flag[0], 4);
  EXPECT_TRUE(std::is_sorted(own + 3, own + 13));
}

}  // namespace
