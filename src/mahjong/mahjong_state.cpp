// The module record, its reset, and the bridge between TMahjongState and script variables.
#include <algorithm>
#include <cstring>

#include "base/hash.h"
#include "base/window.h"
#include "mahjong/mahjong.h"
#include "platform/cp932.h"

namespace {

// Keeps the module's single global record and copies its state fields to and from script variables
// by walking one table. Each entry pairs a variable name with a byte offset and a capacity, so
// loading and storing share the same lookup, type check and length clamp. An access object has to
// be installed before a load or store can move any data. The record is reset once during static
// initialisation, and the other functions hand out pointers into it or work on the arrays passed
// to them.
TMahjongVarAccess* g_access = nullptr;

// Capacity 0 is the mark of a plain int; LoadEntry and StoreEntry choose the int or array path by
// it alone.
#define MJ_INT(name, field) \
  { name, offsetof(TMahjongState, field), 0 }
// The capacity is counted in elements, not bytes: com_end is 168 bytes, so 168 / 4 gives 42.
#define MJ_ARR(name, field) \
  { name, offsetof(TMahjongState, field), uint32_t(sizeof(TMahjongState::field) / sizeof(int32_t)) }

// Order matters, because the store selects entries by position. Entries 0 to 54 go both ways, 55
// to 65 (from #kuitan to @InSuv) are only loaded, and 66 to 76 are results that are only stored. A
// new variable must go into the right group, with the matching count constant raised.
const TMahjongBridgeEntry kBridge[kMjBridgedVars + kMjResultVars] = {
    MJ_INT("@M_my_score@GLOBAL", my_score),
    MJ_ARR("@M_my_pre_te#@GLOBAL", my_pre_te),
    MJ_ARR("@M_my_naki_flag#@GLOBAL", my_naki_flag),
    MJ_ARR("@M_my_naki_flag2#@GLOBAL", my_naki_flag2),
    MJ_ARR("@M_my_sute#@GLOBAL", my_sute),
    MJ_INT("@M_my_is_reach@GLOBAL", my_is_reach),
    MJ_INT("@M_my_reach_cyokugo@GLOBAL", my_reach_cyokugo),
    MJ_INT("@M_my_kaze@GLOBAL", my_kaze),
    MJ_INT("@M_my_luck@GLOBAL", my_luck),
    MJ_INT("@M_my_unluck@GLOBAL", my_unluck),
    MJ_INT("@M_tatioya@GLOBAL", tatioya),
    MJ_INT("@M_ba_kaze@GLOBAL", ba_kaze),
    MJ_INT("@M_ba_mawari@GLOBAL", ba_mawari),
    MJ_INT("@M_kan_kazu@GLOBAL", kan_kazu),
    MJ_INT("@M_ba_100ten@GLOBAL", ba_100ten),
    MJ_INT("@M_ba_1000ten@GLOBAL", ba_1000ten),
    MJ_ARR("@M_dora#@GLOBAL", dora),
    MJ_ARR("@M_dora_ura#@GLOBAL", dora_ura),
    MJ_INT("@M_maj_mode@GLOBAL", maj_mode),
    MJ_INT("@M_pi_tumo_nokori@GLOBAL", pi_tumo_nokori),
    MJ_ARR("@M_reach_sel_stat#@GLOBAL", reach_sel_stat),
    MJ_ARR("@M_com_end#@GLOBAL", com_end),
    MJ_ARR("@M_com_end2#@GLOBAL", com_end2),
    MJ_ARR("@M_com_endnaki#@GLOBAL", com_endnaki),
    MJ_ARR("@M_com_endnaki2#@GLOBAL", com_endnaki2),
    MJ_ARR("@M_com_do_reach#@GLOBAL", com_do_reach),
    MJ_ARR("@M_com_do_naki#@GLOBAL", com_do_naki),
    MJ_ARR("@M_com_te_susunda#@GLOBAL", com_te_susunda),
    MJ_ARR("@M_com_is_tenpai#@GLOBAL", com_is_tenpai),
    MJ_INT("@M_com_yuusen@GLOBAL", com_yuusen),
    MJ_ARR("@M_com_sute#@GLOBAL", com_sute),
    MJ_ARR("@M_com_score#@GLOBAL", com_score),
    MJ_ARR("@M_com_kaze#@GLOBAL", com_kaze),
    MJ_ARR("@M_com_pre_te#@GLOBAL", com_pre_te),
    MJ_ARR("@M_com_naki_flag#@GLOBAL", com_naki_flag),
    MJ_ARR("@M_com_naki_flag2#@GLOBAL", com_naki_flag2),
    MJ_ARR("@M_com_is_reach#@GLOBAL", com_is_reach),
    MJ_ARR("@M_com_reach_cyokugo#@GLOBAL", com_reach_cyokugo),
    MJ_ARR("@com_id#@GLOBAL", com_id),
    MJ_ARR("@com_lvl#@GLOBAL", com_lvl),
    MJ_ARR("@com_tuyosa#@GLOBAL", com_tuyosa),
    MJ_ARR("@com_luck#@GLOBAL", com_luck),
    MJ_ARR("@com_unluck#@GLOBAL", com_unluck),
    MJ_ARR("@ply_luck_seed#@GLOBAL", ply_luck_seed),
    MJ_ARR("@ply_unluck_seed#@GLOBAL", ply_unluck_seed),
    MJ_INT("@O_is_tumo_not_wait@GLOBAL", o_is_tumo_not_wait),
    MJ_INT("@O_is_quit@GLOBAL", o_is_quit),
    MJ_INT("@O_winner@GLOBAL", o_winner),
    MJ_INT("@O_is_tenho@GLOBAL", o_is_tenho),
    MJ_INT("@O_is_haitei@GLOBAL", o_is_haitei),
    MJ_INT("@O_is_tumo@GLOBAL", o_is_tumo),
    MJ_INT("@O_is_kan_cyokugo@GLOBAL", o_is_kan_cyokugo),
    MJ_INT("@O_is_kandora_akero@GLOBAL", o_is_kandora_akero),
    MJ_INT("@M_last_sute@GLOBAL", last_sute),
    MJ_INT("@M_last_sute_pl@GLOBAL", last_sute_pl),
    MJ_INT("#kuitan@CONFIG", cfg_kuitan),
    MJ_INT("#tumopin@CONFIG", cfg_tumopin),
    MJ_INT("#uradora@CONFIG", cfg_uradora),
    MJ_INT("#kandora@CONFIG", cfg_kandora),
    MJ_INT("#akau@CONFIG", cfg_akau),
    MJ_INT("#dobon@CONFIG", cfg_dobon),
    MJ_INT("#tonnan@CONFIG", cfg_tonnan),
    MJ_INT("#syairi@CONFIG", cfg_syairi),
    MJ_INT("#oyanagare@CONFIG", cfg_oyanagare),
    MJ_INT("@ConEn@GLOBAL", con_en),
    MJ_INT("@InSuv@GLOBAL", in_suv),
    // Results.
    MJ_ARR("@M_yaku_no#@GLOBAL", yaku_no),
    MJ_ARR("@M_yaku_han#@GLOBAL", yaku_han),
    MJ_INT("@M_yaku_fu_total@GLOBAL", yaku_fu_total),
    MJ_INT("@M_yaku_han_total@GLOBAL", yaku_han_total),
    MJ_INT("@M_yaku_man_total@GLOBAL", yaku_man_total),
    MJ_INT("@M_yaku_score@GLOBAL", yaku_score),
    MJ_INT("@M_yaku_score_ko@GLOBAL", yaku_score_ko),
    MJ_INT("@M_yaku_score_oya@GLOBAL", yaku_score_oya),
    MJ_INT("@M_yaku_is_tumo@GLOBAL", yaku_is_tumo),
    MJ_INT("@M_yaku_is_reach@GLOBAL", yaku_is_reach),
    MJ_INT("@M_yaku_my_kaze@GLOBAL", yaku_my_kaze),
};

#undef MJ_INT
#undef MJ_ARR

// A name beginning with '#' lives in the eternal scope, every other in the global one.
TMahjongVarScope ScopeOf(const char* name) {
  return name[0] == '#' ? TMahjongVarScope::Eternal : TMahjongVarScope::Global;
}

// Finds a variable of the wanted type; shows the missing-variable box otherwise.
bool FindTyped(const char* name, TMahjongVarType want, TMahjongVarRef* ref) {
  // With no access installed the lookup is skipped and control falls through to the box. A true
  // result therefore also guarantees that g_access is non-null, which the load and store functions
  // rely on.
  if (g_access) {
    *ref = g_access->Find(Crc32String(name), ScopeOf(name));
    if (ref->type == want) return true;
  }
  ErrorBox(Cp932Lit("item[%s]が発見できませんでした"), name);
  return false;
}

int32_t* FieldOf(const TMahjongBridgeEntry& e) {
  // The offset is in bytes, hence the step through char* before the cast to int32_t*.
  return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(&g_mahjong_module.state) + e.offset);
}

