// Target-hand seeding of the mahjong module. Before a hand is played the script gives every
// computer player a target: 14 tile kinds with the plan of which form runs, triplets and the
// pair, a riichi and a calls flag and a progress value (mahjong_com_seed_hands). The driver
// ranks the players by a random weight, favours the highest, builds each target with the
// generator of the player's pattern code (mahjong_patterns) from the primitives here, and
// reserves the favoured player's tiles in the wall. The computer players (mahjong_ai) then play
// toward these targets. Every random number is RandomNext() reduced with the remainder operator.
#pragma once
#include <cstdint>

// The work record of one target (reset before each computer player).
struct TSeedWork {
  int32_t kinds[14];       // tile kinds, -1 for an empty entry; filled from entry 0 upward
  int32_t meld_flags[14];  // 1, 2, 3 a run's tiles; 4 a triplet's; 0 the pair and empty entries
  int32_t remaining[40];   // per kind: tiles this target has not used yet
  int32_t riichi;          // becomes @M_com_do_reach#
  int32_t calls;           // becomes @M_com_do_naki#
};

// Services the seeding takes from other areas; each has a working default.
struct TMahjongHooks {
  int (*difficulty)();  // the NANIDO user setting, 0 to 4 (default 1)
};
TMahjongHooks& MahjongHooks();

// Tile classes of the primitives. The numbering differs between pairs, triplets and runs.
enum TPairClass : int {
  kPairAny = 0,
  kPairSimple,
  kPairCharacters,
  kPairCircles,
  kPairBamboo,
  kPairHonour,
  kPairTerminalOrHonour,
  kPairDragon,
};
enum TTripletClass : int {
  kTripletAny = 0,
  kTripletSimple,
  kTripletCharacters,
  kTripletCircles,
  kTripletBamboo,
  kTripletHonour,
  kTripletDragon,
  kTripletTerminalOrHonour = 8,
};
enum TRunClass : int {
  kRunAny = 0,
  kRunSimple,
  kRunCharacters,
  kRunCircles,
  kRunBamboo,
  kRunTerminal = 6,
};
// Class of a suit (0 characters, 1 circles, 2 bamboo) in each numbering.
inline int SuitClass(int suit) { return kPairCharacters + suit; }

// Per-kind class bits (a kind is in class c when bit c is set; 0: not a kind / no run start).
bool SeedPairInClass(int kind, int cls);
bool SeedTripletInClass(int kind, int cls);
bool SeedRunInClass(int low, int cls);

// Attempts after which a retry loop that may never succeed gives up and takes the general form.
inline constexpr int kSeedAttemptBound = 10000;

TSeedWork& SeedWork();
// Whether the target being built belongs to the favoured player.
bool SeedIsFavoured();
// The player count of the game (@M_maj_mode).
int SeedPlayers();
// Reset for a new target: remaining counts of the player count, entries empty, flags 0.
void SeedReset();
// random mod n (n > 0) and a chance of num in den decided by one random number.
int SeedRandom(int n);
bool SeedChance(int num, int den);

// Writes one entry at the first empty one and lowers the kind's remaining count; the index, -1
// when the target is full.
int SeedPut(int kind, int32_t meld_flag);
void SeedPutPair(int kind);
int SeedPutTriplet(int kind);
int SeedPutRun(int low);
// Empty entries left.
int SeedFreeEntries();

// The primitives.
void SeedAddPair(int pair_class);
int SeedAddTriplet(int triplet_class);
int SeedAddRun(int run_class);
// Sorts players by weight, highest first; equal weights keep their order.
void SeedSortByWeight(int32_t* weights, int32_t* players, int n);
// The seeding driver, the command body (bridged state loaded).
int32_t SeedComHands();
