// Shared fixture of the text tests: a clean text state, a current script thread (hooks take
// their arguments from its stack), the script hook calls recorded with their arguments, a
// settings file of the test's choosing, and a 24-bit page as the console's page.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/env.h"
#include "graphics/page.h"
#include "platform/cp932.h"
#include "script/error.h"
#include "script/thread.h"
#include "script/value.h"
#include "script/vm_state.h"
#include "text/console.h"
#include "text/font_cache.h"
#include "text/history.h"
#include "text/message.h"
#include "text/text_commands.h"
#include "text/text_draw.h"
#include "text/text_hooks.h"

// The last history entry's text.
inline std::string LastEntry() {
  const uint8_t* b = HistoryBufferArea();
  int32_t l = b[kHistoryBytes - 2] | b[kHistoryBytes - 1] << 8;
  if (l < 3) return "";
  return std::string(reinterpret_cast<const char*>(b + kHistoryBytes - l), size_t(l - 3));
}

struct THookCall {
  uint32_t key;
  std::vector<std::string> args;  // ints as decimal text, strings as UTF-8
};

class TextTest : public ::testing::Test {
 protected:
  static std::vector<THookCall>& Calls() {
    static std::vector<THookCall> calls;
    return calls;
  }
  static void Record(uint32_t key, int n) {
    THookCall c{key, {}};
    for (int i = 0; i < n; i++) {
      const TValue* v = VmStackArg(i);
      c.args.push_back(v->type == kTypeString ? Cp932ToUtf8(StrText(v->str)) : std::to_string(v->i));
    }
    for (int i = 0; i < n; i++) VmPop();
    Calls().push_back(c);
  }
  void SetUp() override {
    EnvReset();
    VmStateResetAll();
    TextStateResetAll();
    TextHooksReset();
    TextHooks().event_call = Record;
    Calls().clear();
    VmErrorClear();
    RunModeForce(1);  // reports are counted, no boxes
    thread_ = ThreadCreate(0);
    ThreadSwitch(thread_);
    // A code position for the message output and the replay (which step back over a command).
    thread_->frames[0].code = code_ + 16;
  }
  void TearDown() override {
    TextStateResetAll();
    TextHooksReset();
    VmStateResetAll();
    PageFreeAll();
    EnvReset();
    RunModeForce(0);
  }
  // Loads settings lines ("KEY value").
  static void Settings(const std::string& lines) {
    std::string text = lines + "\n[EOF]\n";
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    EnvLoadStream(f);
    fclose(f);
  }
  // A console on a new 640 x 480 page.
  TPage* ConsolePage() {
    TPage* p = PageCreate24(640, 480);
    console_set(PageHandle(p), 0, 0, 640, 480);
    return p;
  }
  static std::string Cp(const char* utf8) { return Utf8ToCp932(utf8); }
  static int CallCount(uint32_t key) {
    int n = 0;
    for (const THookCall& c : Calls()) n += c.key == key;
    return n;
  }
  TThread* thread_ = nullptr;
  uint8_t code_[32] = {};
};
