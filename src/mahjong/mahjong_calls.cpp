// Riichi and kan tests, kan, pon and chi on a hand, furiten, readiness and the exhaustive draw.
#include "mahjong/mahjong_calls.h"

#include <algorithm>
#include <cstring>

#include "mahjong/mahjong.h"

namespace {

// Tests and changes mahjong hands in place. A hand is 14 slots with parallel tile, flag and caller
// arrays: melds fill the front in groups of three, concealed tiles follow, and slot 13 takes the
// drawn or called tile. The riichi test and the kan test in riichi rewrite the hand on trial, ask
// MahjongHandWaits for the waits and put the hand back. The meld operations first check that the
// tiles and a free group exist, then write the group and sort the concealed part. Seats, kan count
// and discards come from the shared MahjongState.
constexpr int kMaxMeldStart = 9;  // a fourth meld starts at slot 9; a fifth has no room

// A tile id is ten times its kind plus a copy number, so 253 is a copy of kind 25; the empty mark
// 600 falls outside the range.
bool IsTile(int32_t t) { return t >= 0 && t < 380 && KindExists(TileKind(t)); }
int KindOfSlot(const int32_t* tiles, int i) { return IsTile(tiles[i]) ? TileKind(tiles[i]) : -1; }

// First slot at or after `from` whose tile has kind k; -1 when none.
int FindKind(const int32_t* tiles, int from, int k) {
  for (int q = from; q < kMjHandSlots; q++)
    if (KindOfSlot(tiles, q) == k) return q;
  return -1;
}

// Concealed tiles of kind k in slots `from` to 13.
int CountKind(const int32_t* tiles, int from, int k) {
  int n = 0;
  for (int i = from; i < kMjHandSlots; i++) n += KindOfSlot(tiles, i) == k;
  return n;
}

void SortFrom(int32_t* tiles, const int32_t* meld_flags) {
  int m = MahjongMeldSlots(meld_flags);
  std::sort(tiles + m, tiles + kMjHandSlots);
}

bool SameWaits(const int32_t* a, const int32_t* b) {
  for (int i = 0; i < kMjHandSlots; i++) {
    if (a[i] != b[i]) return false;
    // Entries past the end mark are not part of the list, so the comparison stops there.
    if (a[i] == kMjListEnd) return true;
  }
  return true;
}

// In riichi: a kan of kind k is allowed only when moving three concealed tiles of it into a
// concealed-kan group leaves the waits as they were. The hand is restored.
bool KanKeepsWaits(const TMahjongHand& h, int k) {
  int m = MahjongMeldSlots(h.meld_flags);
  if (m > kMaxMeldStart) return false;
  int idx[3], n = 0;
  // Slot 13 is left out because the caller passes the kind of the drawn tile, which is the fourth
  // copy.
  for (int i = 0; i < kMjDrawnSlot && n < 3; i++) {
    int32_t f = h.meld_flags[i];
    if ((f == kMeldConcealed || f == kMeldPon) && KindOfSlot(h.tiles, i) == k) idx[n++] = i;
  }
  // A first index below m means the copies lie in a pon, which cannot become a kan in riichi.
  if (n < 3 || idx[0] < m) return false;
  int32_t before[kMjHandSlots];
  MahjongHandWaits(h);
  // The wait list is shared and the next MahjongHandWaits call rewrites it, so the first result is
  // copied.
  std::memcpy(before, MahjongWaitList(), sizeof(before));
  int32_t tiles[kMjHandSlots], flags[kMjHandSlots];
  std::memcpy(tiles, h.tiles, sizeof(tiles));
  std::memcpy(flags, h.meld_flags, sizeof(flags));
  // The trial hand is built in the live arrays: with m = 3 the kan takes slots 3 to 5 and the
  // other seven concealed tiles go to 6 to 12.
  int out = m;
  for (int j = 0; j < 3; j++) {
    h.tiles[out] = tiles[idx[j]];
    h.meld_flags[out++] = kMeldClosedKan;
  }
  for (int i = m; i < kMjDrawnSlot; i++) {
    if (i == idx[0] || i == idx[1] || i == idx[2]) continue;
    h.tiles[out] = tiles[i];
    h.meld_flags[out++] = kMeldConcealed;
  }
  MahjongHandWaits(h);
  bool same = SameWaits(before, MahjongWaitList());
  std::memcpy(h.tiles, tiles, sizeof(tiles));
  std::memcpy(h.meld_flags, flags, sizeof(flags));
  return same;
}

int KanGroups(const int32_t* meld_flags, int meld_slots) {
  int n = 0;
  for (int g = 0; g < meld_slots && g <= 12; g += 3)
    n += meld_flags[g] == kMeldClosedKan || meld_flags[g] == kMeldOpenKan;
  return n;
}

void SetCalledFrom(int32_t* called_from, int group) {
  const TMahjongState& s = MahjongState();
  int o = MeldCalledFromOffset(s.maj_mode, s.last_sute_pl);
  if (o >= 0) called_from[group + o] = 1;
}

}  // namespace

