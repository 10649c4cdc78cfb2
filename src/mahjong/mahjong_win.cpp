// Win test, waits and decompositions.
#include <cstring>

#include "mahjong/mahjong.h"

namespace {

TMahjongWinWork& Work() { return MahjongModule().win; }

void BuildPairs(const int32_t counts[40], int32_t pairs[8]) {
  int n = 0;
  for (int k = 1; k < kMjKinds && n < 7; k++) {
    pairs[n] = k;  // kept only when the kind is held twice
    n += counts[k] >= 2;
  }
  for (int i = n; i < 8; i++) pairs[i] = 0;
}

int PairCount(const int32_t pairs[8]) {
  int n = 0;
  while (n < 8 && pairs[n] != 0) n++;
  return n;
}

bool IsThirteenOrphans(const int32_t counts[40]) {
  int sum = 0;
  for (int k : kMjTerminalHonourKinds) {
    if (counts[k] < 1) return false;
    sum += counts[k];
  }
  return sum == 14;
}

// Sink for the sets a walk finds into a decomposition (at most four).
struct TSetSink {
  TDecomposition* d;
  int n;
  bool Add(int32_t kind, int32_t type, int32_t open, int32_t fu) {
    if (n >= 4) return false;
    d->set_kind[n] = kind;
    d->set_type[n] = type;
    d->set_open[n] = open;
    d->set_fu[n] = fu;
    n++;
    return true;
  }
};
// Sink of a walk that only asks whether the hand splits; it remembers the first four sets.
struct TRecordSink {
  int n = 0;
  int32_t kind[4], type[4], fu[4];
  bool Add(int32_t k, int32_t t, int32_t, int32_t f) {
    if (n < 4) {
      kind[n] = k;
      type[n] = t;
      fu[n] = f;
    }
    n++;
    return true;
  }
};

template <class Sink>
bool TakeRun(int32_t c[40], int k, Sink& sink) {
  if (!KindIsSuited(k) || KindFace(k) > 7) return false;
  if (--c[k] < 0 || --c[k + 1] < 0 || --c[k + 2] < 0) return false;
  return sink.Add(k, kSetRun, 0, 0);
}

// The standard walk over the concealed counts (pair already taken off): the greedy split of
// each suited kind into runs and a triplet, then honour triplets.
template <class Sink>
bool StandardWalk(int32_t c[40], Sink& sink) {
  for (int k = 1; k <= 29; k++) {
    int32_t n = c[k];
    if (n == 0) continue;
    if (n == 3) {
      c[k] = 0;
      if (!sink.Add(k, kSetTriplet, 0, 2 * KindTripletFu(k))) return false;
    } else if (n == 1) {
      if (!TakeRun(c, k, sink)) return false;
    } else if (n == 2) {
      if (!TakeRun(c, k, sink) || !TakeRun(c, k, sink)) return false;
    } else if (n == 4) {
      c[k] = 1;
      if (!sink.Add(k, kSetTriplet, 0, 2 * KindTripletFu(k))) return false;
      if (!TakeRun(c, k, sink)) return false;
    } else {
      return false;
    }
  }
  for (int k = 31; k <= 37; k++) {
    if (c[k] == 3) {
      if (!sink.Add(k, kSetTriplet, 0, 2 * 4)) return false;
    } else if (c[k] != 0) {
      return false;
    }
  }
  return true;
}

// Tiles per suit and of the honours, for a quick test of a pair candidate: the walk's sets never
// leave a suit, so it can only succeed when, with the pair taken off, every suit and the honours
// hold a multiple of three tiles. Only hands without tiles of non-kinds are tested this way.
struct TSuitTotals {
  bool usable;
  int32_t n[4];
};

TSuitTotals SuitTotals(const int32_t c[40]) {
  TSuitTotals t;
  t.usable = (c[0] | c[10] | c[20] | c[30] | c[38] | c[39]) == 0;
  for (int s = 0; s < 4; s++) {
    int32_t n = 0;
    for (int f = 1; f <= 9; f++) n += c[10 * s + f];
    t.n[s] = n;
  }
  return t;
}

bool PairMaySplit(const TSuitTotals& t, int pair_kind) {
  if (!t.usable) return true;
  for (int s = 0; s < 4; s++)
    if ((t.n[s] - (pair_kind / 10 == s ? 2 : 0)) % 3 != 0) return false;
  return true;
}

// Whether some pair candidate splits; the first split found goes to the work tables.
bool IsStandard(TMahjongWinWork& w) {
  TSuitTotals totals = SuitTotals(w.counts);
  std::memcpy(w.suit_totals, totals.n, sizeof(totals.n));
  w.totals_usable = totals.usable ? 1 : -1;
  for (int i = 0; i < 8 && w.pairs[i] != 0; i++) {
    if (!PairMaySplit(totals, w.pairs[i])) continue;
    int32_t c[40];
    std::memcpy(c, w.counts, sizeof(c));
    c[w.pairs[i]] -= 2;
    TRecordSink rec;
    if (!StandardWalk(c, rec)) continue;
    if (rec.n <= 4) {
      w.split_pair = i;
      w.split_sets = rec.n;
      std::memcpy(w.split_kind, rec.kind, sizeof(rec.kind));
      std::memcpy(w.split_type, rec.type, sizeof(rec.type));
      std::memcpy(w.split_fu, rec.fu, sizeof(rec.fu));
    }
    return true;
  }
  return false;
}

}  // namespace

