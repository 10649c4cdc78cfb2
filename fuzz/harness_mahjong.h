// Body of the fuzz target for the mahjong commands over script-owned state, shared with the
// test that replays its seed corpus. Scripts may put any values into the bridged variables, so
// the input sets the module's copies of them (small numbers, tile ids, 600),
// then runs the calls, the computer players and the seeding on them. Every command must finish,
// and the wall must stay consistent (its counts agree with its undrawn tiles).
#pragma once
#include <cstddef>
#include <cstdint>

#include "mahjong/mahjong.h"
#include "platform/random.h"

inline int32_t FuzzMahjongValue(uint8_t b) {
  if (b == 0x7F) return kMjEmptySlot;
  if (b & 0x80) return (b & 0x7F) * 3;  // 0 ... 381: tile ids and more
  return int32_t(b) - 8;               // -8 ... 118: flags, kinds, counts, players
}

inline void FuzzMahjongCheckWall() {
  const TWall& w = MahjongModule().wall;
  if (w.draw_pos < 0 || w.draw_pos > w.size || w.size > kMjWallCapacity) __builtin_trap();
  int32_t undrawn[kMjKinds] = {}, free_count[kMjKinds] = {};
  for (int i = w.draw_pos; i < w.size; i++) {
    int k = TileKind(w.tiles[i]);
    if (!KindExists(k) || w.tiles[i] < 0) __builtin_trap();
    undrawn[k]++;
    if (!w.reserved[i]) free_count[k]++;
  }
  for (int k = 0; k < kMjKinds; k++)
    if (undrawn[k] != w.undrawn[k] || free_count[k] != w.free_count[k]) __builtin_trap();
}

inline void FuzzMahjongOne(const uint8_t* data, size_t size) {
  MahjongReset();
  RandomSeed(size > 0 ? data[0] : 1);
  TMahjongState& s = MahjongState();
  int players = size > 0 ? data[0] % 5 + 1 : 4;  // 1 and 5 are outside the contract
  s.maj_mode = 4;
  MahjongWallShuffle();
  // The state's ints: every group of three bytes after the first names an int of the state (two
  // bytes, little-endian, modulo the number of ints) and gives its value (one byte), so that
  // short inputs reach every field. The wall stays as shuffled.
  int32_t* ints = reinterpret_cast<int32_t*>(&s);
  size_t n = sizeof(TMahjongState) / sizeof(int32_t);
  for (size_t i = 1; i + 2 < size; i += 3) {
    size_t at = (size_t(data[i]) | size_t(data[i + 1]) << 8) % n;
    ints[at] = FuzzMahjongValue(data[i + 2]);
  }
  s.maj_mode = players;
  int32_t tile = s.last_sute;
  for (int round = 0; round < 2; round++) {
    MahjongReachCheck();
    MahjongKanCheck(round);
    for (int p = -1; p <= 4; p++) {
      MahjongIsFuriten(p);
      MahjongTenpaiCheck(p);
      MahjongComTumo(p);
      MahjongComDiscardSlot(p);
      MahjongComDiscard(p, tile);
      FuzzMahjongCheckWall();
      MahjongComRebuildHand(p);
      MahjongComRestoreHand(p);
      ComPonDecide(p);
      ComChiDecide(p);
      FuzzMahjongCheckWall();
      MahjongKan(p, tile);
      MahjongPon(p, tile);
      MahjongChi(p, tile, TileKind(tile) - round);
      MahjongComWinCheck(p);
    }
    MahjongExhaustiveDraw();
    SeedComHands();
    FuzzMahjongCheckWall();
    MahjongOwnTumo();
    FuzzMahjongCheckWall();
    tile = s.my_pre_te[round * 5];
  }
}
