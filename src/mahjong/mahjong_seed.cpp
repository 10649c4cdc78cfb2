// The seeding work record, tile classes, the pair, triplet and run primitives and the seeding
// driver.
#include "mahjong/mahjong_seed.h"

#include <algorithm>

#include "mahjong/mahjong.h"
#include "mahjong/mahjong_patterns.h"
#include "platform/random.h"

namespace {

int DefaultDifficulty() { return 1; }

TMahjongHooks g_hooks = {DefaultDifficulty};

// Class bits per kind. Pairs: 0 any, 1 simple, 2 characters, 3 circles, 4 bamboo, 5 honour,
// 6 terminal or honour, 7 dragon.
constexpr uint16_t kPairBits[40] = {
    0,    0x45, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x45,  // characters
    0,    0x49, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x49,  // circles
    0,    0x51, 0x13, 0x13, 0x13, 0x13, 0x13, 0x13, 0x13, 0x51,  // bamboo
    0,    0x61, 0x61, 0x61, 0x61, 0xE1, 0xE1, 0xE1, 0,    0,     // winds, dragons
};
// Triplets: 0 any, 1 simple, 2 characters, 3 circles, 4 bamboo, 5 honour, 6 dragon,
// 8 terminal or honour.
constexpr uint16_t kTripletBits[40] = {
    0,     0x105, 0x07,  0x07,  0x07,  0x07,  0x07,  0x07, 0x07, 0x105,
    0,     0x109, 0x0B,  0x0B,  0x0B,  0x0B,  0x0B,  0x0B, 0x0B, 0x109,
    0,     0x111, 0x13,  0x13,  0x13,  0x13,  0x13,  0x13, 0x13, 0x111,
    0,     0x121, 0x121, 0x121, 0x121, 0x161, 0x161, 0x161, 0,   0,
};
// Runs by their lowest kind: 0 any, 1 simple (2-3-4 to 6-7-8), 2 characters, 3 circles,
// 4 bamboo, 6 terminal run (1-2-3 and 7-8-9).
constexpr uint16_t kRunBits[30] = {
    0, 0x45, 0x07, 0x07, 0x07, 0x07, 0x07, 0x45, 0, 0,
    0, 0x49, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x49, 0, 0,
    0, 0x51, 0x13, 0x13, 0x13, 0x13, 0x13, 0x51, 0, 0,
};
constexpr int kRunStarts[21] = {1,  2,  3,  4,  5,  6,  7,  11, 12, 13, 14,
                                15, 16, 17, 21, 22, 23, 24, 25, 26, 27};
// Attempts after which the triplet and run primitives widen their class to any.
constexpr int kWidenAttempt = 100;

bool Bit(const uint16_t* table, int n, int index, int cls) {
  return index >= 0 && index < n && cls >= 0 && cls < 16 && (table[index] >> cls & 1) != 0;
}

bool ThreePlayers() { return SeedPlayers() == 3; }
// North is left out of the primitives' pairs and triplets with three players.
bool NorthBarred(int k) { return k == kKindNorth && ThreePlayers(); }
int Left(int k) { return KindInTable(k) ? SeedWork().remaining[k] : 0; }
int WithoutCharacters(int cls) { return ThreePlayers() && cls == kPairCharacters ? 0 : cls; }

// The last resort of a primitive after kSeedAttemptBound attempts: the first kind in kind order
// that takes `n` tiles (no random number).
int FirstKindWith(int n) {
  for (int k : kMjAllKinds)
    if (!NorthBarred(k) && Left(k) >= n) return k;
  return -1;
}

// Whether the run starting at kind s still has a tile of each of its kinds.
bool RunLeft(int s) { return Left(s) >= 1 && Left(s + 1) >= 1 && Left(s + 2) >= 1; }

int FirstRunStart() {
  for (int s : kRunStarts)
    if (RunLeft(s)) return s;
  return -1;
}

}  // namespace

TMahjongHooks& MahjongHooks() { return g_hooks; }

bool SeedPairInClass(int kind, int cls) { return Bit(kPairBits, 40, kind, cls); }
bool SeedTripletInClass(int kind, int cls) { return Bit(kTripletBits, 40, kind, cls); }
bool SeedRunInClass(int low, int cls) { return Bit(kRunBits, 30, low, cls); }

TSeedWork& SeedWork() { return MahjongModule().seed; }
bool SeedIsFavoured() { return MahjongModule().seed_favoured != 0; }
int SeedPlayers() { return MahjongState().maj_mode; }

void SeedReset() {
  TSeedWork& w = SeedWork();
  for (int i = 0; i < kMjHandSlots; i++) {
    w.kinds[i] = -1;
    w.meld_flags[i] = 0;
  }
  for (int k = 0; k < kMjKinds; k++) w.remaining[k] = WallTilesPerKind(SeedPlayers(), k);
  w.riichi = 0;
  w.calls = 0;
}

int SeedRandom(int n) { return RandomNext() % n; }
bool SeedChance(int num, int den) { return SeedRandom(den) < num; }

int SeedFreeEntries() {
  const TSeedWork& w = SeedWork();
  int n = 0;
  for (int32_t k : w.kinds) n += k == -1;
  return n;
}