// Passes the player's own arrays, not copies. Returns the number of waits; their kinds stay in the
// shared list until the next call.
int MahjongHandWaits(const TMahjongHand& hand) {
  TMahjongEval ctx{};
  ctx.tiles = hand.tiles;
  ctx.meld_flags = hand.meld_flags;
  ctx.called_from = hand.called_from;
  return MahjongFindWaits(&ctx);
}

void MahjongSortConcealed(const TMahjongHand& hand) { SortFrom(hand.tiles, hand.meld_flags); }

// With four players, computers 0, 1 and 2 map to slots 2, 1 and 0. Three players have no middle
// slot, and two use the middle whatever `from` is.
int MeldCalledFromOffset(int players, int from) {
  switch (players) {
    case 4:
      return from >= 0 && from <= 2 ? 2 - from : -1;
    case 3:
      if (from == 0) return 2;
      return from == 1 || from == kMjOwnPlayer ? 0 : -1;
    case 2:
      return 1;
    default:
      return -1;
  }
}

// A pon of the kind makes this an added kan, an empty slot 13 makes it a call on a discard, and
// neither makes it concealed. The group has three slots for four tiles, so slot 13 ends up empty.
int32_t MeldKan(int32_t* tiles, int32_t* meld_flags, int32_t* called_from, int32_t tile) {
  if (!IsTile(tile)) return 0;
  int k = TileKind(tile);
  int m = MahjongMeldSlots(meld_flags);
  int pon = -1;
  for (int g = 0; g < m && g <= 12 && pon < 0; g += 3)
    if (meld_flags[g] == kMeldPon && KindOfSlot(tiles, g) == k) pon = g;
  bool on_discard = tiles[kMjDrawnSlot] == kMjEmptySlot;
  // The tiles the kan needs must be in the hand: the fourth for an added kan, four concealed
  // (the discard included) for a new one, and a new one needs room for its group.
  int held = CountKind(tiles, m, k) + (on_discard ? 1 : 0);
  if (pon >= 0 ? held < 1 : (held < 4 || m > kMaxMeldStart)) return 0;

  TMahjongState& s = MahjongState();
  // Counted before the group is written, so the kan in progress is not included.
  int kans = KanGroups(meld_flags, m);
  s.o_is_kan_cyokugo = 1;
  int32_t before = s.kan_kazu;
  s.kan_kazu++;
  // With kan_kazu at 3 and all three kans in this hand, the fourth gives -1, and MahjongKanCheck
  // then refuses; otherwise the count becomes 4.
  if (before == 3 && kans >= 3) s.kan_kazu = -1;
  if (on_discard) tiles[kMjDrawnSlot] = tile;
  bool concealed = !on_discard && pon < 0;
  if (pon >= 0) {
    // The fourth tile leaves the concealed part; the group keeps the caller marks of its pon.
    for (int i = m; i < kMjHandSlots; i++)
      if (KindOfSlot(tiles, i) == k) tiles[i] = kMjEmptySlot;
    for (int j = 0; j < 3; j++) {
      tiles[pon + j] = k * 10 + j;
      meld_flags[pon + j] = kMeldOpenKan;
    }
  } else {
    for (int i = m; i < kMjHandSlots; i++)
      if (KindOfSlot(tiles, i) == k) tiles[i] = kMjListEnd;  // cleared: sorts first
    // The four cleared slots move to m to m + 3, so writing the group loses no other tile. The
    // fourth becomes empty and the final sort takes it to slot 13.
    std::sort(tiles + m, tiles + kMjHandSlots);
    for (int j = 0; j < 3; j++) {
      tiles[m + j] = k * 10 + j;
      meld_flags[m + j] = concealed ? kMeldClosedKan : kMeldOpenKan;
      called_from[m + j] = 0;
    }
    for (int i = m + 3; i < kMjHandSlots; i++)
      if (tiles[i] == kMjListEnd) tiles[i] = kMjEmptySlot;
    if (!concealed) SetCalledFrom(called_from, m);
  }
  SortFrom(tiles, meld_flags);
  return concealed ? 1 : 0;
}

