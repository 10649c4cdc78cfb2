// Draws, discards, calls and the hand rebuilds of the computer players.
#include "mahjong/mahjong_ai.h"

#include <algorithm>
#include <cstring>

#include "mahjong/mahjong.h"
#include "platform/random.h"

namespace {

int R(int n) { return RandomNext() % n; }

// The rows of computer player n.
struct TComRows {
  int32_t* te;        // visible hand, tiles
  int32_t* nf;        // meld flags
  int32_t* nf2;       // called-from flags
  int32_t* end;       // target kinds
  int32_t* endnaki;   // target meld flags
  int32_t* end2;      // restore point, tiles
  int32_t* endnaki2;  // restore point, meld flags
  int32_t* sute;      // discards
};

// The pointers lead straight into the bridged state, so a write through a row changes the state
// itself. n is not range-checked here; the entry points test it with InGame or their own bounds
// first.
TComRows Rows(int n) {
  TMahjongState& s = MahjongState();
  return {s.com_pre_te + 14 * n,   s.com_naki_flag + 14 * n, s.com_naki_flag2 + 14 * n,
          s.com_end + 14 * n,      s.com_endnaki + 14 * n,   s.com_end2 + 14 * n,
          s.com_endnaki2 + 14 * n, s.com_sute + kMjDiscards * n};
}

// A computer player taking part in the game.
bool InGame(int n) { return n >= 0 && n < kMjComPlayers && n < MahjongState().maj_mode - 1; }
bool Ready(int n) { return MahjongState().com_is_tenpai[n] != 0; }
bool Favoured(int n) { return MahjongState().com_yuusen == n; }

int DiscardCount(const int32_t* sute) {
  int d = 0;
  while (d < kMjDiscards && sute[d] != kMjListEnd) d++;
  return d;
}

bool DiscardedKind(int n, int k) {
  const int32_t* sute = Rows(n).sute;
  for (int i = 0; i < kMjDiscards && sute[i] != kMjListEnd; i++)
    if (sute[i] >= 0 && TileKind(sute[i]) == k) return true;
  return false;
}

// Target kind 13 becomes tile 130, the first id of that kind.
int32_t TargetTile(int32_t kind) { return KindExists(kind) ? kind * 10 : kMjEmptySlot; }

// Tiles of a kind the player may still get from the wall.
int32_t KindAvailable(int n, int k) { return Favoured(n) ? WallKindLeft(k) : WallKindFree(k); }
// Must split on Favoured exactly as KindAvailable does, because the decide functions count with
// that one and the execute functions then draw with this one.
int32_t DrawForCall(int n, int k) { return Favoured(n) ? WallDrawKind(k) : WallDrawFreeKind(k); }

// Score of a candidate draw for a player that is not ready: low for what the plan needs least.
int32_t PlanScore(int32_t tile, const int32_t c[40]) {
  // c holds doubled target counts plus recent discards. With one target copy each of faces 4 and 5
  // in a suit, a face 5 tile scores 3 + 2*2 + 2 + 0 for weight, own kind and neighbours, then 2
  // for the two kinds present in the suit: 11.
  static const int32_t kFaceWeight[10] = {0, 0, 1, 2, 3, 3, 3, 2, 1, 0};
  int k = TileKind(tile);
  if (!KindExists(k)) return 0;
  // In mode 3 an unneeded tile of these kinds gets -3, below the zero or more that other tiles can
  // score, so PlanDraw favours it.
  if (MahjongState().maj_mode == 3 && k >= 1 && k <= 9) return 15 * c[k] - 3;
  if (KindIsHonour(k)) return (KindIsDragon(k) ? 1 : 0) + 15 * c[k];
  int f = KindFace(k);
  int32_t score = kFaceWeight[f] + 2 * c[k];
  // The face tests keep the neighbour look-ups inside the suit: face 1 has no lower neighbour and
  // face 9 no upper one.
  if (f > 1) score += c[k - 1];
  if (f != 9) score += c[k + 1];
  int base = k - f;
  for (int g = 1; g <= 9; g++) score += c[base + g] != 0;
  return score;
}

// The tile returned is meant to be thrown away, so the lowest score wins. Flags are all zero here,
// so target slots already called as melds count too.
int32_t PlanDraw(int n) {
  TComRows r = Rows(n);
  int32_t tiles[kMjHandSlots], flags[kMjHandSlots] = {};
  for (int i = 0; i < kMjHandSlots; i++) tiles[i] = TargetTile(r.end[i]);
  int32_t counts[kMjKinds];
  HandCountKinds(tiles, flags, counts);
  // Doubling makes one target tile weigh as much as two recent discards. The last three discards
  // then add 1 each, so with d = 10 entries 7 to 9 are used.
  for (int32_t& c : counts) c *= 2;
  int d = DiscardCount(r.sute);
  for (int j = std::max(0, d - 3); j < d; j++) {
    int k = r.sute[j] >= 0 ? TileKind(r.sute[j]) : -1;
    if (KindInTable(k)) counts[k]++;
  }
  int32_t cand[4], score[4];
  int m = 0;
  // All candidates are taken out before any goes back, so the same tile cannot be offered twice.
  // The random 0 to 3 blurs close scores, and a wall that runs out just shortens the list.
  for (; m < 4; m++) {
    cand[m] = WallDraw();
    if (cand[m] == kMjListEnd) break;
    score[m] = PlanScore(cand[m], counts) + R(4);
  }
  if (m == 0) return kMjListEnd;
  int keep = 0;
  for (int i = 1; i < m; i++)
    if (score[i] < score[keep]) keep = i;
  for (int i = 0; i < m; i++)
    if (i != keep) WallReturnTile(cand[i]);
  return cand[keep];
}

// Waits of the visible hand minus 10 for furiten and minus 10 when the tile's kind is a wait.
int32_t DiscardTrialScore(int n, int32_t tile) {
  // Three waits in furiten with the tile's kind among them give 3 - 10 - 10 = -17, so either
  // penalty normally outweighs the number of waits. The wait list is read after MahjongHandWaits,
  // whose count bounds it.
  TMahjongHand h = MahjongHandOf(n);
  int waits = MahjongHandWaits(h);
  bool tile_waits = false;
  const int32_t* list = MahjongWaitList();
  for (int i = 0; i < waits; i++) tile_waits |= tile >= 0 && list[i] == TileKind(tile);
  int32_t score = waits;
  if (MahjongIsFuriten(n)) score -= 10;
  if (tile_waits) score -= 10;
  return score;
}

int ChooseDropSlot(int n, int32_t tile) {
  TComRows r = Rows(n);
  int32_t code = MahjongState().com_lvl[n];
  if (code == 6) return kMjDrawnSlot;
  // Code 62 drops the first concealed slot whose target entry belongs to no planned meld.
  if (code == 62) {
    for (int i = 0; i < kMjDrawnSlot; i++)
      if (r.endnaki[i] == 0 && r.nf[i] == kMeldConcealed) return i;
    return kMjDrawnSlot;
  }
  // Capping h at the drawn slot keeps R's argument at 1 or more. With six meld slots, s falls in 6
  // to 13.
  int h = std::min(MahjongMeldSlots(r.nf), kMjDrawnSlot);
  int best = -1;
  int32_t best_score = 0;
  for (int trial = 0; trial < 2; trial++) {
    int s = h + R(kMjHandSlots - h);
    // Each trial rebuilds the hand because the previous one blanked a slot and sorted the rest. s
    // is the position before sorting, which is what the caller needs to index the restore row. On
    // a tie the first trial stays.
    ComBuildVisibleHand(n);
    r.te[s] = kMjEmptySlot;
    MahjongSortConcealed(MahjongHandOf(n));
    int32_t score = DiscardTrialScore(n, tile);
    if (best < 0 || score > best_score) {
      best = s;
      best_score = score;
    }
  }
  return best;
}

// Fills the restore tiles of every concealed slot with a wall tile of its target kind.
void DrawTargetTiles(int n) {
  // The caller must have passed ComTargetAvailable first. Slots already in a meld keep the tiles
  // stored by the call functions.
  TComRows r = Rows(n);
  for (int i = 0; i < kMjHandSlots; i++)
    if (r.nf[i] == kMeldConcealed) r.end2[i] = WallDrawKind(r.end[i]);
}

int32_t LastDiscardKind() {
  int32_t t = MahjongState().last_sute;
  return t >= 0 && t < 380 && KindExists(TileKind(t)) ? TileKind(t) : -1;
}

// Four melds: slot 11 already belongs to a meld.
bool FullMelds(const TComRows& r) { return r.nf[11] != kMeldConcealed; }

}  // namespace