void LoadEntry(const TMahjongBridgeEntry& e) {
  if (e.capacity == 0)
    MahjongLoadInt(e.name, FieldOf(e));
  else
    MahjongLoadArray(e.name, FieldOf(e), e.capacity);
}

void StoreEntry(const TMahjongBridgeEntry& e) {
  if (e.capacity == 0)
    MahjongStoreInt(e.name, *FieldOf(e));
  else
    MahjongStoreArray(e.name, FieldOf(e), e.capacity);
}

}  // namespace

TMahjongModule g_mahjong_module;

void MahjongReset() {
  // Clears the whole record, results included. g_access lies outside it, so an installed access
  // survives a reset.
  std::memset(&g_mahjong_module, 0, sizeof(g_mahjong_module));
  // An end marker in the first element makes a list empty; the zeros from the memset would not end
  // it.
  g_mahjong_module.state.dora[0] = kMjListEnd;
  g_mahjong_module.state.dora_ura[0] = kMjListEnd;
  // Unlike the lists above, every wall slot gets the marker, not just the first.
  for (int32_t& t : g_mahjong_module.wall.tiles) t = kMjListEnd;
  g_mahjong_module.dora_list[0] = kMjListEnd;
  g_mahjong_module.win.waits[0] = kMjListEnd;
  g_mahjong_module.win.decomps[0].form = -1;
  g_mahjong_module.win.split_pair = -1;
}

