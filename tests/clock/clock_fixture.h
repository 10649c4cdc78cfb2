// Fixture of the clock tests: the script machine with the clock's commands and hooks installed,
// a virtual clock that each sleeping pass advances (as in a headless run), a fake input the
// tests press, and frame counting through the frame gate.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/env.h"
#include "platform/clock.h"
#include "script/read_marks.h"
#include "script/vm_clock.h"
#include "script_core/vm_fixture.h"
#include "script/save_root.h"

struct FakeInput {
  std::set<int> down;                  // codes held
  std::map<int, uint32_t> taps;        // code -> press time, consumed by triggered()
  std::map<int, int> triggered_calls;  // code -> calls
  int caps_read_skip = 0;
  int caps_auto = 0;
  int ctrl = 0;
  int caps_lock_sets = 0;
  int simulated = 0;
};

// An input event at the start of step 6 of a pass (after `pass` sleeps so far).
struct InputEvent {
  int pass;
  enum { Tap, Press, Release } kind;
  int code;
};

class ClockTest : public VmTest {
 protected:
  static std::vector<InputEvent>& Schedule() {
    static std::vector<InputEvent> s;
    return s;
  }
  static void SnapshotHook() {
    for (const InputEvent& e : Schedule()) {
      if (e.pass != Passes()) continue;
      if (e.kind == InputEvent::Tap) In().taps[e.code] = VmClockNow();
      if (e.kind == InputEvent::Press) In().down.insert(e.code);
      if (e.kind == InputEvent::Release) In().down.erase(e.code);
    }
  }
  static FakeInput& In() {
    static FakeInput in;
    return in;
  }
  static int& Frames() {
    static int n = 0;
    return n;
  }
  static int& LastRedraw() {
    static int r = 0;
    return r;
  }
  // Each pass sleeps on the virtual clock, so timed waits end as in a headless run.
  static void AdvancingSleep(uint32_t ms) {
    if (++Passes() > PassMax()) throw PassLimit();
    PlatformSleep(ms);
  }
  static bool CountingGate(int redraw) {
    Frames()++;
    LastRedraw() = redraw;
    return true;
  }
  static int Pressed(int code) { return In().down.count(code) ? 1 : 0; }
  static uint32_t Triggered(int code) {
    In().triggered_calls[code]++;
    auto it = In().taps.find(code);
    if (it == In().taps.end()) return 0;
    uint32_t t = it->second;
    In().taps.erase(it);
    return t;
  }
  static int CapsReadSkip() { return In().caps_read_skip; }
  static int CapsAuto() { return In().caps_auto; }
  static int Ctrl() { return In().ctrl; }
  static void SetCaps(int on) {
    In().caps_lock_sets++;
    In().caps_read_skip = on ? In().caps_read_skip : 0;
  }
  static void Simulate() { In().simulated++; }

  static void LoadEnvText(const std::string& text) {
    EnvReset();
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    ASSERT_NE(f, nullptr);
    EnvLoadStream(f);
    std::fclose(f);
  }

  void SetUp() override {
    VmTest::SetUp();
    EnvReset();
    ClockStateReset();
    ReadMarkResetAll();
    In() = FakeInput{};
    Frames() = 0;
    LastRedraw() = 0;
    ClockCommandsRegister();
    TClockInput& in = ClockInput();
    in.pressed = Pressed;
    in.triggered = Triggered;
    in.caps_read_skip = CapsReadSkip;
    in.caps_auto = CapsAuto;
    in.ctrl_down = Ctrl;
    in.set_caps_lock = SetCaps;
    in.simulate_press = Simulate;
    VmHooks().reset_run_services = [] {
      ReadMarkLoad();
      VmClearModeFlags();
      ForExec();
    };
    VmHooks().sleep = AdvancingSleep;
    VmHooks().input_snapshot = SnapshotHook;
    VmHooks().input_triggered = Triggered;
    Schedule().clear();
    VmHooks().frame_gate = CountingGate;
    save_root_ = TestMakeTempDir("save");
    SaveRootSet(save_root_);
  }
  void TearDown() override {
    ReadMarkResetAll();
    ClockStateReset();
    EnvReset();
    SaveRootSet("");
    VmTest::TearDown();
  }

  std::string save_root_;
};