void HandCountKinds(const int32_t* tiles, const int32_t* meld_flags, int32_t counts[40]) {
  std::memset(counts, 0, sizeof(int32_t) * kMjKinds);
  for (int i = 0; i < kMjHandSlots; i++)
    if (meld_flags[i] == kMeldConcealed && tiles[i] >= 1 && tiles[i] <= 379)
      counts[TileKind(tiles[i])]++;
}

void ComBuildVisibleHand(int n) {
  if (n < 0 || n >= kMjComPlayers) return;
  TComRows r = Rows(n);
  if (Ready(n)) {
    std::memcpy(r.te, r.end2, sizeof(int32_t) * kMjHandSlots);
    std::memcpy(r.nf, r.endnaki2, sizeof(int32_t) * kMjHandSlots);
    return;
  }
  // The meld flags stay as they are and called slots keep their real tiles.
  for (int i = 0; i < kMjHandSlots; i++)
    if (r.nf[i] == kMeldConcealed) r.te[i] = TargetTile(r.end[i]);
}

int32_t ComTargetAvailable(int n) {
  TComRows r = Rows(n);
  int32_t left[kMjKinds];
  // Counting down on a copy leaves the wall alone and handles repeated kinds: a target with three
  // of a kind and two left goes 1, 0, -1 and fails. A concealed slot without a valid target kind
  // fails as well.
  std::memcpy(left, MahjongModule().wall.undrawn, sizeof(left));
  for (int i = 0; i < kMjHandSlots; i++) {
    if (r.nf[i] != kMeldConcealed) continue;
    int k = r.end[i];
    if (!KindExists(k) || --left[k] < 0) return 0;
  }
  return 1;
}

