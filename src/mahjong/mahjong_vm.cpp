// The mahjong module's link to the script machine: its variable access over the eternal and
// global tables, and the registration of its commands.
#include "mahjong/mahjong_vm.h"

#include "mahjong/mahjong.h"
#include "mahjong/mahjong_state.h"
#include "script/dispatch.h"
#include "script/value.h"
#include "script/variables.h"

namespace {

// Lets the mahjong module read and write script variables by name hash, and binds its commands to
// the script machine. A lookup returns a reference that points straight at the variable found, and
// later reads and writes go through that pointer, so no value has to be stored back afterwards.
// Registration hands the module the one shared accessor first and then ties each command function
// to a fixed hash.
class VmVarAccess final : public TMahjongVarAccess {
 public:
  TMahjongVarRef Find(uint32_t name_hash, TMahjongVarScope scope) override {
    TValue key{};
    key.hash = name_hash;
    // Every scope other than Eternal is looked up as global.
    key.scope = scope == TMahjongVarScope::Eternal ? kScopeEternal : kScopeGlobal;
    TValue* v = VarFind(&key, nullptr);
    TMahjongVarRef ref;
    // For an unknown name the reference goes back as constructed, with neither var nor type filled
    // in.
    if (!v) return ref;
    ref.var = v;
    if (v->type == kTypeInt) {
      ref.type = TMahjongVarType::Int;
    } else if (v->type == kTypeIntArray && v->arr) {
      ref.type = TMahjongVarType::IntArray;
      // Of a three-dimensional array only the elements whose outermost index is 0.
      int64_t n = v->arr->d1 > 1 ? int64_t(v->arr->d2) * v->arr->d3 : v->arr->count;
      // The cap keeps the length within the stored elements, and a negative count becomes 0. With
      // d1 = 2, d2 = 3, d3 = 40 and count = 240 the length is 120.
      if (n > v->arr->count) n = v->arr->count;
      ref.length = n < 0 ? 0 : static_cast<uint32_t>(n);
    } else {
      ref.type = TMahjongVarType::Other;
    }
    return ref;
  }
  // The type is not checked here, so the caller must pass a reference that Find marked as Int.
  int32_t GetInt(const TMahjongVarRef& ref) override { return static_cast<TValue*>(ref.var)->i; }
  void SetInt(const TMahjongVarRef& ref, int32_t value) override { static_cast<TValue*>(ref.var)->i = value; }
  int32_t GetElement(const TMahjongVarRef& ref, uint32_t index) override {
    TValue* v = static_cast<TValue*>(ref.var);
    // An index at or past the length reads as 0 without touching the array.
    return index < ref.length ? ArrayElems(v->arr)[index].i : 0;
  }
  void SetElement(const TMahjongVarRef& ref, uint32_t index, int32_t value) override {
    TValue* v = static_cast<TValue*>(ref.var);
    // Writes at or past the length are dropped, matching the reads.
    if (index < ref.length) ArrayElems(v->arr)[index].i = value;
  }
};

// Needs static lifetime, because the module is given its address.
VmVarAccess g_access;

}  // namespace

void MahjongCommandsRegister() {
  MahjongSetVarAccess(&g_access);
  VmCommandRegisterTyped<MahjongCmdWallShuffle>(0xFAF17B1Cu);
  VmCommandRegisterTyped<MahjongCmdSeatWinds>(0x1F5A14D4u);
  VmCommandRegisterTyped<MahjongCmdSortHand>(0xEBB5886Cu);
  VmCommandRegisterTyped<MahjongCmdDealOwnHand>(0xF5E5BE93u);
  VmCommandRegisterTyped<MahjongCmdOwnTumo>(0xD583668Cu);
  VmCommandRegisterTyped<MahjongCmdTumo>(0x62442EC6u);
  VmCommandRegisterTyped<MahjongCmdTumoKind>(0x1CD5BCA8u);
  VmCommandRegisterTyped<MahjongCmdReturnTile>(0xDA60F137u);
  VmCommandRegisterTyped<MahjongCmdAddDora>(0x2E99E98Cu);
  VmCommandRegisterTyped<MahjongCmdOwnWinCheck>(0x5C9761C5u);
  VmCommandRegisterTyped<MahjongCmdComWinCheck>(0xAEFC64DAu);
  VmCommandRegisterTyped<MahjongCmdYakuExport>(0xE316A8F2u);
  VmCommandRegisterTyped<MahjongCmdReachCheck>(0x2C18D5A9u);
  VmCommandRegisterTyped<MahjongCmdKanCheck>(0xB758AC4Eu);
  VmCommandRegisterTyped<MahjongCmdKan>(0x850EECF4u);
  VmCommandRegisterTyped<MahjongCmdPon>(0xD481E1A2u);
  VmCommandRegisterTyped<MahjongCmdChi>(0xE5A2CE14u);
  VmCommandRegisterTyped<MahjongCmdFuritenCheck>(0x6DDEB30Eu);
  VmCommandRegisterTyped<MahjongCmdTenpaiCheck>(0x23D5D11Du);
  VmCommandRegisterTyped<MahjongCmdExhaustiveDraw>(0x50CD2DCAu);
  VmCommandRegisterTyped<MahjongCmdComSeedHands>(0x269BDA78u);
  VmCommandRegisterTyped<MahjongCmdComTumo>(0xF0FD9886u);
  VmCommandRegisterTyped<MahjongCmdComDiscardSlot>(0x45E32EA6u);
  VmCommandRegisterTyped<MahjongCmdComDiscard>(0xBEF4EDFAu);
  VmCommandRegisterTyped<MahjongCmdComRebuildHand>(0x0D36E2A7u);
  VmCommandRegisterTyped<MahjongCmdComRestoreHand>(0xBB9D7A7Fu);
  VmCommandRegisterTyped<MahjongCmdComPon>(0xCA5C98F2u);
  VmCommandRegisterTyped<MahjongCmdComChi>(0xFB7FB744u);
}

void MahjongInstallHooks(int (*difficulty)()) {
  // A null pointer leaves the current hook in place.
  if (difficulty) MahjongHooks().difficulty = difficulty;
}
