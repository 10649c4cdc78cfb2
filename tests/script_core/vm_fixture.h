// Shared fixture of the script-machine tests: assembles a source with zvoasm, loads it from
// memory, resets the run and runs VmRun headless with a bound on the number of passes. Test
// commands (record, wait for passes) stand in for the engine's commands.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/memory.h"
#include "platform/random.h"
#include "script/error.h"
#include "script/interp.h"
#include "script/object.h"
#include "script/thread.h"
#include "script/value.h"
#include "script/variables.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"
#include "support/test_support.h"
#include "zvoasm.h"

// Keys of the test commands.
constexpr uint32_t kCmdRecord = 0x7E570001;  // record(v): appends v (int, or the text) to the log
constexpr uint32_t kCmdWaitPasses = 0x7E570002;  // wait_passes(n): yields n passes, then 0
constexpr uint32_t kCmdThreadId = 0x7E570003;    // thread_id(): the running thread's id
constexpr uint32_t kCmdPass = 0x7E570004;        // pass(): number of passes so far
constexpr uint32_t kCmdWaitWord = 0x7E570005;    // wait_word(): the frame's wait-until word

// Thrown from the sleep hook, so a script that never finishes fails its test instead of hanging
// it.
struct PassLimit : std::runtime_error {
  PassLimit() : std::runtime_error("VmRun did not finish within the pass limit") {}
};

// SetUp rebuilds the machine from nothing, and TearDown frees it again and compares the live block
// counts with those taken at the start. A derived fixture that overrides either one has to call
// the version here as well, or the commands, the pass bound and the leak check are lost.
class VmTest : public ::testing::Test {
 protected:
  // The commands are plain function pointers without access to the fixture object, so what they
  // share with a test lives in function-local statics. These outlast a single test, which is why
  // SetUp clears them.
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  static int& Passes() {
    static int passes = 0;
    return passes;
  }
  static int& PassMax() {
    static int max = 1000;
    return max;
  }
  // Passes still to wait, by thread, so that threads waiting at the same time count down
  // separately. An entry exists only while its wait is running.
  static std::map<TThread*, int>& Waits() {
    static std::map<TThread*, int> w;
    return w;
  }
  // Counts the calls of the wait command, including the repeated ones, so a wait of n passes adds
  // n + 1.
  static int& WaitRuns() {
    static int n = 0;
    return n;
  }

  // Reads the argument in place without popping it, and logs "-" when called with no argument.
  // Floats go through std::to_string, so 1.5 is logged as "1.500000".
  static int CmdRecord(int argc, int) {
    const TValue* v = argc >= 1 ? VmStackTop() : nullptr;
    if (!v)
      Log().push_back("-");
    else if (v->type == kTypeString)
      Log().push_back(StrText(v->str));
    else if (v->type == kTypeFloat)
      Log().push_back(std::to_string(v->f));
    else
      Log().push_back(std::to_string(v->i));
    VmPushInt(0);
    return 0;
  }
  // Returns 1 while the wait goes on and 0 when it is over. With n = 2 the first call stores 2,
  // lowers it to 1 and yields, the second lowers it to 0 and yields, and the third finishes and
  // pushes argc.
  static int CmdWaitPasses(int argc, int) {
    WaitRuns()++;
    TThread* t = VmCurrentThread();
    auto it = Waits().find(t);
    // The count is taken from the stack only on the first call of a wait; later calls go by the
    // stored entry. Without an argument the count is 0 and the wait ends at once.
    if (it == Waits().end()) it = Waits().emplace(t, argc >= 1 ? VmStackTop()->i : 0).first;
    if (it->second > 0) {
      it->second--;
      VmCurrentFrame()->wait_until = 0xFFFFFFFFu;
      return 1;
    }
    VmCurrentFrame()->wait_until = 0;
    // Without this the thread's next wait would find the used-up entry and end immediately.
    Waits().erase(it);
    VmPushInt(argc);
    return 0;
  }
  static int CmdThreadId(int, int) {
    VmPushInt(VmCurrentThread()->id);
    return 0;
  }
  static int CmdPass(int, int) {
    VmPushInt(Passes());
    return 0;
  }
  static int CmdWaitWord(int, int) {
    VmPushInt(static_cast<int32_t>(VmCurrentFrame()->wait_until));
    return 0;
  }
  // Installed as the sleep hook, it counts passes instead of sleeping. With the default bound of
  // 1000 the 1001st call throws.
  static void CountingSleep(uint32_t) {
    if (++Passes() > PassMax()) throw PassLimit();
  }