void MahjongCountHand(const int32_t* tiles, const int32_t* meld_flags, int32_t counts[40]) {
  if (counts == Work().counts) Work().split_pair = -1;
  std::memset(counts, 0, sizeof(int32_t) * kMjKinds);
  for (int i = 0; i < kMjHandSlots; i++) {
    if (meld_flags[i] != kMeldConcealed) continue;
    int32_t t = tiles[i];
    if (t < 0 || t >= 400) break;
    counts[TileKind(t)]++;
  }
}

int MahjongWinShape(TMahjongEval* ctx) {
  TMahjongWinWork& w = Work();
  if (ctx) {
    MahjongCountHand(ctx->tiles, ctx->meld_flags, w.counts);
    BuildPairs(w.counts, w.pairs);
  }
  if (!ctx) w.split_pair = -1;  // the tables may no longer be a hand's
  if (IsThirteenOrphans(w.counts)) return 3;
  if (PairCount(w.pairs) == 7) return 2;
  if (IsStandard(w)) {
    if (!ctx) w.split_pair = -1;
    return 1;
  }
  return 0;
}

int MahjongFindWaits(TMahjongEval* ctx) {
  TMahjongWinWork& w = Work();
  int32_t saved = ctx->tiles[kMjDrawnSlot];
  ctx->tiles[kMjDrawnSlot] = kMjEmptySlot;
  w.waits[0] = kMjListEnd;
  MahjongCountHand(ctx->tiles, ctx->meld_flags, w.counts);
  int n = 0;
  for (int k : kMjAllKinds) {
    if (w.counts[k] >= 4) continue;
    w.counts[k]++;
    BuildPairs(w.counts, w.pairs);
    if (MahjongWinShape(nullptr) != 0 && n < 13) w.waits[n++] = k;
    w.counts[k]--;
  }
  w.waits[n] = kMjListEnd;
  ctx->tiles[kMjDrawnSlot] = saved;
  ctx->waits = w.waits;
  return n;
}

const int32_t* MahjongWaitList() { return Work().waits; }

void MahjongDecompose(TMahjongEval* ctx) {
  TMahjongWinWork& w = Work();
  TDecomposition scratch;
  int found = 0;
  int known = w.split_pair;  // candidates before it are known to fail
  TSuitTotals totals;
  if (known >= 0) {
    totals.usable = w.totals_usable > 0;
    std::memcpy(totals.n, w.suit_totals, sizeof(totals.n));
  } else {
    totals = SuitTotals(w.counts);
  }
  for (int i = known < 0 ? 0 : known; i < 8 && w.pairs[i] != 0; i++) {
    int pk = w.pairs[i];
    if (!PairMaySplit(totals, pk)) continue;
    TDecomposition& d = found < kMjMaxStandardDecomps ? w.decomps[found] : scratch;
    std::memset(&d, 0, sizeof(d));
    d.form = 0;
    d.pair_kind = pk;
    int32_t c[40];
    std::memcpy(c, w.counts, sizeof(c));
    c[pk] -= 2;
    TSetSink sink{&d, 0};
    bool ok = true;
    int open_no = 0;
    for (int g = 0; g <= 12 && ok; g += 3) {
      int k = TileKind(ctx->tiles[g]);
      switch (ctx->meld_flags[g]) {
        case kMeldChi1:
          ok = sink.Add(k, kSetRun, ++open_no, 0);
          break;
        case kMeldPon:
          ok = sink.Add(k, kSetTriplet, ++open_no, KindTripletFu(k));
          break;
        case kMeldOpenKan:
          ok = sink.Add(k, kSetTriplet, ++open_no, 4 * KindTripletFu(k));
          break;
        case kMeldClosedKan:
          ok = sink.Add(k, kSetTriplet, kOpenClosedKan, 8 * KindTripletFu(k));
          break;
        default:
          break;
      }
    }
    if (!ok) continue;
    if (i == known) {
      for (int j = 0; j < w.split_sets && ok; j++)
        ok = sink.Add(w.split_kind[j], w.split_type[j], 0, w.split_fu[j]);
      if (!ok) continue;
    } else if (!StandardWalk(c, sink)) {
      continue;
    }
    found++;
  }
  int n = found < kMjMaxStandardDecomps ? found : kMjMaxStandardDecomps;
  if (found == 0 && IsThirteenOrphans(w.counts)) {
    std::memset(&w.decomps[n], 0, sizeof(TDecomposition));
    w.decomps[n++].form = 2;
  }
  if (found < kMjMaxStandardDecomps && PairCount(w.pairs) == 7) {
    std::memset(&w.decomps[n], 0, sizeof(TDecomposition));
    w.decomps[n++].form = 1;
  }
  if (n < 4) w.decomps[n].form = -1;
  w.decomp_count = n;
}
