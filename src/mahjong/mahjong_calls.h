// Calls, riichi, furiten and the exhaustive draw of the mahjong module. The script asks whether
// the own player may declare riichi or a kan, carries out kan, pon and chi on any hand, tests
// furiten and readiness for any player and settles an exhaustive draw; the computer players
// (mahjong_ai) use the same meld and furiten operations. The waits come from mahjong_win,
// computed on the player's own arrays.
#pragma once
#include <cstdint>

#include "mahjong/mahjong_state.h"

// Waits of a hand (slot 13 left out); the list is MahjongWaitList().
int MahjongHandWaits(const TMahjongHand& hand);
// Sorts the concealed part of a hand (the slots after the meld part), 600 last.
void MahjongSortConcealed(const TMahjongHand& hand);

// Slot inside a meld group that shows the seat of the discarder `from` (a computer player), from
// the own player's view: 0 left, 1 middle, 2 right; -1 when the pair of seats has no position.
int MeldCalledFromOffset(int players, int from);

// Kan of the tile on a hand: concealed (own turn), open (on a discard, slot 13 empty) or added to
// a pon of its kind. 1 for a concealed kan, else 0; a new kan on a hand with four melds is
// refused (nothing changes, 0).
int32_t MeldKan(int32_t* tiles, int32_t* meld_flags, int32_t* called_from, int32_t tile);
// Pon of the discard `tile`; a hand with four melds is left unchanged.
void MeldPon(int32_t* tiles, int32_t* meld_flags, int32_t* called_from, int32_t tile);
// Chi of the discard `tile` into the run starting at kind `low`.
void MeldChi(int32_t* tiles, int32_t* meld_flags, int32_t* called_from, int32_t tile, int low);

// Command bodies (bridged state loaded).
int32_t MahjongReachCheck();
int32_t MahjongKanCheck(int mode);
int32_t MahjongKan(int player, int32_t tile);
int32_t MahjongPon(int player, int32_t tile);
int32_t MahjongChi(int player, int32_t tile, int low);
// 1 when a kind of the player's discards is one of its waits.
int32_t MahjongIsFuriten(int player);
int32_t MahjongTenpaiCheck(int player);
int32_t MahjongExhaustiveDraw();
