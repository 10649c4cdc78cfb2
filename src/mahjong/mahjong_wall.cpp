// Wall, reservations, draws, dora indicators, seat winds, sorting and the own deal.
#include <algorithm>
#include <cstring>

#include "mahjong/mahjong.h"
#include "platform/random.h"

namespace {

// Builds and shuffles the wall, serves draws, reservations and dora indicators from it, and also
// deals, sorts and assigns seat winds. The draw position splits the wall into a drawn and an
// undrawn part; when a tile is taken from further back, the one at the draw position fills its
// place, so the undrawn part has no gaps. A shuffle must come first, since it sets the size,
// counts and draw position used by the rest. Biased draws take several tiles, keep one and put the
// others back at random positions.
TWall& W() { return MahjongModule().wall; }

// random mod n; n must be positive.
int RandomMod(int n) { return RandomNext() % n; }

bool KindCountable(int k) { return KindInTable(k); }

// Takes the first unreserved tile at or after the draw position out of the wall; the tile at the
// draw position moves into its place. The draw position itself is not moved. -1 when none.
int32_t TakeUnreserved() {
  // With draw_pos 10 and positions 10 and 11 reserved, the tile at 12 is taken and the reserved
  // tile from 10 moves to 12 with its flag. Position 10 is then a hole, which the caller must
  // close by advancing draw_pos or by calling FillHoleWith.
  TWall& w = W();
  int p = w.draw_pos;
  if (p < 0 || p >= w.size) return kMjListEnd;
  int q = p;
  while (q < w.size && w.reserved[q]) q++;
  if (q >= w.size) return kMjListEnd;
  int32_t t = w.tiles[q];
  w.tiles[q] = w.tiles[p];
  w.reserved[q] = w.reserved[p];
  int k = TileKind(t);
  if (KindCountable(k)) {
    w.undrawn[k]--;
    w.free_count[k]--;
  }
  return t;
}

// Puts a tile into the hole at the draw position: the tile at a random undrawn position moves
// to the hole and t takes its place.
void FillHoleWith(int32_t t) {
  TWall& w = W();
  int p = w.draw_pos;
  // Needs draw_pos below size, or the modulus would be 0. If r equals p, the tile simply lands in
  // the hole itself.
  int r = p + RandomMod(w.size - p);
  w.tiles[p] = w.tiles[r];
  w.reserved[p] = w.reserved[r];
  w.tiles[r] = t;
  // The tile comes back unreserved, so callers raise free_count together with undrawn.
  w.reserved[r] = 0;
}

// Draws the tile at position j: the tile at the draw position moves there.
int32_t DrawAt(int j) {
  TWall& w = W();
  int32_t t = w.tiles[j];
  // Read before the flag is overwritten by the one from the draw position.
  bool was_reserved = w.reserved[j] != 0;
  int p = w.draw_pos;
  w.tiles[j] = w.tiles[p];
  w.reserved[j] = w.reserved[p];
  w.draw_pos = p + 1;
  int k = TileKind(t);
  w.undrawn[k]--;
  // A reserved tile already left free_count when it was reserved.
  if (!was_reserved) w.free_count[k]--;
  return t;
}

// Last position at or after the draw position holding kind k with the wanted reservation
// (-1: either); -1 when none.
int FindFromEnd(int k, int want_reserved) {
  TWall& w = W();
  for (int j = w.size - 1; j >= w.draw_pos && j >= 0; j--) {
    if (TileKind(w.tiles[j]) != k || w.tiles[j] < 0) continue;
    if (want_reserved < 0 || w.reserved[j] == want_reserved) return j;
  }
  return -1;
}

}  // namespace

int32_t WallTilesPerKind(int players, int kind) {
  if (!KindExists(kind)) return 0;
  // Leaves 27 kinds of 4 tiles, which gives the 108 of WallSizeFor; all 34 kinds give 136.
  if (players == 3 && kind >= 2 && kind <= 8) return 0;
  return 4;
}

int32_t WallSizeFor(int players) {
  switch (players) {
    case 2:
    case 4:
      return 136;
    case 3:
      return 108;
    default:
      return 0;
  }
}

