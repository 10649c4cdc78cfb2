// Win test and full evaluation (decompositions, fu, yaku, score) of random complete hands,
// reported as hands per second; the target-hand seeding and a computer player's turn, reported
// per second.
//
// Reference figure: there is no well-known library for riichi-mahjong scoring packaged for
// Debian (the scoring libraries that exist are Python packages outside the distribution, with
// rules that differ from ours), so the full evaluation is reported beside the win test alone
// (BM_WinShape) in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "mahjong/mahjong.h"

namespace {

struct Hand {
  int32_t tiles[14];
};

// A random complete concealed hand: a pair and four sets, at most four tiles of a kind, the
// concealed tiles shuffled and the winning tile in slot 13.
Hand RandomCompleteHand(std::mt19937& rng) {
  for (;;) {
    int used[40] = {};
    std::vector<int> kinds;
    auto take = [&](int k, int n) {
      if (!KindExists(k) || used[k] + n > 4) return false;
      used[k] += n;
      for (int i = 0; i < n; i++) kinds.push_back(k);
      return true;
    };
    bool ok = take(kMjAllKinds[rng() % 34], 2);
    for (int s = 0; s < 4 && ok; s++) {
      if (rng() % 3 == 0) {
        ok = take(kMjAllKinds[rng() % 34], 3);
      } else {
        int start = kMjAllKinds[rng() % 27];  // a suited kind
        if (KindFace(start) > 7) start -= 2;
        ok = take(start, 1) && take(start + 1, 1) && take(start + 2, 1);
      }
    }
    if (!ok) continue;
    std::shuffle(kinds.begin(), kinds.end(), rng);
    Hand h;
    int copy[40] = {};
    for (int i = 0; i < 14; i++) h.tiles[i] = kinds[i] * 10 + copy[kinds[i]]++;
    std::sort(h.tiles, h.tiles + 13);
    return h;
  }
}

std::vector<Hand> Hands() {
  std::mt19937 rng(12345);
  std::vector<Hand> hands(4096);
  for (Hand& h : hands) h = RandomCompleteHand(rng);
  return hands;
}

void Prepare() {
  MahjongReset();
  TMahjongState& s = MahjongState();
  s.maj_mode = 4;
  s.my_kaze = 1;
  s.my_is_reach = 1;
  s.dora[0] = 40;  // indicator 4m
  s.dora[1] = -1;
  s.dora_ura[0] = 330;
  s.dora_ura[1] = -1;
}

void BM_WinShape(benchmark::State& state) {
  std::vector<Hand> hands = Hands();
  Prepare();
  TMahjongEval ctx{};
  int32_t meld[14] = {};
  ctx.meld_flags = meld;
  size_t i = 0;
  for (auto _ : state) {
    ctx.tiles = hands[i++ % hands.size()].tiles;
    benchmark::DoNotOptimize(MahjongWinShape(&ctx));
  }
  state.counters["hands/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WinShape);

void BM_EvaluateAndScore(benchmark::State& state) {
  std::vector<Hand> hands = Hands();
  Prepare();
  TMahjongState& s = MahjongState();
  size_t i = 0;
  int64_t wins = 0;
  for (auto _ : state) {
    const Hand& h = hands[i++ % hands.size()];
    std::memcpy(s.my_pre_te, h.tiles, sizeof(h.tiles));
    s.o_is_tumo = int32_t(i & 1);
    int32_t total = MahjongEvaluatePlayer(kMjOwnPlayer);
    wins += total > 0;
    benchmark::DoNotOptimize(total);
  }
  state.counters["hands/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["scored"] = double(wins) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_EvaluateAndScore);

void BM_Waits(benchmark::State& state) {
  std::vector<Hand> hands = Hands();
  Prepare();
  TMahjongEval ctx{};
  int32_t meld[14] = {};
  ctx.meld_flags = meld;
  size_t i = 0;
  for (auto _ : state) {
    Hand h = hands[i++ % hands.size()];
    h.tiles[13] = kMjEmptySlot;
    ctx.tiles = h.tiles;
    benchmark::DoNotOptimize(MahjongFindWaits(&ctx));
  }
  state.counters["hands/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Waits);

// Seeding of three computer players' targets on a fresh wall (the shuffle is timed too; see
// BM_WallShuffle for its share).
void PrepareSeeding() {
  MahjongReset();
  TMahjongState& s = MahjongState();
  s.maj_mode = 4;
  for (int p = 0; p < 3; p++) {
    s.com_lvl[p] = 20 + 29 * p;
    s.com_tuyosa[p] = p;
  }
}

void BM_WallShuffle(benchmark::State& state) {
  PrepareSeeding();
  for (auto _ : state) benchmark::DoNotOptimize(MahjongWallShuffle());
  state.counters["shuffles/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WallShuffle);

void BM_SeedComHands(benchmark::State& state) {
  PrepareSeeding();
  int code = 1;
  for (auto _ : state) {
    TMahjongState& s = MahjongState();
    for (int p = 0; p < 3; p++) s.com_lvl[p] = 1 + (code + 37 * p) % 106;
    code++;
    MahjongWallShuffle();
    benchmark::DoNotOptimize(SeedComHands());
  }
  state.counters["seedings/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SeedComHands);

// One computer player's turn: its draw, the shown discard slot and the discard; the tile goes
// back to the wall afterwards so that the wall never runs out. Argument 0: a player following
// its plan; 1: a ready player, whose draw tries candidates with the evaluation.
void BM_ComTurn(benchmark::State& state) {
  PrepareSeeding();
  TMahjongState& s = MahjongState();
  MahjongWallShuffle();
  SeedComHands();
  for (int i = 0; i < 120; i++) s.com_sute[i] = -1;
  bool ready = state.range(0) != 0;
  if (ready) {
    MahjongComRebuildHand(0);
    s.com_end2[13] = kMjEmptySlot;
    s.com_is_tenpai[0] = 1;
    s.com_luck[0] = 100;
    s.o_is_tumo = 1;
  }
  for (auto _ : state) {
    int32_t t = MahjongComTumo(0);
    benchmark::DoNotOptimize(MahjongComDiscardSlot(0));
    WallReturnTile(t);
  }
  state.counters["turns/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComTurn)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