namespace {
// The state starts as at program start.
struct TMahjongInit {
  // Runs after g_mahjong_module is constructed, since objects in one source file are initialised
  // in order of definition; keep this object below it.
  TMahjongInit() { MahjongReset(); }
} g_init;
}  // namespace

// The pointers refer to the live state rather than to a copy, so writes through them reach the
// script at the next store. Player 2, for example, gets elements 28 to 41 of each 42-element row.
TMahjongHand MahjongHandOf(int player) {
  TMahjongState& s = g_mahjong_module.state;
  if (player == kMjOwnPlayer) return {s.my_pre_te, s.my_naki_flag, s.my_naki_flag2};
  if (player >= 0 && player < kMjComPlayers)
    return {s.com_pre_te + 14 * player, s.com_naki_flag + 14 * player,
            s.com_naki_flag2 + 14 * player};
  return {};
}

// Tests only the first slot of each group of three. Flags set at slots 0 and 3 but clear at 6 give
// 6.
int MahjongMeldSlots(const int32_t* meld_flags) {
  int m = 0;
  while (m < kMjHandSlots && meld_flags[m] != kMeldConcealed) m += 3;
  // Five groups would step m to 15, one past the 14 slots, so the result is capped.
  return std::min(m, kMjHandSlots);
}

void MahjongSetVarAccess(TMahjongVarAccess* access) { g_access = access; }
TMahjongVarAccess* MahjongGetVarAccess() { return g_access; }
const TMahjongBridgeEntry* MahjongBridgeTable() { return kBridge; }

void MahjongLoadInt(const char* name, int32_t* target) {
  TMahjongVarRef ref;
  if (FindTyped(name, TMahjongVarType::Int, &ref)) *target = g_access->GetInt(ref);
}

void MahjongLoadArray(const char* name, int32_t* target, uint32_t capacity) {
  TMahjongVarRef ref;
  if (!FindTyped(name, TMahjongVarType::IntArray, &ref)) return;
  // If the script array is shorter, the rest of the field keeps its earlier values; if it is
  // longer, the surplus elements are not read.
  uint32_t n = std::min(ref.length, capacity);
  for (uint32_t i = 0; i < n; i++) target[i] = g_access->GetElement(ref, i);
}

void MahjongStoreInt(const char* name, int32_t source) {
  TMahjongVarRef ref;
  if (FindTyped(name, TMahjongVarType::Int, &ref)) g_access->SetInt(ref, source);
}

void MahjongStoreArray(const char* name, const int32_t* source, uint32_t capacity) {
  TMahjongVarRef ref;
  if (!FindTyped(name, TMahjongVarType::IntArray, &ref)) return;
  uint32_t n = std::min(ref.length, capacity);
  for (uint32_t i = 0; i < n; i++) g_access->SetElement(ref, i, source[i]);
}

// A variable that fails its lookup doesn't stop the loop: its field keeps the old value and the
// remaining entries still load.
void MahjongLoadState() {
  for (int i = 0; i < kMjBridgedVars; i++) LoadEntry(kBridge[i]);
}

void MahjongStoreState() {
  for (int i = 0; i < kMjStoredVars; i++) StoreEntry(kBridge[i]);
  // Results are written on every store, not just after an export, so the script receives whatever
  // the state last held, or zeros after a reset.
  for (int i = 0; i < kMjResultVars; i++) StoreEntry(kBridge[kMjBridgedVars + i]);
}