int SeedPut(int kind, int32_t meld_flag) {
  TSeedWork& w = SeedWork();
  for (int i = 0; i < kMjHandSlots; i++) {
    if (w.kinds[i] != -1) continue;
    w.kinds[i] = kind;
    w.meld_flags[i] = meld_flag;
    if (KindInTable(kind)) w.remaining[kind]--;
    return i;
  }
  return -1;
}

void SeedPutPair(int kind) {
  SeedPut(kind, 0);
  SeedPut(kind, 0);
}

int SeedPutTriplet(int kind) {
  int i = SeedPut(kind, kMeldPon);
  SeedPut(kind, kMeldPon);
  SeedPut(kind, kMeldPon);
  return i;
}

int SeedPutRun(int low) {
  int i = SeedPut(low, 1);
  SeedPut(low + 1, 2);
  SeedPut(low + 2, 3);
  return i;
}

void SeedAddPair(int pair_class) {
  if (SeedFreeEntries() < 2) return;
  int cls = WithoutCharacters(pair_class);
  for (int attempt = 0; attempt < kSeedAttemptBound; attempt++) {
    int k = SeedRandom(40);
    if (!SeedPairInClass(k, 0) || NorthBarred(k) || !SeedPairInClass(k, cls) || Left(k) < 2)
      continue;
    SeedPutPair(k);
    return;
  }
  int k = FirstKindWith(2);
  if (k >= 0) SeedPutPair(k);
}

int SeedAddTriplet(int triplet_class) {
  if (SeedFreeEntries() < 3) return -1;
  int cls = WithoutCharacters(triplet_class);
  for (int attempt = 1; attempt <= kSeedAttemptBound; attempt++) {
    if (attempt >= kWidenAttempt) cls = 0;
    int k = SeedRandom(40);
    if (!SeedTripletInClass(k, 0) || NorthBarred(k) || !SeedTripletInClass(k, cls) ||
        Left(k) < 3)
      continue;
    return SeedPutTriplet(k);
  }
  int k = FirstKindWith(3);
  return k >= 0 ? SeedPutTriplet(k) : -1;
}

int SeedAddRun(int run_class) {
  if (SeedFreeEntries() < 3) return -1;
  int cls = WithoutCharacters(run_class);
  for (int attempt = 1; attempt <= kSeedAttemptBound; attempt++) {
    if (attempt >= kWidenAttempt) cls = 0;
    int s = kRunStarts[SeedRandom(21)];
    if (!SeedRunInClass(s, cls) || !RunLeft(s)) continue;
    return SeedPutRun(s);
  }
  int s = FirstRunStart();
  return s >= 0 ? SeedPutRun(s) : -1;
}

void SeedSortByWeight(int32_t* weights, int32_t* players, int n) {
  // Insertion sort: stable, highest weight first.
  for (int i = 1; i < n; i++) {
    int32_t w = weights[i], p = players[i];
    int j = i;
    for (; j > 0 && weights[j - 1] < w; j--) {
      weights[j] = weights[j - 1];
      players[j] = players[j - 1];
    }
    weights[j] = w;
    players[j] = p;
  }
}

int32_t SeedComHands() {
  TMahjongState& s = MahjongState();
  int n = s.maj_mode - 1;
  if (n < 1 || n > kMjComPlayers) return 0;
  int32_t order[kMjComPlayers], weight[kMjComPlayers];
  for (int i = 0; i < n; i++) {
    order[i] = i;
    // A strength below 0 would give a modulus of 0 or less: such a player weighs 0.
    int64_t range = 4 * int64_t(s.com_tuyosa[i]) + 4;
    range = std::clamp<int64_t>(range, 1, INT32_MAX);
    weight[i] = int32_t(RandomNext() % range);
  }
  if (n > 1) SeedSortByWeight(weight, order, n);
  s.com_yuusen = order[0];
  static const int kDifficultyBase[5] = {0, 1, 2, 3, 5};
  for (int pos = 0; pos < n; pos++) {
    int p = order[pos];
    SeedReset();
    MahjongModule().seed_favoured = pos == 0;
    int32_t progress;
    if (s.in_suv)
      progress = SeedChance(2, 3) ? 4 + SeedRandom(3) : 5 + SeedRandom(3);
    else if (s.maj_mode == 2)
      progress = 4 + SeedRandom(3);
    else
      progress = kDifficultyBase[std::clamp(MahjongHooks().difficulty(), 0, 4)] + 4 + SeedRandom(3);
    if (s.com_lvl[p] == 59) progress = 12;
    s.com_te_susunda[p] = progress;
    SeedRunPattern(s.com_lvl[p]);
    const TSeedWork& w = SeedWork();
    if (pos == 0)
      for (int32_t k : w.kinds)
        if (k != -1) WallReserveKind(k);
    for (int i = 0; i < kMjHandSlots; i++) {
      s.com_end[14 * p + i] = w.kinds[i];
      s.com_endnaki[14 * p + i] = w.meld_flags[i];
    }
    s.com_do_reach[p] = w.riichi;
    s.com_do_naki[p] = w.calls;
    s.com_is_tenpai[p] = 0;
  }
  MahjongModule().seed_favoured = 0;
  return 0;
}