void MeldPon(int32_t* tiles, int32_t* meld_flags, int32_t* called_from, int32_t tile) {
  if (!IsTile(tile)) return;
  int k = TileKind(tile);
  int m = MahjongMeldSlots(meld_flags);
  // A tile in slot 13 does not count towards the two copies, because the discard overwrites that
  // slot.
  if (m > kMaxMeldStart || CountKind(tiles, m, k) - (KindOfSlot(tiles, kMjDrawnSlot) == k) < 2)
    return;
  tiles[kMjDrawnSlot] = tile;
  for (int j = m; j < m + 3; j++) {
    meld_flags[j] = kMeldPon;
    called_from[j] = 0;
    // Searching from j on leaves placed copies alone. With two copies in the hand, the discard in
    // slot 13 is found last and lands in slot m + 2.
    int q = FindKind(tiles, j, k);
    if (q >= 0) std::swap(tiles[j], tiles[q]);
  }
  const TMahjongState& s = MahjongState();
  int o = MeldCalledFromOffset(s.maj_mode, s.last_sute_pl);
  if (o >= 0) {
    called_from[m + o] = 1;
    std::swap(tiles[m + 2], tiles[m + o]);
  }
  SortFrom(tiles, meld_flags);
}

void MeldChi(int32_t* tiles, int32_t* meld_flags, int32_t* called_from, int32_t tile, int low) {
  if (!IsTile(tile) || !KindIsSuited(low) || KindFace(low) > 7) return;
  int k = TileKind(tile);
  if (k < low || k > low + 2) return;
  int m = MahjongMeldSlots(meld_flags);
  if (m > kMaxMeldStart) return;
  for (int want = low; want <= low + 2; want++)
    if (want != k && CountKind(tiles, m, want) - (KindOfSlot(tiles, kMjDrawnSlot) == want) < 1)
      return;
  // The tile in slot m steps aside to slot 13 for the discard; the swaps below then bring the run
  // into kind order.
  tiles[kMjDrawnSlot] = tiles[m];
  tiles[m] = tile;
  for (int j = 0; j < 3; j++) {
    int slot = m + j;
    meld_flags[slot] = kMeldChi1 + j;
    int q = FindKind(tiles, slot, low + j);
    if (q >= 0) std::swap(tiles[slot], tiles[q]);
    // In a chi the mark shows the called tile, not the seat: calling kind 4 into 3-4-5 marks the
    // middle slot.
    called_from[slot] = KindOfSlot(tiles, slot) == k ? 1 : 0;
  }
  SortFrom(tiles, meld_flags);
}

int32_t MahjongIsFuriten(int player) {
  TMahjongHand h = MahjongHandOf(player);
  if (!h.tiles) return 0;
  TMahjongState& s = MahjongState();
  const int32_t* sute = player == kMjOwnPlayer ? s.my_sute : s.com_sute + kMjDiscards * player;
  int n = MahjongHandWaits(h);
  const int32_t* waits = MahjongWaitList();
  for (int i = 0; i < kMjDiscards && sute[i] != kMjListEnd; i++) {
    if (!IsTile(sute[i])) continue;
    int k = TileKind(sute[i]);
    for (int w = 0; w < n; w++)
      if (waits[w] == k) return 1;
  }
  return 0;
}

int32_t MahjongReachCheck() {
  TMahjongState& s = MahjongState();
  TMahjongHand h = MahjongHandOf(kMjOwnPlayer);
  bool closed = true;
  for (int i = 0; i < kMjHandSlots; i++) closed &= h.meld_flags[i] <= 0;
  // Cleared before the early return, so no flags of an earlier check remain.
  std::fill(s.reach_sel_stat, s.reach_sel_stat + kMjHandSlots, 0);
  if (s.my_is_reach != 0) return 0;
  int32_t saved[kMjHandSlots];
  std::memcpy(saved, h.tiles, sizeof(saved));
  bool any = false;
  for (int slot = 0; slot < kMjHandSlots; slot++) {
    if (h.meld_flags[slot] != kMeldConcealed) continue;
    // For slot 5, tiles 6 to 13 move down to 5 to 12, which leaves the 13 tiles that the waits are
    // computed from.
    for (int j = slot; j < kMjDrawnSlot; j++) h.tiles[j] = h.tiles[j + 1];
    h.tiles[kMjDrawnSlot] = kMjEmptySlot;
    if (MahjongHandWaits(h) > 0) {
      s.reach_sel_stat[slot] = 1;
      any = true;
    }
    std::memcpy(h.tiles, saved, sizeof(saved));
  }
  return closed && any ? 1 : 0;
}

