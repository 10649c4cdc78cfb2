// The wall of the mahjong module: the one piece of game state kept outside the script
// variables. Built and shuffled by mahjong_wall_shuffle; drawn from by the own player, the
// computer players and the dora indicators; the favoured computer player's planned tiles can be
// reserved so that only it receives them. Also the seat winds, hand sorting and the own deal.
// Every random choice takes RandomNext() reduced with the remainder operator.
#pragma once
#include <cstdint>

inline constexpr int kMjWallCapacity = 150;

struct TWall {
  int32_t tiles[kMjWallCapacity];     // wall order; undrawn from draw_pos to size, -1 from size
  int32_t reserved[kMjWallCapacity];  // 1: reserved for the favoured player; moves with its tile
  int32_t draw_pos;                   // next position to draw from
  int32_t undrawn[40];                // per kind, reserved or not
  int32_t free_count[40];             // per kind, not reserved
  int32_t size;                       // 136 or 108 after a shuffle, 0 before the first
};

// Tiles per kind for a player count (4 each; with 3 players none of characters 2 to 8).
int32_t WallTilesPerKind(int players, int kind);
// Wall size and the draws the game allows for a player count; 0 for counts other than 2-4.
int32_t WallSizeFor(int players);
int32_t WallDrawsFor(int players);

// Builds and shuffles the wall for `players` (2, 3 or 4; other counts change nothing and give 0);
// returns the number of draws the game allows.
int32_t WallShuffle(int players);
// Plain draw: the first unreserved tile from the draw position; -1 when there is none.
int32_t WallDraw();
// Puts a drawn tile back at a random undrawn position (nothing for a non-tile or an empty
// drawn part).
void WallReturnTile(int32_t tile);
int32_t WallKindLeft(int kind);
int32_t WallKindFree(int kind);
// Reserves one free tile of the kind, searching from the end; its id or -1.
int32_t WallReserveKind(int kind);
// Draws a tile of the kind, reserved ones first, searching from the end; -1 when none is left.
int32_t WallDrawKind(int kind);
// As WallDrawKind, but only unreserved tiles qualify.
int32_t WallDrawFreeKind(int kind);

// The kind an indicator tile makes dora (1->2 ... 9->1 per suit, winds and dragons in circles);
// -100 for a non-tile.
int DoraKindOf(int32_t indicator);
// Draws a dora indicator, biased for computer players with some pattern codes.
int32_t DoraPickIndicator();
// Usefulness of tile t for the own hand; `counts` are the own hand's tiles per kind.
int32_t OwnDrawScore(int32_t tile, const int32_t counts[40]);

// The command bodies (bridged state already loaded).
int32_t MahjongWallShuffle();
int32_t MahjongSeatWinds();
int32_t MahjongSortHand(int player);
int32_t MahjongDealOwnHand();
int32_t MahjongOwnTumo();
int32_t MahjongAddDora();
