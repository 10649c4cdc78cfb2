// Hand-pattern generators of the target-hand seeding. Every computer player has a pattern code
// (@com_lvl#, 1 to 106) that picks what kind of target its seeding builds: flushes, simples,
// seven pairs, thirteen orphans, dragons, straights, hands on one chosen kind, or a random
// mixture of these, each with its riichi and calls behaviour. The table of codes is data: for
// each code its always-own flag, its weighted alternatives and the flags it leaves. Called by the
// seeding driver (mahjong_seed) on a freshly reset TSeedWork.
#pragma once

inline constexpr int kSeedPatternCodes = 106;

// Whether the code always builds its own hand (otherwise half of the time a generic one).
bool SeedPatternAlwaysOwn(int code);
// Runs the code's own generator (a code outside 1 to 106 runs nothing).
void SeedPatternOwn(int code);
// Chooses and runs the generator for a pattern code, generic sets included.
void SeedRunPattern(int code);
