// Computer players of the mahjong module. A computer player holds no real tiles for most of a
// hand: it plays toward the target seeded before the hand (@M_com_end#, @M_com_endnaki#), shows
// a hand made from the target kinds, throws away what it draws, and takes the other tiles of its
// calls straight from the wall. When the script declares it ready its hand is rebuilt from real
// wall tiles and kept in the restore arrays (@M_com_end2#, @M_com_endnaki2#). The script runs the
// turn order and calls the mahjong_com_* commands; every random number is RandomNext() reduced
// with the remainder operator.
#pragma once
#include <cstdint>

// Per-kind counts of the slots whose meld flag is 0 and whose tile id lies in 1 to 379.
void HandCountKinds(const int32_t* tiles, const int32_t* meld_flags, int32_t counts[40]);
// Rebuilds computer player n's visible hand: the restore arrays when it is ready, else the
// target kinds (tile id = kind x 10) in every concealed slot.
void ComBuildVisibleHand(int player);
// 1 when the wall still holds every target tile of the player's concealed slots.
int32_t ComTargetAvailable(int player);
// Moves the target's three entries at `from` to `to` and the entries between up by three.
void ComTargetMoveMeld(int player, int to, int from);
// The ready player's draw with good luck: a winning tile among four candidates if there is one.
int32_t ComLuckDraw(int player);
// Carry out a pon or chi (at the target slot `slot`) on the last discard.
void ComPonExecute(int player);
void ComChiExecute(int player, int slot);
// Slot offset of the called tile in a computer player's pon, by the player count, the caller and
// the discarder (3 the own player); -1 for a pair of seats without one.
int ComPonCalledFromOffset(int players, int caller, int discarder);

// Command bodies (bridged state loaded).
int32_t MahjongComTumo(int player);
int32_t MahjongComDiscardSlot(int player);
int32_t MahjongComDiscard(int player, int32_t tile);
int32_t MahjongComRebuildHand(int player);
int32_t MahjongComRestoreHand(int player);
// Pon and chi on the last discard when the plan wants it: 1 when the player called.
int32_t ComPonDecide(int player);
int32_t ComChiDecide(int player);