void ComTargetMoveMeld(int n, int to, int from) {
  if (to == from || to < 0 || from < to || from + 2 >= kMjHandSlots) return;
  TComRows r = Rows(n);
  int32_t kinds[3], flags[3];
  for (int j = 0; j < 3; j++) {
    kinds[j] = r.end[from + j];
    flags[j] = r.endnaki[from + j];
  }
  // Runs downwards so that no entry is overwritten before it has moved. With from = 6 and to = 3,
  // entries 3 to 5 land in 6 to 8 and the saved three go to 3 to 5.
  for (int i = from - 1; i >= to; i--) {
    r.end[i + 3] = r.end[i];
    r.endnaki[i + 3] = r.endnaki[i];
  }
  for (int j = 0; j < 3; j++) {
    r.end[to + j] = kinds[j];
    r.endnaki[to + j] = flags[j];
  }
}

int32_t ComLuckDraw(int n) {
  TMahjongState& s = MahjongState();
  // Luck 25 gives 100 < R(400), a plain draw in 299 of 400 cases; from 100 upwards the search
  // below is certain. The 64-bit product cannot overflow on a large script value.
  if (int64_t(s.com_luck[n]) * 4 < R(400)) return WallDraw();
  ComBuildVisibleHand(n);
  TComRows r = Rows(n);
  int32_t cand[4];
  int m = 0, best = -1;
  // Starting at 1 means a candidate needs a total above 1 to count, and the highest total is kept.
  int32_t best_total = 1;
  for (; m < 4; m++) {
    cand[m] = WallDraw();
    if (cand[m] == kMjListEnd) break;
    r.te[kMjDrawnSlot] = cand[m];
    int32_t total = MahjongEvaluatePlayer(n);
    if (total > best_total) {
      best = m;
      best_total = total;
    }
  }
  // The trial tile must leave the visible hand before the candidates go back to the wall.
  r.te[kMjDrawnSlot] = kMjEmptySlot;
  for (int i = 0; i < m; i++)
    if (i != best) WallReturnTile(cand[i]);
  return best >= 0 ? cand[best] : WallDraw();
}

