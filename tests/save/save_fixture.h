// Shared fixture of the save tests: a temporary save root and registry, the script machine
// fixture with the save and core commands, and helpers to make values, read file words and
// compare the live state byte for byte.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/env.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/regstore.h"
#include "script/save.h"
#include "script/save_root.h"
#include "script/sysfile.h"
#include "script_core/vm_fixture.h"

void CoreCommandsRegister();

inline uint32_t SaveRd32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}
inline void SaveWr32(std::string* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<char>(v >> (8 * i));
}

class SaveTest : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    saved_root_ = SaveRootGet();
    dir_ = TestMakeTempDir("save");
    SaveRootSet(dir_);
    RegStoreSetRoot(FsJoin(dir_, "registry"));
    EnvReset();
    SysFileStateReset();
    SaveStateReset();
    SaveHooksReset();
    SaveCommandsRegister();
    CoreCommandsRegister();
    SysFileCommandsRegister();
  }
  void TearDown() override {
    SaveStateReset();
    SaveHooksReset();
    EnvReset();
    SysFileStateReset();
    SaveRootSet(saved_root_);
    VmTest::TearDown();
  }
  static std::string SlotPath(int32_t slot) { return SaveDataHostPath(SaveSlotFileName(slot)); }
  static std::string Bytes(const std::string& path) {
    std::string b;
    if (!FsReadFile(path, &b)) return "<missing>";
    return b;
  }
  // A global of the given type; the caller fills the payload.
  static TValue* AddGlobal(const char* name, uint8_t type) {
    if (!g_vm.global.recs) VarGlobalsReset();
    TValue* v = VarTableAppend(&g_vm.global, Crc32String(name), kScopeGlobal);
    v->type = type;
    return v;
  }
  static TValue* AddThreadVar(const char* name, uint8_t type) {
    TThread* t0 = ThreadFindById(0);
    TValue* v = VarTableAppend(&t0->vars, Crc32String(name), kScopeThread);
    v->type = type;
    return v;
  }
  // Everything a load may touch, as bytes: the globals and thread(0)'s variables and stack
  // with their texts and elements, its frames, the history area, the sound block.
  static std::string LiveState() {
    std::string out;
    auto value = [&](const TValue& v) {
      out.append(reinterpret_cast<const char*>(&v.hash), 4);
      out += static_cast<char>(v.type);
      out += static_cast<char>(v.scope);
      if (v.type == kTypeString) {
        out.append(StrText(v.str), v.str->length);
      } else if (ValueIsBlock(v.type)) {
        out.append(reinterpret_cast<const char*>(&v.arr->d1), 12);
        for (int32_t i = 0; i < v.arr->count; ++i) {
          const TArrayElem& e = ArrayElems(v.arr)[i];
          if (v.type == kTypeStringArray) out.append(StrText(e.s), e.s->length);
          else out.append(reinterpret_cast<const char*>(&e.bits), 4);
        }
      } else {
        out.append(reinterpret_cast<const char*>(&v.bits), 4);
      }
    };
    for (int32_t i = 0; i < g_vm.global.count; ++i) value(g_vm.global.recs[i]);
    out += '|';
    if (TThread* t0 = ThreadFindById(0)) {
      for (int32_t i = 0; i < t0->vars.count; ++i) value(t0->vars.recs[i]);
      out += '|';
      for (int32_t i = 0; i < t0->frames[t0->depth].sp; ++i) value(t0->stack[i]);
      out.append(reinterpret_cast<const char*>(t0->frames), sizeof(TFrame) * size_t(t0->depth + 1));
    }
    out.append(reinterpret_cast<const char*>(SaveHooks().history_area()), kSaveHistorySize);
    uint8_t sound[kSaveSoundSize];
    SaveHooks().sound_save(sound);
    out.append(reinterpret_cast<const char*>(sound), sizeof sound);
    return out;
  }
  // A fresh run whose thread(0) stands in a small object; with open, saving is allowed and
  // save points are enabled.
  bool ReadyToSave(bool open = true) {
    TObject* obj = Load("func main\n  ret\n");
    if (!obj) return false;
    VmResetRun();
    ThreadFindById(0)->frames[0].code = obj->code;
    SaveSetAllowed(open);
    SavePointsSetEnabled(open);
    return true;
  }
  // The run loop's part after a load request: reset, load, run again.
  int ResumeAfterLoad() {
    VmResetRun();
    if (SaveFileLoad() != 1) return -100;
    SaveSoundRestore();
    return VmRun();
  }
  // A command argument: an int or a text.
  struct Arg {
    Arg(int32_t v) : i(v) {}
    Arg(const char* t) : is_text(true), text(t) {}
    Arg(const std::string& t) : is_text(true), text(t) {}
    bool is_text = false;
    int32_t i = 0;
    std::string text;
  };
  // Runs a command of the table by name on the current thread as the dispatcher would and
  // returns its result as text (ints in decimal).
  static std::string Cmd(const char* name, std::vector<Arg> args = {}) {
    size_t n = 0;
    const VmCommandInfo* table = VmCommandTable(&n);
    const VmCommandInfo* info = nullptr;
    for (size_t k = 0; k < n; ++k)
      if (std::strcmp(table[k].name, name) == 0) info = &table[k];
    if (!info || !info->fn) {
      ADD_FAILURE() << "no command " << name;
      return "";
    }
    int32_t base = g_vm.frame->sp;
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
      if (it->is_text) VmPushString(it->text.c_str());
      else VmPushInt(it->i);
    }
    int argc = static_cast<int>(args.size());
    info->fn(argc, 0);
    if (info->kind != VmCommandKind::Direct) VmStackCut(base, g_vm.frame->sp, 0);
    const TValue* r = VmStackTop();
    std::string out = r->type == kTypeString ? StrText(r->str) : std::to_string(r->i);
    VmStackCut(base, g_vm.frame->sp, 1);
    return out;
  }
  std::string dir_, saved_root_;
};