int32_t MahjongKanCheck(int mode) {
  const TMahjongState& s = MahjongState();
  if (s.o_is_haitei || s.kan_kazu == -1) return 0;
  TMahjongHand h = MahjongHandOf(kMjOwnPlayer);
  auto usable = [&](int i) {
    return h.meld_flags[i] == kMeldConcealed || h.meld_flags[i] == kMeldPon;
  };
  int d = KindOfSlot(h.tiles, kMjDrawnSlot);
  // In riichi the drawn tile alone can make the kan, whatever the mode.
  if (s.my_is_reach != 0) return d >= 0 && KanKeepsWaits(h, d) ? 1 : 0;
  if (mode == 0) {
    if (d < 0) return 0;
    int n = 0;
    for (int i = 0; i < kMjDrawnSlot; i++) n += usable(i) && KindOfSlot(h.tiles, i) == d;
    return n >= 3 ? 1 : 0;
  }
  int counts[kMjKinds] = {};
  for (int i = 0; i < kMjHandSlots; i++) {
    int k = KindOfSlot(h.tiles, i);
    // Pon tiles count too, so a pon and its fourth tile reach four.
    if (k >= 0 && usable(i) && ++counts[k] >= 4) return 1;
  }
  return 0;
}

int32_t MahjongKan(int player, int32_t tile) {
  TMahjongHand h = MahjongHandOf(player);
  return h.tiles ? MeldKan(h.tiles, h.meld_flags, h.called_from, tile) : 0;
}

// Returns 0 whether or not the pon was made.
int32_t MahjongPon(int player, int32_t tile) {
  TMahjongHand h = MahjongHandOf(player);
  if (h.tiles) MeldPon(h.tiles, h.meld_flags, h.called_from, tile);
  return 0;
}

int32_t MahjongChi(int player, int32_t tile, int low) {
  TMahjongHand h = MahjongHandOf(player);
  if (h.tiles) MeldChi(h.tiles, h.meld_flags, h.called_from, tile, low);
  return 0;
}

// The result is the number of waits, not just 0 or 1.
int32_t MahjongTenpaiCheck(int player) {
  TMahjongHand h = MahjongHandOf(player);
  return h.tiles ? MahjongHandWaits(h) : 0;
}

int32_t MahjongExhaustiveDraw() {
  TMahjongState& s = MahjongState();
  int n = s.maj_mode;
  if (n < 2 || n > 4) return 0;
  // Payments in units of 100 points by player count and ready players: {pay, receive}.
  static const int32_t kSettle[5][4][2] = {
      {}, {}, {{0, 0}, {15, 15}}, {{0, 0}, {15, 30}, {30, 15}},
      {{0, 0}, {10, 30}, {15, 15}, {30, 10}}};
  int32_t* score[4] = {};
  bool ready[4] = {};
  int players = 0, r = 0;
  int32_t dealer_ready = 0;
  // Computer players fill the first places and the own player the last. Their readiness is read
  // from com_is_tenpai, while the own hand is evaluated here.
  for (int p = 0; p < n - 1; p++) {
    score[players] = &s.com_score[p];
    ready[players] = s.com_is_tenpai[p] != 0;
    if (ready[players] && s.com_kaze[p] == 0) dealer_ready = 1;
    r += ready[players++];
  }
  score[players] = &s.my_score;
  ready[players] = MahjongHandWaits(MahjongHandOf(kMjOwnPlayer)) > 0;
  if (ready[players] && s.my_kaze == 0) dealer_ready = 1;
  r += ready[players++];
  // Nobody pays when none or all are ready. This also keeps r inside the table, which has no entry
  // for r = 4.
  if (r == 0 || r == n) return dealer_ready;
  // With four players and one ready, three pay 10 and one receives 30. With in_suv set the
  // payments are still taken but not handed out.
  for (int i = 0; i < players; i++) {
    if (!ready[i])
      *score[i] -= kSettle[n][r][0];
    else if (!s.in_suv)
      *score[i] += kSettle[n][r][1];
  }
  return dealer_ready;
}
