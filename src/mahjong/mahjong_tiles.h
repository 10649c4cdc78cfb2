// Tile coding of the mahjong module, shared by every mahjong source file and by the tests.
// A tile id is kind * 10 + copy (copy 0 to 3); kinds 1-9 characters, 11-19 circles, 21-29
// bamboo, 31-34 the winds East to North, 35-37 the dragons white, green, red. 600 marks an
// empty hand slot and -1 ends every list. Every per-kind table has 40 entries, indexed by kind.
#pragma once
#include <cstdint>

inline constexpr int32_t kMjEmptySlot = 600;  // empty hand slot; sorts after every tile id
inline constexpr int32_t kMjListEnd = -1;     // ends discards, indicators and wait lists
inline constexpr int kMjKinds = 40;
inline constexpr int kMjHandSlots = 14;
inline constexpr int kMjDrawnSlot = 13;  // slot of the tile just drawn or called
inline constexpr int kMjOwnPlayer = 3;   // players 0-2 are the computer players
inline constexpr int kMjComPlayers = 3;
inline constexpr int kMjDiscards = 40;  // discard list entries per player
inline constexpr int kMjDoraEntries = 12;
inline constexpr int kMjDoraMax = 6;  // indicators in use at most

// Meld flags of a hand slot.
inline constexpr int32_t kMeldConcealed = 0;
inline constexpr int32_t kMeldChi1 = 1;  // 1, 2, 3: first, second, third slot of a chi
inline constexpr int32_t kMeldChi3 = 3;
inline constexpr int32_t kMeldPon = 4;
inline constexpr int32_t kMeldOpenKan = 5;  // also a kan added to a pon
inline constexpr int32_t kMeldClosedKan = -1;

// The red fives: circles 5, copies 0 and 1.
inline constexpr int32_t kRedFiveA = 150;
inline constexpr int32_t kRedFiveB = 151;

// The terminals and honours, in the order every walk over them uses.
inline constexpr int kMjTerminalHonourKinds[13] = {1,  9,  11, 19, 21, 29, 31,
                                                   32, 33, 34, 35, 36, 37};
// The kinds that exist, ascending.
inline constexpr int kMjAllKinds[34] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13,
                                        14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 25, 26,
                                        27, 28, 29, 31, 32, 33, 34, 35, 36, 37};

inline constexpr int kKindEast = 31;
inline constexpr int kKindNorth = 34;
inline constexpr int kKindWhite = 35;
inline constexpr int kKindGreen = 36;
inline constexpr int kKindRed = 37;

inline int TileKind(int32_t id) { return id / 10; }
// 0 characters, 1 circles, 2 bamboo, 3 honours.
inline int TileSuit(int32_t id) { return id / 100; }
inline bool KindIsSuited(int k) { return k >= 1 && k <= 29 && k % 10 != 0; }
inline bool KindIsHonour(int k) { return k >= 31 && k <= 37; }
inline bool KindExists(int k) { return KindIsSuited(k) || KindIsHonour(k); }
inline bool KindIsWind(int k) { return k >= 31 && k <= 34; }
inline bool KindIsDragon(int k) { return k >= 35 && k <= 37; }
inline int KindFace(int k) { return k % 10; }
inline bool KindIsTerminal(int k) { return KindIsSuited(k) && (k % 10 == 1 || k % 10 == 9); }
inline bool KindIsSimple(int k) { return KindIsSuited(k) && k % 10 >= 2 && k % 10 <= 8; }
inline bool KindIsTerminalOrHonour(int k) { return KindIsTerminal(k) || KindIsHonour(k); }
// Index check for the per-kind tables.
inline bool KindInTable(int k) { return k >= 0 && k < kMjKinds; }
// Fu of a triplet of the kind: 2 for simples, 4 for terminals and honours.
inline int32_t KindTripletFu(int k) { return KindIsSimple(k) ? 2 : 4; }