int32_t WallDrawsFor(int players) {
  switch (players) {
    case 4:
      return 70;
    case 2:
      return 40;
    case 3:
      return 55;
    default:
      return 0;
  }
}

int32_t WallShuffle(int players) {
  int size = WallSizeFor(players);
  if (size == 0) return 0;
  TWall& w = W();
  for (int k = 0; k < kMjKinds; k++) w.undrawn[k] = w.free_count[k] = WallTilesPerKind(players, k);
  std::memset(w.reserved, 0, sizeof(w.reserved));
  int n = 0;
  for (int k = 0; k < kMjKinds; k++)
    for (int c = 0; c < w.undrawn[k]; c++) w.tiles[n++] = k * 10 + c;
  for (int i = n; i < kMjWallCapacity; i++) w.tiles[i] = kMjListEnd;
  w.size = size;
  for (int pass = 0; pass < 2; pass++) {
    // Each position swaps with one from the whole wall, so a pass only reorders tiles and the
    // counts stay valid.
    for (int i = 0; i < size; i++) {
      int j = RandomMod(size);
      std::swap(w.tiles[i], w.tiles[j]);
    }
  }
  w.draw_pos = 0;
  return WallDrawsFor(players);
}

int32_t WallDraw() {
  int32_t t = TakeUnreserved();
  if (t != kMjListEnd) W().draw_pos++;
  return t;
}

void WallReturnTile(int32_t tile) {
  TWall& w = W();
  int k = TileKind(tile);
  if (tile < 0 || !KindExists(k) || w.draw_pos <= 0 || w.draw_pos > w.size) return;
  w.undrawn[k]++;
  w.free_count[k]++;
  // Stepping back first turns the last drawn position into the hole and includes it in the random
  // range.
  w.draw_pos--;
  FillHoleWith(tile);
}

int32_t WallKindLeft(int kind) { return KindInTable(kind) ? W().undrawn[kind] : 0; }
int32_t WallKindFree(int kind) { return KindInTable(kind) ? W().free_count[kind] : 0; }

int32_t WallReserveKind(int kind) {
  if (!KindExists(kind)) return kMjListEnd;
  int j = FindFromEnd(kind, 0);
  if (j < 0) return kMjListEnd;
  TWall& w = W();
  w.reserved[j] = 1;
  // Only the free count drops: the tile stays in the wall and still counts as undrawn.
  w.free_count[kind]--;
  return w.tiles[j];
}

int32_t WallDrawKind(int kind) {
  if (!KindExists(kind)) return kMjListEnd;
  int j = FindFromEnd(kind, 1);
  if (j < 0) j = FindFromEnd(kind, -1);
  return j < 0 ? kMjListEnd : DrawAt(j);
}

int32_t WallDrawFreeKind(int kind) {
  if (!KindExists(kind)) return kMjListEnd;
  int j = FindFromEnd(kind, 0);
  return j < 0 ? kMjListEnd : DrawAt(j);
}

int DoraKindOf(int32_t indicator) {
  if (indicator < 0) return -100;
  int k = TileKind(indicator);
  if (KindIsSuited(k)) return KindFace(k) == 9 ? k - 8 : k + 1;
  if (KindIsWind(k)) return k == kKindNorth ? kKindEast : k + 1;
  if (KindIsDragon(k)) return k == kKindRed ? kKindWhite : k + 1;
  return -100;
}

namespace {

// Number of the candidate's target kinds that the indicator makes dora.
int IndicatorScore(int player, int32_t indicator) {
  int dk = DoraKindOf(indicator);
  const int32_t* target = MahjongState().com_end + 14 * player;
  int n = 0;
  // Repeated targets count each time: three entries of kind 5 score 3 for an indicator of kind 4.
  for (int i = 0; i < 14; i++) n += target[i] == dk;
  return n;
}

}  // namespace

