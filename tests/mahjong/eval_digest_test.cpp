// Pins the results of the full evaluation over many generated hands (open melds, kans, flags,
// dora), so that changes made for speed can be shown not to change a single result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "mj_test_util.h"

namespace {

// Folds one value into the running digest. Each step depends on the digest so far, so the order of
// the values counts as well as the values. Negative values convert to unsigned modulo 2^64 and the
// sums wrap, both well defined. Any change here changes both pinned digests.
uint64_t Mix(uint64_t h, int64_t v) {
  h ^= uint64_t(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

// The result of the last evaluation: total, fu, han, shares, yaku rows and decompositions.
uint64_t MixEvaluation(uint64_t h, int32_t total) {
  // The details are read from the module's work area, not passed in, so this has to run after the
  // evaluation that gave the total and before another one replaces them.
  const TMahjongEval& c = MahjongModule().eval;
  h = Mix(h, total);
  h = Mix(h, c.fu);
  h = Mix(h, c.han);
  h = Mix(h, c.dealer_share);
  h = Mix(h, c.nondealer_share);
  // Unused rows are mixed in too, so a stale entry left behind a shorter yaku list would also
  // change the digest.
  for (const TYakuEntry& row : c.yaku) {
    h = Mix(h, YakuNumberOf(row.name) * 1000 + row.han);
    h = Mix(h, row.name[0] != 0);
  }
  const TMahjongWinWork& w = MahjongModule().win;
  h = Mix(h, w.decomp_count);
  for (int i = 0; i < w.decomp_count; i++) {
    // Reads a decomposition as 24 consecutive 32-bit values. Adding, moving or resizing fields of
    // that struct changes the digest even when the evaluation's results stay the same.
    const int32_t* d = reinterpret_cast<const int32_t*>(&w.decomps[i]);
    for (int j = 0; j < 24; j++) h = Mix(h, d[j]);
  }
  return h;
}

// A complete hand for the own player: a pair and four sets, some of them declared melds.
void RandomHand(std::mt19937& rng) {
  // Works by trial: a set of tiles that would need a fifth copy of a kind is dropped and the whole
  // hand is drawn anew. Failed tries use up random numbers as well, so adding, removing or
  // reordering a draw changes all later hands and with them the digest.
  TMahjongState& s = MahjongState();
  for (;;) {
    int used[40] = {};
    struct Set {
      int kind, type, meld;  // type 0 triplet, 1 run, 2 kan; meld 0 concealed, else the flag
    };
    std::vector<Set> sets;
    // Reserves n tiles of a kind, or reserves nothing and fails. A run that fails halfway leaves
    // its first tiles reserved, which does no harm because the counts start afresh with the next
    // try.
    auto take = [&](int k, int n) {
      if (!KindExists(k) || used[k] + n > 4) return false;
      used[k] += n;
      return true;
    };
    int pair = kMjAllKinds[rng() % 34];
    bool ok = take(pair, 2);
    for (int i = 0; i < 4 && ok; i++) {
      int r = rng() % 10;
      if (r < 4) {
        int k = kMjAllKinds[rng() % 34];
        ok = take(k, 3);
        sets.push_back({k, 0, rng() % 3 == 0 ? kMeldPon : 0});
      } else if (r < 5) {
        int k = kMjAllKinds[rng() % 34];
        ok = take(k, 4);
        sets.push_back({k, 2, rng() % 2 ? kMeldOpenKan : kMeldClosedKan});
      } else {
        int k = kMjAllKinds[rng() % 27];
        // A run needs two higher faces in the same suit, so a start of 8 or 9 moves down by two: 9
        // becomes 7 and gives 7-8-9.
        if (KindFace(k) > 7) k -= 2;
        ok = take(k, 1) && take(k + 1, 1) && take(k + 2, 1);
        sets.push_back({k, 1, rng() % 4 == 0 ? kMeldChi1 : 0});
      }
    }
    if (!ok) continue;
    // Declared melds must fill the slots from the left, ahead of the concealed tiles. The stable
    // sort keeps the drawn order within both groups, so the layout depends on the random numbers
    // alone.
    std::stable_sort(sets.begin(), sets.end(), [](const Set& a, const Set& b) {
      return (a.meld != 0) > (b.meld != 0);
    });
    int copy[40] = {};
    int slot = 0;
    std::vector<int32_t> concealed;
    for (int i = 0; i < 14; i++) s.my_naki_flag[i] = s.my_naki_flag2[i] = 0;
    for (const Set& st : sets) {
      if (st.meld != 0) {
        // A declared kan takes three slots like any other meld, its flag standing for the fourth
        // tile. That keeps the total at 14: four groups of three and the pair.
        for (int j = 0; j < 3; j++) {
          int k = st.type == 1 ? st.kind + j : st.kind;
          s.my_pre_te[slot + j] = k * 10 + copy[k]++;
          s.my_naki_flag[slot + j] = st.meld == kMeldChi1 ? kMeldChi1 + j : st.meld;
        }
        if (st.type == 2) copy[st.kind]++;
        // Marks one of the three slots as the called tile. A concealed kan has none.
        if (st.meld != kMeldClosedKan) s.my_naki_flag2[slot + int(rng() % 3)] = 1;
        slot += 3;
      } else {
        for (int j = 0; j < 3; j++) {
          int k = st.type == 1 ? st.kind + j : st.kind;
          concealed.push_back(k * 10 + copy[k]++);
        }
        if (st.type == 2) concealed.push_back(st.kind * 10 + copy[st.kind]++);
      }
    }
    concealed.push_back(pair * 10 + copy[pair]++);
    concealed.push_back(pair * 10 + copy[pair]++);
    if (slot + int(concealed.size()) != 14) continue;  // a concealed kan takes four slots here
    std::shuffle(concealed.begin(), concealed.end(), rng);
    // The last tile is left out of the sort because slot 13 is the drawn tile. After the shuffle
    // it can be any concealed tile, so the hands are completed on many different waits.
    std::sort(concealed.begin(), concealed.end() - 1);
    for (int32_t t : concealed) s.my_pre_te[slot++] = t;
    return;
  }
}

TEST(MahjongEvalDigest, ResultsOverGeneratedHandsArePinned) {
  MjResetState();
  TMahjongState& s = MahjongState();
  // The standard fixes the number sequence of mt19937 for a given seed, which makes the run
  // repeatable.
  std::mt19937 rng(4711);
  uint64_t h = 0;
  int wins = 0;
  for (int n = 0; n < 30000; n++) {
    RandomHand(rng);
    s.maj_mode = 2 + int(rng() % 3);
    s.my_kaze = int(rng() % 4);
    s.ba_kaze = int(rng() % 2);
    s.my_is_reach = int(rng() % 3);
    s.my_reach_cyokugo = int(rng() % 2);
    s.o_is_tumo = int(rng() % 2);
    s.o_is_tenho = rng() % 50 == 0;
    s.o_is_haitei = rng() % 10 == 0;
    s.o_is_kan_cyokugo = rng() % 10 == 0;
    s.con_en = int(rng() % 2);
    s.cfg_kuitan = int(rng() % 2);
    s.cfg_tumopin = int(rng() % 2);
    s.cfg_uradora = int(rng() % 2);
    s.cfg_kandora = int(rng() % 2);
    s.cfg_akau = int(rng() % 2);
    int nd = int(rng() % 4);
    // All twelve entries are cleared first, so indicators of the previous hand do not count when
    // this one has fewer.
    for (int i = 0; i < 12; i++) s.dora[i] = s.dora_ura[i] = -1;
    for (int i = 0; i < nd; i++) {
      s.dora[i] = kMjAllKinds[rng() % 34] * 10;
      s.dora_ura[i] = kMjAllKinds[rng() % 34] * 10;
    }
    int32_t total = MahjongEvaluatePlayer(kMjOwnPlayer);
    wins += total > 0;
    h = MixEvaluation(h, total);
  }
  // Guards the digest's worth: if most hands failed to win, it would pin little more than zeros.
  EXPECT_GT(wins, 10000);
  EXPECT_EQ(h, 8549438805769932265ull) << "digest " << h << ", wins " << wins;
}


// Any hand of one player: complete standard hands with declared melds, seven pairs, thirteen
// orphans, complete hands with one tile replaced, random tiles, and now and then a slot holding
// a value that is no tile of the game (-1, 600, ids of the kinds 0, 10, 20, 30, 38, 39).
void AnyHand(std::mt19937& rng, const TMahjongHand& h) {
  // Draws a number from 0 to n - 1. As in the function above, the number and order of the draws
  // are part of the pinned result.
  auto r = [&](int n) { return int(rng() % unsigned(n)); };
  // The hand points into the module's state, so tiles, flags and marks of the former hand have to
  // go before new ones are set.
  for (int i = 0; i < 14; i++) {
    h.tiles[i] = kMjEmptySlot;
    h.meld_flags[i] = h.called_from[i] = 0;
  }
  int used[40] = {};
  auto fits = [&](int k, int n) { return KindExists(k) && used[k] + n <= 4; };
  auto copy = [&](int k) { return k * 10 + used[k]++; };
  int mode = r(10);
  // Turns ten equal chances into weights: 0-3 complete hand, 4 seven pairs, 5 thirteen orphans,
  // 6-7 complete hand with a tile replaced, 8-9 random tiles. A draw of 7, for instance, gives
  // mode 3.
  mode = mode < 4 ? 0 : mode < 5 ? 1 : mode < 6 ? 2 : mode < 8 ? 3 : 4;
  int slot = 0;
  std::vector<int32_t> conc;
  if (mode == 0 || mode == 3) {
    int melds = r(5);
    // The counter moves only at the end of a successful round. A set that does not fit is drawn
    // again, while the sets already placed stay.
    for (int set = 0; set < 4;) {
      int t = r(10);
      bool meld = set < melds && r(2);
      if (t < 5) {
        int k = kMjAllKinds[r(34)];
        bool kan = t == 4;
        if (!fits(k, kan ? 4 : 3)) continue;
        if (kan) {
          int32_t flag = r(2) ? kMeldOpenKan : kMeldClosedKan;
          for (int j = 0; j < 3; j++) {
            h.tiles[slot] = copy(k);
            h.meld_flags[slot++] = flag;
          }
          used[k]++;
          if (flag == kMeldOpenKan) h.called_from[slot - 3 + r(3)] = 1;
        } else if (meld) {
          for (int j = 0; j < 3; j++) {
            h.tiles[slot] = copy(k);
            h.meld_flags[slot++] = kMeldPon;
          }
          h.called_from[slot - 3 + r(3)] = 1;
        } else {
          for (int j = 0; j < 3; j++) conc.push_back(copy(k));
        }
      } else {
        int k = kMjAllKinds[r(27)];
        if (KindFace(k) > 7) k -= 2;
        if (!fits(k, 1) || !fits(k + 1, 1) || !fits(k + 2, 1)) continue;
        for (int j = 0; j < 3; j++) {
          if (meld) {
            h.tiles[slot] = copy(k + j);
            h.meld_flags[slot++] = kMeldChi1 + j;
          } else {
            conc.push_back(copy(k + j));
          }
        }
        if (meld) h.called_from[slot - 3 + r(3)] = 1;
      }
      set++;
    }
    int pair;
    do pair = kMjAllKinds[r(34)];
    while (!fits(pair, 2));
    conc.push_back(copy(pair));
    conc.push_back(copy(pair));
  } else if (mode == 1) {
    for (int i = 0; i < 7; i++) {
      int k;
      do k = kMjAllKinds[r(34)];
      while (!fits(k, 2) || (r(3) != 0 && used[k] != 0));
      conc.push_back(copy(k));
      conc.push_back(copy(k));
    }
  } else if (mode == 2) {
    for (int k : kMjTerminalHonourKinds) conc.push_back(copy(k));
    conc.push_back(copy(kMjTerminalHonourKinds[r(13)]));
  } else {
    for (int i = 0; i < 14; i++) {
      int k;
      do k = kMjAllKinds[r(34)];
      while (!fits(k, 1));
      conc.push_back(copy(k));
    }
  }
  if (mode == 3) {
    int k;
    do k = kMjAllKinds[r(34)];
    while (!fits(k, 1));
    // The replacement may be of the same kind as the tile it replaces or fit elsewhere, so some of
    // these hands are still complete.
    conc[size_t(r(int(conc.size())))] = copy(k);
  }
  static const int32_t kOdd[] = {-1, kMjEmptySlot, 5, 105, 205, 305, 385, 395};
  if (mode >= 3 && r(5) == 0) conc[size_t(r(int(conc.size())))] = kOdd[r(8)];
  // The shuffle is written out with r(), so the order depends only on the generator and not on how
  // a library shuffles.
  for (size_t i = conc.size(); i > 1; i--) std::swap(conc[i - 1], conc[size_t(r(int(i)))]);
  int first = slot;
  for (size_t i = 0; i < conc.size() && slot < 14; i++) h.tiles[slot++] = conc[i];
  // Half of the hands keep their concealed tiles unsorted, so the results are also pinned for
  // hands in no order. Slot 13 stays out of the sort as the drawn tile.
  if (r(2) && first < 13) std::sort(h.tiles + first, h.tiles + 13);
}

// The same for every player and every kind of hand, with the win shape and the waits of the
// hand: the numbers were taken from the evaluation as it was before it was made faster.
TEST(MahjongEvalDigest, ShapesWaitsAndEveryFormArePinned) {
  MjResetState();
  TMahjongState& s = MahjongState();
  std::mt19937 rng(2718);
  auto r = [&](int n) { return int(rng() % unsigned(n)); };
  uint64_t h = 0;
  int wins = 0, ready = 0;
  for (int n = 0; n < 40000; n++) {
    int player = r(4);
    TMahjongHand hand = MahjongHandOf(player);
    AnyHand(rng, hand);
    s.maj_mode = 2 + r(3);
    s.my_kaze = r(4);
    for (int i = 0; i < 3; i++) {
      s.com_kaze[i] = r(4);
      s.com_is_reach[i] = r(3);
      s.com_reach_cyokugo[i] = r(2);
    }
    s.ba_kaze = r(2);
    s.my_is_reach = r(3);
    s.my_reach_cyokugo = r(2);
    s.o_is_tumo = r(2);
    s.o_is_tenho = r(30) == 0;
    s.o_is_haitei = r(10) == 0;
    s.o_is_kan_cyokugo = r(10) == 0;
    s.con_en = r(2);
    s.cfg_kuitan = r(2);
    s.cfg_tumopin = r(2);
    s.cfg_uradora = r(2);
    s.cfg_kandora = r(2);
    s.cfg_akau = r(2);
    int nd = r(5);
    for (int i = 0; i < 12; i++) s.dora[i] = s.dora_ura[i] = -1;
    for (int i = 0; i < nd; i++) {
      s.dora[i] = kMjAllKinds[r(34)] * 10 + r(4);
      s.dora_ura[i] = kMjAllKinds[r(34)] * 10 + r(4);
    }
    // One hand in five gets a red five in any slot, even inside a meld, where it can break the
    // set.
    if (r(5) == 0) hand.tiles[r(14)] = kRedFiveA + r(2);
    int32_t total = MahjongEvaluatePlayer(player);
    wins += total > 0;
    h = MixEvaluation(h, total);
    // Also takes in the form of the entry just behind the counted ones, so the array needs room
    // for one more than the count, and what the evaluation leaves there is part of the digest.
    h = Mix(h, MahjongModule().win.decomps[MahjongModule().win.decomp_count].form);
    // Only the three hand pointers are set and the rest is zero, so shape and waits are asked for
    // without winds, riichi or dora.
    TMahjongEval ctx{};
    ctx.tiles = hand.tiles;
    ctx.meld_flags = hand.meld_flags;
    ctx.called_from = hand.called_from;
    h = Mix(h, MahjongWinShape(&ctx));
    int waits = MahjongFindWaits(&ctx);
    ready += waits > 0;
    h = Mix(h, waits);
    // Only the first entries of the wait list, as many as the call returned, belong to this hand.
    for (int i = 0; i < waits; i++) h = Mix(h, MahjongWaitList()[i]);
  }
  EXPECT_GT(wins, 10000);
  EXPECT_GT(ready, 5000);
  EXPECT_EQ(h, 11418899367705773293ull) << "digest " << h << ", wins " << wins << ", ready " << ready;
}

}  // namespace