int ComPonCalledFromOffset(int players, int caller, int discarder) {
  // Rows are callers and columns discarders. With four players, caller 0 taking from discarder 1
  // gets offset 2, and from the own player (3) offset 0.
  static const int8_t kThree[3][4] = {{-1, 2, -1, 0}, {0, -1, -1, 2}, {-1, -1, -1, -1}};
  static const int8_t kFour[3][4] = {{-1, 2, 1, 0}, {0, -1, 2, 1}, {1, 0, -1, 2}};
  if (players == 2) return 1;
  if (caller < 0 || caller > 2 || discarder < 0 || discarder > 3) return -1;
  if (players == 3) return kThree[caller][discarder];
  if (players == 4) return kFour[caller][discarder];
  return -1;
}

int32_t ComPonDecide(int n) {
  if (!InGame(n) || Ready(n)) return 0;
  int k = LastDiscardKind();
  if (k < 0 || DiscardedKind(n, k)) return 0;
  TComRows r = Rows(n);
  bool planned = false;
  for (int i = 0; i < kMjHandSlots && !planned; i++)
    planned = r.nf[i] == kMeldConcealed && r.endnaki[i] == kMeldPon && r.end[i] == k;
  if (!planned) return 0;
  TMahjongState& s = MahjongState();
  if (s.com_do_naki[n] == 0 || FullMelds(r)) return 0;
  // This step comes before the wall check, so the counter can rise even when no call follows.
  if (R(2) == 0) s.com_te_susunda[n]++;
  // ComPonExecute draws two more tiles of the kind, so at least two must be available.
  if (KindAvailable(n, k) <= 1) return 0;
  ComPonExecute(n);
  return 1;
}

void ComPonExecute(int n) {
  TComRows r = Rows(n);
  TMahjongState& s = MahjongState();
  // b is the first slot after the existing melds and must be read before the new flags are set. At
  // 9 the fourth meld fills slots 9 to 11; beyond that there is no room.
  int b = MahjongMeldSlots(r.nf);
  int k = LastDiscardKind();
  if (b > 9 || k < 0) return;
  if (b == 9) s.com_te_susunda[n] = 15;
  for (int j = 0; j < 3; j++) {
    r.nf[b + j] = kMeldPon;
    r.nf2[b + j] = 0;
  }
  r.te[b] = s.last_sute;
  r.te[b + 1] = DrawForCall(n, k);
  r.te[b + 2] = DrawForCall(n, k);
  // The planned triplet moves to the same slots as the called one, so that target and visible rows
  // keep describing the same slots.
  for (int e = b; e + 2 < kMjHandSlots; e++) {
    if (r.end[e] == k && r.endnaki[e] == kMeldPon) {
      ComTargetMoveMeld(n, b, e);
      break;
    }
  }
  // The restore rows take over the melds, so a later rebuild of a ready hand still shows them.
  std::memcpy(r.end2, r.te, sizeof(int32_t) * (b + 3));
  std::memcpy(r.endnaki2, r.nf, sizeof(int32_t) * (b + 3));
  int o = ComPonCalledFromOffset(s.maj_mode, n, s.last_sute_pl);
  if (o >= 0) r.nf2[b + o] = 1;
}

int32_t ComChiDecide(int n) {
  if (!InGame(n) || Ready(n)) return 0;
  int k = LastDiscardKind();
  if (k < 0 || DiscardedKind(n, k)) return 0;
  TComRows r = Rows(n);
  int slot = -1;
  for (int i = 0; i < kMjHandSlots; i++) {
    int32_t f = r.endnaki[i];
    if (r.nf[i] != kMeldConcealed || f < 1 || f > 3 || r.end[i] != k) continue;
    // Flags 1 to 3 are positions in a planned run. A middle tile is taken at once; otherwise the
    // first match stands.
    if (f == 2) {
      slot = i;
      break;
    }
    if (slot < 0) slot = i;
  }
  if (slot < 0) return 0;
  TMahjongState& s = MahjongState();
  if (s.com_do_naki[n] == 0 || FullMelds(r)) return 0;
  if (R(2) == 0) s.com_te_susunda[n]++;
  // The other two kinds of the planned run.
  static const int kOthers[4][2] = {{0, 0}, {1, 2}, {-1, 1}, {-2, -1}};
  for (int d : kOthers[r.endnaki[slot]])
    if (!KindExists(k + d) || KindAvailable(n, k + d) < 1) return 0;
  // Setting 2 calls half the time, other nonzero settings a quarter of the time.
  bool call = s.com_do_naki[n] == 2 ? R(2) == 0 : R(4) == 0;
  if (!call) return 0;
  ComChiExecute(n, slot);
  return 1;
}