int32_t DoraPickIndicator() {
  TMahjongState& s = MahjongState();
  static const int kOrders[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
  const int* order = kOrders[0];
  if (s.maj_mode == 4) order = kOrders[RandomMod(3)];
  // One computer player is visited in a two-player game, two with three players and three with
  // four.
  int visits = std::clamp(s.maj_mode - 1, 0, kMjComPlayers);
  int candidate = -1, trials = 0;
  bool fewest = false;
  for (int i = 0; i < visits; i++) {
    int pl = order[i];
    int code = s.com_lvl[pl];
    // Codes that clear stop let a later player replace the candidate. With codes 24, 73 and 96 in
    // visiting order, the second player wins with 4 trials and the third is not looked at.
    bool stop = true;
    int n = 0;
    switch (code) {
      case 24:
        n = 6;
        stop = false;
        break;
      case 41:
        n = 4;
        stop = false;
        break;
      case 33:
        n = 9;
        stop = false;
        break;
      case 73:
        n = 4;
        break;
      case 90:
      case 65:
        n = 9;
        break;
      case 96:
        n = 10;
        break;
      case 82:
        n = 4;
        break;
      default:
        continue;
    }
    candidate = pl;
    trials = n;
    fewest = code == 82;
    if (stop) break;
  }
  if (candidate < 0) return WallDraw();
  int32_t kept = WallDraw();
  if (kept == kMjListEnd) return kept;
  int kept_score = IndicatorScore(candidate, kept);
  for (int t = 0; t < trials; t++) {
    // The draw position does not move during trials, so the whole choice uses up one tile however
    // many are tried.
    int32_t trial = TakeUnreserved();
    if (trial == kMjListEnd) break;
    int score = IndicatorScore(candidate, trial);
    // On a tie the tile already kept stays.
    bool replace = fewest ? score < kept_score : score > kept_score;
    int32_t loser = trial;
    if (replace) {
      loser = kept;
      kept = trial;
      kept_score = score;
    }
    int k = TileKind(loser);
    // Both counts were lowered when the loser was taken, whether it is this trial or the tile kept
    // until now.
    W().undrawn[k]++;
    W().free_count[k]++;
    FillHoleWith(loser);
  }
  return kept;
}

int32_t OwnDrawScore(int32_t tile, const int32_t c[40]) {
  TMahjongState& s = MahjongState();
  // Slot 13 must be empty beforehand, because it is reset to empty and not to its former content.
  s.my_pre_te[kMjDrawnSlot] = tile;
  int32_t r = MahjongEvaluatePlayer(kMjOwnPlayer);
  s.my_pre_te[kMjDrawnSlot] = kMjEmptySlot;
  // Completing tiles score above 1000, which lets MahjongOwnTumo tell them apart by its 999 limit.
  if (r != 0) return 1000 + r;
  int k = TileKind(tile);
  int32_t score = 0;
  if (KindIsHonour(k)) {
    score = 5 * c[k];
    for (int h : kMjTerminalHonourKinds) score += c[h] >= 1;
  } else if (KindIsSuited(k)) {
    int f = KindFace(k);
    int32_t m = c[k];
    // The face checks below keep neighbours within the suit. For circles 4 with one circles 3 and
    // one circles 5 held, the neighbours give 4, the closed gap 5 and the two odd faces 2, so 11.
    score = 2 * m;
    if (f > 1) score += 2 * c[k - 1];
    if (f != 9) score += 2 * c[k + 1];
    if (f > 2) score += 2 * c[k - 2];
    if (f < 8) score += 2 * c[k + 2];
    if (f > 3) score += c[k - 3];
    if (f < 7) score += c[k + 3];
    if (m == 0 && c[k - 1] != 0 && c[k + 1] != 0) score += 5;
    int base = k - f;
    for (int odd = 1; odd <= 9; odd += 2) score += c[base + odd] >= 1;
  }
  return score;
}

int32_t MahjongWallShuffle() {
  TMahjongState& s = MahjongState();
  // Tested first so that an unsupported player count leaves pi_tumo_nokori as it was.
  if (WallSizeFor(s.maj_mode) == 0) return 0;
  s.pi_tumo_nokori = WallShuffle(s.maj_mode);
  return 0;
}

int32_t MahjongSeatWinds() {
  TMahjongState& s = MahjongState();
  int mode = s.maj_mode;
  if (mode < 2 || mode > 4) return 0;
  // Player at each seat position (-1: empty position of the two-player table).
  static const int kSeats[5][4] = {
      {}, {}, {0, -1, kMjOwnPlayer, -1}, {0, 1, kMjOwnPlayer, -1}, {0, 1, 2, kMjOwnPlayer}};
  int n = mode == 3 ? 3 : 4;
  int64_t start;
  int64_t turns;
  if (mode == 4) {
    start = s.tatioya;
    turns = s.ba_mawari;
  } else if (mode == 3) {
    // The own player has number 3 but sits at position 2 of the three-player table.
    start = s.tatioya == 3 ? 2 : s.tatioya;
    turns = s.ba_mawari;
  } else {
    start = s.tatioya != 0 ? 2 : 0;
    // Occupied seats are two apart here, so each turn advances by two positions.
    turns = 2 * int64_t(s.ba_mawari);
  }
  for (int i = 0; i < n; i++) {
    // The second remainder keeps negative sums in range. With four players, tatioya 1 and
    // ba_mawari 2, i = 0 gives position 3, so the own player gets wind 0 and computer player 0
    // gets wind 1.
    int64_t pos = ((start + turns + i) % n + n) % n;
    int pl = kSeats[mode][pos];
    if (pl == kMjOwnPlayer)
      s.my_kaze = i;
    else if (pl >= 0)
      s.com_kaze[pl] = i;
  }
  return 0;
}

int32_t MahjongSortHand(int player) {
  TMahjongHand h = MahjongHandOf(player);
  if (!h.tiles) return 0;
  int m = MahjongMeldSlots(h.meld_flags);
  // Meld slots at the front keep their order, and empty slots sort to the end.
  std::sort(h.tiles + m, h.tiles + kMjHandSlots);
  return 0;
}

int32_t MahjongDealOwnHand() {
  TMahjongState& s = MahjongState();
  for (int i = 0; i < 13; i++) s.my_pre_te[i] = WallDraw();
  s.my_pre_te[kMjDrawnSlot] = kMjEmptySlot;
  MahjongSortHand(kMjOwnPlayer);
  return 0;
}

int32_t MahjongOwnTumo() {
  TMahjongState& s = MahjongState();
  int32_t* counts = MahjongModule().own_counts;
  std::memset(counts, 0, sizeof(int32_t) * kMjKinds);
  for (int i = 0; i < kMjHandSlots; i++) {
    int32_t t = s.my_pre_te[i];
    // Skips empty slots and list ends; melded tiles are counted too.
    if (t > 0 && t < 380) counts[TileKind(t)]++;
  }
  // A my_luck of 23 passes for 92 of the 460 remainders, and 115 or more always passes. The
  // unlucky roll is made only when this one fails.
  bool good = RandomMod(460) < int64_t(s.my_luck) * 4;
  bool bad = !good && RandomMod(460) < int64_t(s.my_unluck) * 4;
  if (!good && !bad) return WallDraw();
  int32_t cand[5];
  int32_t score[5];
  int n = 0;
  // All candidates are drawn before any goes back, so the same tile cannot come up twice.
  for (; n < 5; n++) {
    cand[n] = WallDraw();
    if (cand[n] == kMjListEnd) break;
    score[n] = OwnDrawScore(cand[n], counts);
  }
  if (n == 0) return kMjListEnd;
  int keep = 0;
  if (good) {
    for (int i = 1; i < n; i++)
      if (score[i] > score[keep]) keep = i;
  } else {
    int best = -1;
    // Completing tiles are passed over; if every candidate completes the hand, the first is kept.
    for (int i = 0; i < n; i++)
      if (score[i] < 999 && (best < 0 || score[i] < score[best])) best = i;
    keep = best < 0 ? 0 : best;
  }
  for (int i = 0; i < n; i++)
    if (i != keep) WallReturnTile(cand[i]);
  return cand[keep];
}

int32_t MahjongAddDora() {
  TMahjongState& s = MahjongState();
  int n = 0;
  while (n < kMjDoraEntries && s.dora[n] != kMjListEnd) n++;
  // The end marker is not rewritten after an addition, so the entries behind the list must already
  // hold -1.
  if (n >= kMjDoraMax) return 0;
  s.dora[n] = DoraPickIndicator();
  s.dora_ura[n] = DoraPickIndicator();
  return 0;
}
