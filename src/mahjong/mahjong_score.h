// Evaluation of a complete hand: fu, yaku and score of every decomposition, keeping the best,
// and the export of the last evaluation into the result variables. Called by the win-check
// commands, by the own player's luck draws and by the computer players. Scores are in units of
// 100 points. The yaku table is data: names (CP932 at run time), han closed and open.
#pragma once
#include <cstdint>

#include "mahjong/mahjong_win.h"

struct TYakuEntry {
  char name[64];  // CP932; empty = free row
  int32_t han;    // 100 per yakuman
};

struct TMahjongEval {
  TYakuEntry yaku[8];
  int32_t fu;
  int32_t han;
  int32_t total;
  int32_t dealer_share;     // non-dealer winner: the dealer's payment on self-draw; dealer: each
  int32_t nondealer_share;  // each non-dealer's payment on self-draw
  int32_t tsumo;
  int32_t riichi;  // 0, 1 riichi, 2 double riichi
  int32_t seat_wind;
  int32_t round_wind;
  int32_t rinshan;
  int32_t ippatsu;
  int32_t first_turn;
  int32_t last_tile;
  int32_t* dora;  // indicators that count, -1 terminated (room for 24)
  int32_t* tiles;
  int32_t* meld_flags;
  int32_t* called_from;
  const int32_t* waits;
};

// The yaku table: index = number exported in @M_yaku_no#.
struct TYakuInfo {
  const char* name_utf8;
  int32_t han_closed;
  int32_t han_open;
};
inline constexpr int kMjYakuCount = 63;
const TYakuInfo* YakuTable();
// CP932 name of a table entry.
const char* YakuName(int no);
// Number of the first table name that begins the row name (0 when none does).
int YakuNumberOf(const char* row_name_cp932);

enum TYakuNo : int {
  kYakuOther = 0,
  kYakuTenhou,
  kYakuChiihou,
  kYakuRenhou,
  kYakuNineGates,
  kYakuAllGreen,
  kYakuDaisharin,
  kYakuAllHonours,
  kYakuBigDragons,
  kYakuHyakumangoku,
  kYakuFourKans,
  kYakuFourSteppedTriplets,
  kYakuAllTerminals,
  kYakuBigWinds,
  kYakuLittleWinds,
  kYakuFourConcealedSingle,
  kYakuFourConcealed,
  kYakuThirteenOrphans,
  kYakuFullFlush,
  kYakuHalfFlush,
  kYakuAllTerminalsHonours,
  kYakuRyanpeikou,
  kYakuJunchan,
  kYakuThreeKans,
  kYakuLittleDragons,
  kYakuThreeConcealed,
  kYakuThreeSteppedTriplets,
  kYakuToitoi,
  kYakuSevenPairs,
  kYakuIttsu,
  kYakuSanshokuDoukou,
  kYakuSanshokuDoujun,
  kYakuChanta,
  kYakuDoubleRiichi,
  kYakuHaitei,
  kYakuRinshan,
  kYakuTanyao,
  kYakuPinfu,
  kYakuIipeikou,
  kYakuRiichi,
  kYakuIppatsu,
  kYakuTsumo,
  kYakuDoubleEast,
  kYakuDoubleSouth,
  kYakuDoubleWest,
  kYakuDoubleNorth,
  kYakuEast,
  kYakuSouth,
  kYakuWest,
  kYakuNorth,
  kYakuWhite,
  kYakuGreen,
  kYakuRed,
  kYakuDora2,
  kYakuDora3,
  kYakuDora4,
  kYakuDora5,
  kYakuDora6,
  kYakuDora7,
  kYakuDora8,
  kYakuDoraBomb,
  kYakuDora1,
  kYakuYakuhai,
};
static_assert(kYakuYakuhai == kMjYakuCount - 1);

// Work state of the evaluation of one decomposition.
struct TMahjongEvalWork {
  TDecomposition* d;        // the decomposition being evaluated
  TYakuEntry rows[8];       // its yaku rows
  int32_t han_nodora;       // han of its yaku
  int32_t han_dora;         // han with dora
  int32_t kinds[14];        // kinds of the 14 slots (melds included, slot 13 the winning tile)
  int32_t ids[14];          // their tile ids
  TYakuEntry stored[4][8];  // the rows of each decomposition
  // Per evaluation: bit k set when a slot holds kind k (kinds outside 1-37 set bit 0), and the
  // slots per kind.
  uint64_t kind_mask;
  struct {
    uint8_t kind_count[40];  // slots per kind
    uint8_t kan_starts[40];  // kan groups (first slot at 0, 3, 6, 9, 12) per kind
  } slots;
  int32_t kan_slots;  // slots with a kan meld flag
  // Per decomposition (`tally_of`): runs by lowest kind and triplets or kans by kind, all and
  // concealed only. Sets of kinds outside 0-39 are not in the tallies.
  const TDecomposition* tally_of;
  struct {
    uint8_t runs_all[40];
    uint8_t runs_concealed[40];
    uint8_t triplets_all[40];
    uint8_t triplets_concealed[40];
  } tally;
};

// Fills the context for player 0-2 (computer) or 3 (own) and evaluates; the total, 0 = no win.
int32_t MahjongEvaluatePlayer(int player);
int32_t MahjongEvaluate(TMahjongEval* ctx);
// Decomposes, then gives every decomposition its fu.
void MahjongComputeFu(TMahjongEval* ctx);
// Scores the decompositions and keeps the best; the total.
int32_t MahjongScore(TMahjongEval* ctx);
// -1 for a closed decomposition, 0 for an open one.
int MahjongIsClosed(const TDecomposition* d);
// Adds a yaku row of the decomposition being evaluated (flag: count it as a yaku, not dora).
void YakuAdd(const char* name, int32_t han, bool flag);
int DecompCountRuns(int kind, bool include_open);
int DecompCountTriplets(int kind, bool include_open);

// Limit value v for a han count of 6 or more (half the non-dealer total).
int32_t MahjongLimitValue(int32_t han);
// Scores fu and han for a winner: total and shares (units of 100 points).
void MahjongScoreFor(int32_t fu, int32_t han, bool dealer, int32_t* total, int32_t* dealer_share,
                     int32_t* nondealer_share);

// Command bodies.
int32_t MahjongOwnWinCheck();
int32_t MahjongComWinCheck(int player);
int32_t MahjongYakuExport();
