// Game state of the mahjong module and the bridge to the script variables. Scripts own the
// game's state: before each mahjong command the bridge copies 66 script variables into
// TMahjongState (MahjongLoadState) and afterwards copies 55 of them and the 11 result variables
// back (MahjongStoreState). The bridge reaches the variables through TMahjongVarAccess, which the
// script engine implements; a variable that is missing or of the wrong type raises an OK box
// and is skipped. Called by the mahjong commands; the tests install their own variable store.
#pragma once
#include <cstddef>
#include <cstdint>

#include "mahjong/mahjong_tiles.h"

// The module's copies of the bridged variables (one field per variable, in bridge order), then
// the result variables. Computer player n's rows are ints 14n..14n+13 (40n..40n+39 for discards).
struct TMahjongState {
  int32_t my_score;
  int32_t my_pre_te[14];
  int32_t my_naki_flag[14];
  int32_t my_naki_flag2[14];
  int32_t my_sute[40];
  int32_t my_is_reach;
  int32_t my_reach_cyokugo;
  int32_t my_kaze;
  int32_t my_luck;
  int32_t my_unluck;
  int32_t tatioya;
  int32_t ba_kaze;
  int32_t ba_mawari;
  int32_t kan_kazu;
  int32_t ba_100ten;
  int32_t ba_1000ten;
  int32_t dora[12];
  int32_t dora_ura[12];
  int32_t maj_mode;
  int32_t pi_tumo_nokori;
  int32_t reach_sel_stat[14];
  int32_t com_end[42];
  int32_t com_end2[42];
  int32_t com_endnaki[42];
  int32_t com_endnaki2[42];
  int32_t com_do_reach[3];
  int32_t com_do_naki[3];
  int32_t com_te_susunda[3];
  int32_t com_is_tenpai[3];
  int32_t com_yuusen;
  int32_t com_sute[120];
  int32_t com_score[3];
  int32_t com_kaze[3];
  int32_t com_pre_te[42];
  int32_t com_naki_flag[42];
  int32_t com_naki_flag2[42];
  int32_t com_is_reach[3];
  int32_t com_reach_cyokugo[3];
  int32_t com_id[3];
  int32_t com_lvl[3];
  int32_t com_tuyosa[3];
  int32_t com_luck[3];
  int32_t com_unluck[3];
  int32_t ply_luck_seed[3];
  int32_t ply_unluck_seed[3];
  int32_t o_is_tumo_not_wait;
  int32_t o_is_quit;
  int32_t o_winner;
  int32_t o_is_tenho;
  int32_t o_is_haitei;
  int32_t o_is_tumo;
  int32_t o_is_kan_cyokugo;
  int32_t o_is_kandora_akero;
  int32_t last_sute;
  int32_t last_sute_pl;
  int32_t cfg_kuitan;
  int32_t cfg_tumopin;
  int32_t cfg_uradora;
  int32_t cfg_kandora;
  int32_t cfg_akau;
  int32_t cfg_dobon;
  int32_t cfg_tonnan;
  int32_t cfg_syairi;
  int32_t cfg_oyanagare;
  int32_t con_en;
  int32_t in_suv;
  // Results, written by the store only; changed only by mahjong_yaku_export.
  int32_t yaku_no[8];
  int32_t yaku_han[8];
  int32_t yaku_fu_total;
  int32_t yaku_han_total;
  int32_t yaku_man_total;
  int32_t yaku_score;
  int32_t yaku_score_ko;
  int32_t yaku_score_oya;
  int32_t yaku_is_tumo;
  int32_t yaku_is_reach;
  int32_t yaku_my_kaze;
};

// One player's hand: references to its three 14-slot rows in TMahjongState.
struct TMahjongHand {
  int32_t* tiles = nullptr;        // tile ids; melds first, slot 13 the drawn tile or 600
  int32_t* meld_flags = nullptr;   // kMeld* per slot
  int32_t* called_from = nullptr;  // 1 in the slot holding the tile taken from a discard
};

// The hand of player 0-2 (computer) or 3 (own); all references null for another player.
TMahjongHand MahjongHandOf(int player);
// Number of meld slots at the start of the hand (steps of three while the flag is non-zero),
// at most 14.
int MahjongMeldSlots(const int32_t* meld_flags);

// ---- Variable access, implemented by the script engine ------------------------------------

enum class TMahjongVarScope : uint8_t { Global, Eternal };
enum class TMahjongVarType : uint8_t { Missing, Int, IntArray, Other };

// A found variable. `length` is the number of int elements the bridge may use: all elements of
// a one- or two-dimensional array, of a three-dimensional one those whose outermost index is 0.
struct TMahjongVarRef {
  TMahjongVarType type = TMahjongVarType::Missing;
  void* var = nullptr;  // the engine's own reference, passed back unchanged
  uint32_t length = 0;
};

class TMahjongVarAccess {
 public:
  virtual ~TMahjongVarAccess() = default;
  // Looks a variable up by the CRC-32 of its full name (suffix included) in one scope.
  virtual TMahjongVarRef Find(uint32_t name_hash, TMahjongVarScope scope) = 0;
  virtual int32_t GetInt(const TMahjongVarRef& ref) = 0;
  virtual void SetInt(const TMahjongVarRef& ref, int32_t value) = 0;
  // Element i of an int array, 0 <= i < ref.length.
  virtual int32_t GetElement(const TMahjongVarRef& ref, uint32_t index) = 0;
  virtual void SetElement(const TMahjongVarRef& ref, uint32_t index, int32_t value) = 0;
};

// Installs the engine's variable access (null: every variable counts as missing).
void MahjongSetVarAccess(TMahjongVarAccess* access);
TMahjongVarAccess* MahjongGetVarAccess();

// One bridged variable: full name, the field in TMahjongState, capacity (0 for an int).
struct TMahjongBridgeEntry {
  const char* name;
  size_t offset;
  uint32_t capacity;
};
inline constexpr int kMjBridgedVars = 66;
inline constexpr int kMjStoredVars = 55;  // the first 55 are written back
inline constexpr int kMjResultVars = 11;
// The 66 bridged variables in load order, then the 11 result variables.
const TMahjongBridgeEntry* MahjongBridgeTable();

// Copies the 66 bridged variables into the state.
void MahjongLoadState();
// Copies variables 1 to 55, then the 11 results, back into the script.
void MahjongStoreState();
// One variable each way. A missing variable, or one of the wrong type, shows the box and changes
// nothing; an array copies no more than the shorter of the two lengths.
void MahjongLoadInt(const char* name, int32_t* target);
void MahjongLoadArray(const char* name, int32_t* target, uint32_t capacity);
void MahjongStoreInt(const char* name, int32_t source);
void MahjongStoreArray(const char* name, const int32_t* source, uint32_t capacity);
