// Win test, waits and decompositions of the mahjong module. Works on the per-kind counts of a
// hand's concealed part; declared melds come from the meld flags. Used by the evaluation
// (mahjong_score), and by the riichi, kan, furiten and computer-player logic through the waits.
#pragma once
#include <cstdint>

struct TMahjongEval;

// One way a complete hand splits (24 int32, in this order).
struct TDecomposition {
  int32_t form;       // 0 standard, 1 seven pairs, 2 thirteen orphans; -1 ends the list
  int32_t pair_kind;  // standard form only
  int32_t pair_fu;
  int32_t set_kind[4];  // triplet or kan kind, lowest kind of a run
  int32_t set_type[4];  // 1 run, 0 triplet or kan
  int32_t set_open[4];  // 0 concealed, n > 0 n-th open meld, -2 concealed kan, 99 see below
  int32_t set_fu[4];
  int32_t fu;  // total; -1 when it has no yaku
  int32_t han;
  int32_t total;
  int32_t dealer_share;
  int32_t nondealer_share;
};
static_assert(sizeof(TDecomposition) == 24 * 4);

inline constexpr int32_t kSetRun = 1;
inline constexpr int32_t kSetTriplet = 0;
inline constexpr int32_t kOpenClosedKan = -2;
inline constexpr int32_t kOpenRonTriplet = 99;  // concealed triplet completed by a discard
inline constexpr int kMjMaxStandardDecomps = 3;

// Work tables, overwritten by every call.
struct TMahjongWinWork {
  int32_t counts[40];         // concealed tiles per kind
  int32_t pairs[8];           // kinds held twice or more, ascending, 0 after the last
  int32_t waits[14];          // last wait computation, ascending, -1 after the last
  TDecomposition decomps[4];  // then form -1 after the last valid one
  int32_t decomp_count;
  // The first standard split that the last MahjongWinShape on a hand found: the index of its
  // pair candidate (-1 when not known) and its concealed sets in walk order, so that
  // MahjongDecompose need not walk that candidate, nor the failed ones before it, again.
  int32_t split_pair;
  int32_t split_sets;
  int32_t split_kind[4];
  int32_t split_type[4];
  int32_t split_fu[4];
  // Tiles per suit and of the honours in the counts, with `split_pair`'s validity: -1 when the
  // counts hold a tile of a non-kind (the totals then say nothing).
  int32_t suit_totals[4];
  int32_t totals_usable;
};

// Counts the concealed tiles of a hand per kind (the walk ends at the first non-tile).
void MahjongCountHand(const int32_t* tiles, const int32_t* meld_flags, int32_t counts[40]);
// 3 thirteen orphans, 2 seven pairs, 1 standard, 0 not complete. With a context the counts and
// pair candidates are first taken from its hand; without one the work tables are used as they are.
int MahjongWinShape(TMahjongEval* ctx);
// Fills the wait list from the hand without slot 13; returns the number of waits.
int MahjongFindWaits(TMahjongEval* ctx);
const int32_t* MahjongWaitList();
// Fills the decompositions from the tables of the last MahjongWinShape call.
void MahjongDecompose(TMahjongEval* ctx);