void ComChiExecute(int n, int slot) {
  TComRows r = Rows(n);
  TMahjongState& s = MahjongState();
  int d = MahjongMeldSlots(r.nf);
  int k = LastDiscardKind();
  if (d > 9 || k < 0 || slot < 0 || slot >= kMjHandSlots) return;
  // Steps back to the start of the run: slot 7 with flag 2 gives e = 6. The run must begin there
  // and lie behind the existing melds.
  int e = slot - (r.endnaki[slot] - 1);
  if (e < d || r.endnaki[e] != 1 || e + 2 >= kMjHandSlots) return;
  if (d == 9) s.com_te_susunda[n] = 15;
  // Has to precede the loop, which reads the run's kinds from slots d to d + 2.
  ComTargetMoveMeld(n, d, e);
  bool called = false;
  for (int j = 0; j < 3; j++) {
    int i = d + j;
    r.nf[i] = kMeldChi1 + j;
    r.endnaki2[i] = kMeldChi1 + j;
    if (!called && r.end[i] == k) {
      r.te[i] = s.last_sute;
      r.nf2[i] = 1;
      called = true;
    } else {
      r.te[i] = DrawForCall(n, r.end[i]);
      r.nf2[i] = 0;
    }
    r.end2[i] = r.te[i];
  }
}

int32_t MahjongComTumo(int n) {
  if (!InGame(n)) return kMjListEnd;
  if (Ready(n)) {
    // Higher unluck makes the lucky draw rarer; from 100 upwards it never happens.
    if (int64_t(MahjongState().com_unluck[n]) * 4 < R(400)) return ComLuckDraw(n);
    return WallDraw();
  }
  return PlanDraw(n);
}

int32_t MahjongComDiscardSlot(int n) {
  if (!InGame(n)) return kMjDrawnSlot;
  int d = DiscardCount(Rows(n).sute);
  // The chance of a discard from the hand falls from 100 percent with up to three earlier discards
  // to 30 percent after seventeen. R(13) leaves out the drawn slot.
  int p = d <= 3 ? 100 : d <= 6 ? 70 : d <= 13 ? 55 : d <= 17 ? 40 : 30;
  return R(100) < p ? R(13) : kMjDrawnSlot;
}

int32_t MahjongComDiscard(int n, int32_t tile) {
  // Checking the whole target before drawing means a failure returns 0 with hand and wall
  // unchanged.
  if (!InGame(n) || !ComTargetAvailable(n)) return 0;
  DrawTargetTiles(n);
  int s = ChooseDropSlot(n, tile);
  TComRows r = Rows(n);
  // The dropped tile goes back to the wall (with s = 13 too, so that no tile leaves the game).
  WallReturnTile(r.end2[s]);
  // The drawn tile fills the gap. If s is the drawn slot itself, this copy does nothing and the
  // next line empties it.
  r.end2[s] = r.end2[kMjDrawnSlot];
  r.end2[kMjDrawnSlot] = kMjEmptySlot;
  // Also overwrites the trial hands that ChooseDropSlot left in the visible row.
  std::memcpy(r.te, r.end2, sizeof(int32_t) * kMjHandSlots);
  return 1;
}

int32_t MahjongComRebuildHand(int n) {
  if (!InGame(n) || !ComTargetAvailable(n)) return 0;
  // Unlike MahjongComDiscard, nothing is dropped, so the drawn slot is filled as well.
  DrawTargetTiles(n);
  TComRows r = Rows(n);
  std::memcpy(r.te, r.end2, sizeof(int32_t) * kMjHandSlots);
  return 1;
}

int32_t MahjongComRestoreHand(int n) {
  if (InGame(n)) ComBuildVisibleHand(n);
  return 0;
}

