// Pins the results of the full evaluation over many generated hands (open melds, kans, flags,
// dora), so that changes made for speed can be shown not to change a single result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "mj_test_util.h"

namespace {

uint64_t Mix(uint64_t h, int64_t v) {
  h ^= uint64_t(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

// A complete hand for the own player: a pair and four sets, some of them declared melds.
void RandomHand(std::mt19937& rng) {
  TMahjongState& s = MahjongState();
  for (;;) {
    int used[40] = {};
    struct Set {
      int kind, type, meld;  // type 0 triplet, 1 run, 2 kan; meld 0 concealed, else the flag
    };
    std::vector<Set> sets;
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
        if (KindFace(k) > 7) k -= 2;
        ok = take(k, 1) && take(k + 1, 1) && take(k + 2, 1);
        sets.push_back({k, 1, rng() % 4 == 0 ? kMeldChi1 : 0});
      }
    }
    if (!ok) continue;
    std::stable_sort(sets.begin(), sets.end(), [](const Set& a, const Set& b) {
      return (a.meld != 0) > (b.meld != 0);
    });
    int copy[40] = {};
    int slot = 0;
    std::vector<int32_t> concealed;
    for (int i = 0; i < 14; i++) s.my_naki_flag[i] = s.my_naki_flag2[i] = 0;
    for (const Set& st : sets) {
      if (st.meld != 0) {
        for (int j = 0; j < 3; j++) {
          int k = st.type == 1 ? st.kind + j : st.kind;
          s.my_pre_te[slot + j] = k * 10 + copy[k]++;
          s.my_naki_flag[slot + j] = st.meld == kMeldChi1 ? kMeldChi1 + j : st.meld;
        }
        if (st.type == 2) copy[st.kind]++;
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
    std::sort(concealed.begin(), concealed.end() - 1);
    for (int32_t t : concealed) s.my_pre_te[slot++] = t;
    return;
  }
}

TEST(MahjongEvalDigest, ResultsOverGeneratedHandsArePinned) {
  MjResetState();
  TMahjongState& s = MahjongState();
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
    for (int i = 0; i < 12; i++) s.dora[i] = s.dora_ura[i] = -1;
    for (int i = 0; i < nd; i++) {
      s.dora[i] = kMjAllKinds[rng() % 34] * 10;
      s.dora_ura[i] = kMjAllKinds[rng() % 34] * 10;
    }
    int32_t total = MahjongEvaluatePlayer(kMjOwnPlayer);
    wins += total > 0;
    const TMahjongEval& c = MahjongModule().eval;
    h = Mix(h, total);
    h = Mix(h, c.fu);
    h = Mix(h, c.han);
    h = Mix(h, c.dealer_share);
    h = Mix(h, c.nondealer_share);
    for (const TYakuEntry& row : c.yaku) {
      h = Mix(h, YakuNumberOf(row.name) * 1000 + row.han);
      h = Mix(h, row.name[0] != 0);
    }
    const TMahjongWinWork& w = MahjongModule().win;
    h = Mix(h, w.decomp_count);
    for (int i = 0; i < w.decomp_count; i++) {
      const int32_t* d = reinterpret_cast<const int32_t*>(&w.decomps[i]);
      for (int j = 0; j < 24; j++) h = Mix(h, d[j]);
    }
  }
  EXPECT_GT(wins, 10000);
  EXPECT_EQ(h, 8549438805769932265ull) << "digest " << h << ", wins " << wins;
}

}  // namespace