  void SetUp() override {
    TestResetPlatform();
    MemSetFailAbove(0);
    VmStateResetAll();
    ObjectFreeAll();
    VmHooksReset();
    VmCommandsReset();
    VmAggSkipReset();
    ThreadIdReset();
    RandomSeed(1);
    RunModeForce(1);
    VmErrorClear();
    Log().clear();
    Waits().clear();
    Passes() = 0;
    PassMax() = 1000;
    WaitRuns() = 0;
    // The hook and the commands below go in after the resets above, which would otherwise remove
    // them.
    VmHooks().sleep = CountingSleep;
    VmCommandRegisterExtra(kCmdRecord, VmCommandKind::Call, CmdRecord);
    VmCommandRegisterExtra(kCmdWaitPasses, VmCommandKind::Wait, CmdWaitPasses);
    VmCommandRegisterExtra(kCmdThreadId, VmCommandKind::Call, CmdThreadId);
    VmCommandRegisterExtra(kCmdPass, VmCommandKind::Call, CmdPass);
    VmCommandRegisterExtra(kCmdWaitWord, VmCommandKind::Call, CmdWaitWord);
    // Taken last, so the baseline holds whatever is still alive after the resets.
    strings_before_ = ValueLiveStrings();
    arrays_before_ = ValueLiveArrays();
  }

  void TearDown() override {
    // Variables, stacks and objects can hold blocks, so they are released before the counts are
    // compared.
    VmStateResetAll();
    ObjectFreeAll();
    VmHooksReset();
    VmCommandsReset();
    RunModeForce(1);
    EXPECT_EQ(ValueLiveStrings(), strings_before_) << "string blocks leaked or freed twice";
    EXPECT_EQ(ValueLiveArrays(), arrays_before_) << "array blocks leaked or freed twice";
  }

  // Source lines get the test command names as raw keys: record -> syscallv 0x7E570001 1 etc.
  static std::string Expand(const std::string& src) {
    std::string out = src;
    auto repl = [&](const std::string& from, const std::string& to) {
      // The search resumes behind the inserted text. The replacement is purely textual, so a
      // command word inside a quoted string is changed too.
      for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
        out.replace(at, from.size(), to);
    };
    repl("RECORD", "syscallv 0x7E570001 1");
    repl("WAITPASSES", "syscallv 0x7E570002 1");
    repl("THREADID", "syscall 0x7E570003 0");
    repl("PASSNO", "syscall 0x7E570004 0");
    repl("WAITWORD", "syscall 0x7E570005 0");
    return out;
  }

  // Returns null after recording a failure if the source does not assemble. A failed load is
  // recorded as well, but does not end the test, so callers check the pointer.
  TObject* Load(const std::string& src, const char* name = "TEST.ZVO", bool scrambled = false) {
    ZvoAsmOutput out;
    ZvoAsmOptions opt;
    opt.scrambled = scrambled;
    if (!ZvoAssemble(Expand(src), &out, opt)) {
      ADD_FAILURE() << "assembler: " << out.error;
      return nullptr;
    }
    labels_ = out.labels;
    std::string err;
    TObject* obj = ObjectLoadImage(name, out.image.data(), out.image.size(), &err);
    EXPECT_NE(obj, nullptr) << err;
    return obj;
  }

  // Resets the run, points thread(0) at `func` and runs until VmRun returns.
  int Run(TObject* obj, const char* func = "main") {
    VmResetRun();
    EXPECT_TRUE(VmStartMain(obj, Crc32String(func)));
    return VmRun();
  }
  int RunSource(const std::string& src, const char* func = "main") {
    TObject* obj = Load(src);
    // The failure is already recorded by Load; -99 only keeps a null object from being started.
    if (!obj) return -99;
    return Run(obj, func);
  }

  static const TValue* Global(const char* name) { return VarFindGlobal(Crc32String(name)); }
  static int32_t GlobalInt(const char* name) {
    const TValue* v = Global(name);
    EXPECT_NE(v, nullptr) << name;
    // EXPECT_NE does not stop the test, so a missing variable yields a conspicuous number instead
    // of a null access.
    return v ? v->i : -12345;
  }
  static float GlobalFloat(const char* name) {
    const TValue* v = Global(name);
    EXPECT_NE(v, nullptr) << name;
    return v ? v->f : -12345.0f;
  }
  static std::string GlobalText(const char* name) {
    const TValue* v = Global(name);
    // The type is checked before str is read, since the value may hold a number.
    if (!v || v->type != kTypeString) return "<not a string>";
    return StrText(v->str);
  }

  // Labels of the source assembled last; each successful assembly replaces them.
  std::map<std::string, uint32_t> labels_;
  int64_t strings_before_ = 0;
  int64_t arrays_before_ = 0;
};
