// The mahjong module: one record holding all its state that is not in script variables (the
// bridged copies, the wall, the evaluation context and the work tables), its reset, and the
// script commands. Each command function takes its integer arguments, runs the bridge around
// its work (load, work, store) and returns the integer that the dispatcher pushes.
#pragma once
#include <cstdint>

#include "mahjong/mahjong_ai.h"
#include "mahjong/mahjong_calls.h"
#include "mahjong/mahjong_score.h"
#include "mahjong/mahjong_seed.h"
#include "mahjong/mahjong_state.h"
#include "mahjong/mahjong_wall.h"
#include "mahjong/mahjong_win.h"

struct TMahjongModule {
  TMahjongState state;
  TWall wall;
  TMahjongEval eval;
  int32_t dora_list[25];  // the indicators the evaluation counts, -1 terminated
  TMahjongWinWork win;
  TMahjongEvalWork eval_work;
  int32_t own_counts[40];  // own hand per kind, for the luck draws
  TSeedWork seed;          // the target being seeded
  int32_t seed_favoured;   // 1 while the favoured player's target is built
};

// The one module record (defined in mahjong_state.cpp).
extern TMahjongModule g_mahjong_module;
inline TMahjongModule& MahjongModule() { return g_mahjong_module; }
inline TMahjongState& MahjongState() { return MahjongModule().state; }
// Back to program start: copies 0, indicator lists empty, wall empty, no evaluation yet.
void MahjongReset();

// Script commands (key, name).
int32_t MahjongCmdWallShuffle();                // 0xFAF17B1C mahjong_wall_shuffle
int32_t MahjongCmdSeatWinds();                  // 0x1F5A14D4 mahjong_seat_winds
int32_t MahjongCmdSortHand(int32_t player);     // 0xEBB5886C mahjong_sort_hand
int32_t MahjongCmdDealOwnHand();                // 0xF5E5BE93 mahjong_deal_own_hand
int32_t MahjongCmdOwnTumo();                    // 0xD583668C mahjong_own_tumo
int32_t MahjongCmdTumo();                       // 0x62442EC6 mahjong_tumo
int32_t MahjongCmdTumoKind(int32_t kind);       // 0x1CD5BCA8 mahjong_tumo_kind
int32_t MahjongCmdReturnTile(int32_t tile);     // 0xDA60F137 mahjong_return_tile
int32_t MahjongCmdAddDora();                    // 0x2E99E98C mahjong_add_dora
int32_t MahjongCmdOwnWinCheck();                // 0x5C9761C5 mahjong_own_win_check
int32_t MahjongCmdComWinCheck(int32_t player);  // 0xAEFC64DA mahjong_com_win_check
int32_t MahjongCmdYakuExport();                 // 0xE316A8F2 mahjong_yaku_export
int32_t MahjongCmdReachCheck();                 // 0x2C18D5A9 mahjong_reach_check
int32_t MahjongCmdKanCheck(int32_t mode);       // 0xB758AC4E mahjong_kan_check (stores nothing)
int32_t MahjongCmdKan(int32_t player, int32_t tile);                 // 0x850EECF4 mahjong_kan
int32_t MahjongCmdPon(int32_t player, int32_t tile);                 // 0xD481E1A2 mahjong_pon
int32_t MahjongCmdChi(int32_t player, int32_t tile, int32_t low);    // 0xE5A2CE14 mahjong_chi
int32_t MahjongCmdFuritenCheck(int32_t player);  // 0x6DDEB30E mahjong_furiten_check
int32_t MahjongCmdTenpaiCheck(int32_t player);   // 0x23D5D11D mahjong_tenpai_check
int32_t MahjongCmdExhaustiveDraw();              // 0x50CD2DCA mahjong_exhaustive_draw
int32_t MahjongCmdComSeedHands();                // 0x269BDA78 mahjong_com_seed_hands
int32_t MahjongCmdComTumo(int32_t player);                 // 0xF0FD9886 mahjong_com_tumo
int32_t MahjongCmdComDiscardSlot(int32_t player);          // 0x45E32EA6 mahjong_com_discard_slot
int32_t MahjongCmdComDiscard(int32_t player, int32_t tile);  // 0xBEF4EDFA mahjong_com_discard
int32_t MahjongCmdComRebuildHand(int32_t player);  // 0x0D36E2A7 mahjong_com_rebuild_hand
int32_t MahjongCmdComRestoreHand(int32_t player);  // 0xBB9D7A7F mahjong_com_restore_hand
int32_t MahjongCmdComPon(int32_t player);          // 0xCA5C98F2 mahjong_com_pon
int32_t MahjongCmdComChi(int32_t player);          // 0xFB7FB744 mahjong_com_chi
