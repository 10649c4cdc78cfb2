// The wait and mode commands of the dispatcher. The first argument is the one on top of the
// stack. A waiting command keeps its wait-until time (VM ms) in the frame's wait word; while it
// must wait it returns nonzero without pushing, so that the dispatcher runs the instruction
// again next pass with its arguments still on the stack.
#include <cstdlib>

#include "base/env.h"
#include "script/dispatch.h"
#include "script/operators.h"
#include "script/thread.h"
#include "script/value.h"
#include "script/vm_clock.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"

namespace {

// ClockWaitTime moves a sum that lands on this value down by one, so a timed wait can't turn into
// an endless one.
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

int32_t ArgInt(int i, int argc) { return VmArgInt(argc, i); }

double ArgDouble(int i, int argc) { return VmArgDouble(argc, i); }

// Pushes the result and returns 0, which marks the command as finished; a command that must wait
// returns 1 without coming here.
int Done(int32_t result) {
  VmPushInt(result);
  return 0;
}

// A wait-until time further than twelve hours from the frame time ends the wait.
bool GuardFires(uint32_t wait_until, uint32_t now) {
  if (wait_until == kWaitForever) return false;
  // The wrapped difference is read as signed, so times on both sides of now are measured, and
  // widening it before llabs keeps the most negative value defined. A wait of 50000000 ms exceeds
  // the 43200000 limit and ends on its second pass.
  return std::llabs(static_cast<int64_t>(static_cast<int32_t>(wait_until - now))) > kClockWaitGuardMs;
}

// The pending marks are only read, but triggered() consumes the press, so a second call no longer
// reports bits 8, 16 and 32. A pending 130 together with a press of 34 gives 1 + 16 = 17.
int32_t ButtonMask(const TThread* t) {
  TClockInput& in = ClockInput();
  int32_t mask = 0;
  if (t->pending[kResume130]) mask |= 1;
  if (t->pending[kResume131]) mask |= 2;
  if (t->pending[kResume136]) mask |= 4;
  if (in.triggered(33)) mask |= 8;
  if (in.triggered(34)) mask |= 16;
  if (in.triggered(147)) mask |= 32;
  return mask;
}

void ClearPending(TThread* t) { t->pending[0] = t->pending[1] = t->pending[2] = 0; }

int CmdWait(int argc, int) {
  TThread* t = g_vm.thread;
  TFrame* f = g_vm.frame;
  uint32_t now = g_vm.frame_time;
  // A zero wait word means the instruction runs for the first time; later passes find the stored
  // time and go on to the end test.
  if (f->wait_until == 0) {
    int32_t ms = ArgInt(0, argc);
    if (ms >= 0) {
      f->wait_until = ClockWaitTime(now + static_cast<uint32_t>(ms));
      if (ms == 0 && EnvNoUpdateOnWait0() != 0) VmClockCatchUpSet(true);
    } else if (ms == -2) {
      // Catch up: the passes run back to back, without frames, until this wait ends.
      f->wait_until = ClockWaitTime(now - 10);
      // Called after the wait word is set, because HookCatchUp takes a zero word in the recorded
      // frame as a wait given up. The time stored is already past, so the next pass can end the
      // wait.
      VmClockCatchUpSet(true);
    } else {
      f->wait_until = kWaitForever;
    }
    // Even a wait of 0 ms takes this exit, so the command never finishes in the pass that starts
    // it.
    return 1;
  }
  uint32_t until = f->wait_until;
  // VmSkipNow can use up presses and clear read-skip, so the order matters: it is asked only for
  // thread 0 and only while that thread is running. Skipping doesn't shorten waits of other
  // threads.
  bool end = t->state != kThreadRunning || (t->id == 0 && VmSkipNow() != 0) ||
             (until != kWaitForever && ClockReached(now, until)) || GuardFires(until, now);
  if (!end) return 1;
  f->wait_until = 0;
  VmClockCatchUpSet(false);
  return Done(0);
}

// Waits until a duration after a given base time, and can finish in its first pass if that time
// has gone by. Skip modes are not consulted here.
int CmdWaitFrom(int argc, int) {
  TFrame* f = g_vm.frame;
  uint32_t now = g_vm.frame_time;
  if (f->wait_until == 0) {
    uint32_t base = static_cast<uint32_t>(ArgInt(0, argc));
    int32_t duration = ArgInt(1, argc);
    int64_t distance = std::llabs(static_cast<int64_t>(static_cast<int32_t>(now - base)));
    // A base ten or more durations away is dropped in favour of now. With now 1000 and duration
    // 50, base 700 is 300 away and gives 750, while base 400 is 600 away and gives 1050.
    uint32_t from = distance < 10 * int64_t{duration} ? base : now;
    f->wait_until = ClockWaitTime(from + static_cast<uint32_t>(duration));
  }
  uint32_t until = f->wait_until;
  if (!ClockReached(now, until) && !GuardFires(until, now)) return 1;
  f->wait_until = 0;
  uint32_t late = now - 10;
  // The result is the planned time, but at most 10 ms behind now: a target of 750 reached at 1000
  // returns 990.
  return Done(static_cast<int32_t>(ClockReached(until, late) ? until : late));
}

int CmdWaitInput(int, int) {
  TThread* t = g_vm.thread;
  TFrame* f = g_vm.frame;
  uint32_t now = g_vm.frame_time;
  if (f->wait_until == 0) {
    // Presses of the wheel and Space from before the wait do not count; a button already
    // pending ends the wait at once.
    TClockInput& in = ClockInput();
    in.triggered(33);
    in.triggered(34);
    in.triggered(147);
  } else if (!ClockReached(now, f->wait_until)) {
    return 1;
  }
  int32_t mask = ButtonMask(t);
  if (mask == 0) {
    // A nonzero word keeps the next pass from discarding fresh presses as the first pass does, and
    // puts the next poll at least 1 ms later.
    f->wait_until = ClockWaitTime(now + 1);
    return 1;
  }
  ClearPending(t);
  f->wait_until = 0;
  return Done(mask);
}

int CmdInputMask(int, int) { return Done(ButtonMask(g_vm.thread)); }

// Polls the buttons anew on each pass without testing the stored time. Once all four are up it
// drops the pending marks, so a press made before the release can't answer a later CmdWaitInput.
int CmdWaitRelease(int, int) {
  TFrame* f = g_vm.frame;
  TClockInput& in = ClockInput();
  if (in.pressed(130) || in.pressed(131) || in.pressed(136) || in.pressed(147)) {
    f->wait_until = ClockWaitTime(g_vm.frame_time + 1);
    return 1;
  }
  ClearPending(g_vm.thread);
  f->wait_until = 0;
  return Done(0);
}

int CmdWaitFrame(int argc, int) {
  TFrame* f = g_vm.frame;
  uint32_t now = g_vm.frame_time;
  if (f->wait_until == 0) {
    f->wait_until = ClockWaitTime(now + 1);
    // The wait ends only when the counter differs from this saved value and the clock has moved
    // on. Testing for difference, not order, keeps it right when the counter wraps.
    f->wait2 = static_cast<int32_t>(g_vm.frame_counter);
    // The flag is the first argument; without one the frame is redrawn.
    if (ArgInt(0, argc) == 0) g_vm.redraw = 1;
    return 1;
  }
  // While the lock count is nonzero neither test applies, and the wait ends on this pass instead
  // of holding out for a frame.
  if (VmHooks().screen_update_lock_count() == 0) {
    if (!ClockReached(now, f->wait_until) || static_cast<uint32_t>(f->wait2) == g_vm.frame_counter) {
      f->wait_until = ClockWaitTime(now + 1);
      return 1;
    }
  }
  f->wait_until = 0;
  f->wait2 = 0;
  return Done(0);
}

int CmdClockScale(int argc, int) {
  VmClockSetScale(ArgDouble(0, argc));
  return Done(0);
}

// The mode is a template argument because the command table stores plain function pointers with no
// extra data. Modes 6 and 7 are set by CmdSkipToNextChoice and CmdForcedSkipEnd instead.
template <int Mode>
int CmdSkipMode(int, int) {
  VmSetSkipMode(Mode);
  return Done(0);
}

// Writes the flags directly, so unlike VmSetSkipMode it leaves forced alone and ignores fast_mode.
// Mask 5 turns on skip and auto and clears read-skip.
int CmdSkipFlagsSet(int argc, int) {
  int32_t mask = ArgInt(0, argc);
  TClockFlags& c = ClockFlags();
  c.skip = mask & 1;
  c.read_skip = (mask >> 1) & 1;
  c.auto_mode = (mask >> 2) & 1;
  return Done(0);
}

int CmdSkipFlags(int, int) {
  if (ClockInput().ctrl_down()) return Done(0);
  const TClockFlags& c = ClockFlags();
  // Same bit layout as CmdSkipFlagsSet takes.
  return Done(c.auto_mode * 4 + c.read_skip * 2 + (c.skip != 0 ? 1 : 0));
}

int CmdSkipNow(int, int) { return Done(VmSkipNow()); }
int CmdLineRead(int, int) { return Done(VmLineAlreadyRead()); }
int CmdForcedSkip(int, int) { return Done(VmForcedSkipOn()); }

int CmdForcedSkipEnd(int, int) {
  int was = VmForcedSkipOn();
  // Mode 7 clears skip, read-skip and auto as well as forced, so it is set only if a forced skip
  // was on; otherwise the player's modes would be lost.
  if (was) VmSetSkipMode(7);
  return Done(was);
}

int CmdSkipToNextChoice(int, int) {
  if (ClockFlags().next_choice) {
    ClockInput().simulate_press();
    VmSetSkipMode(6);
  }
  return Done(0);
}

int CmdAutoMode(int, int) { return Done(VmAutoModeOn()); }

int CmdAutoSkipSet(int argc, int) {
  ClockFlags().auto_skip = ArgInt(0, argc);
  return Done(0);
}

int CmdFastModeSet(int argc, int) {
  FastModeSet(ArgInt(0, argc));
  return Done(0);
}

int CmdNoSkipBegin(int, int) {
  int& n = ClockFlags().noskip;
  int was_zero = n == 0 ? 1 : 0;
  // The addition is done unsigned because signed overflow is undefined. Only the begin that finds
  // the count at zero pushes 1.
  n = static_cast<int>(static_cast<uint32_t>(n) + 1u);
  return Done(was_zero);
}

// Clears the whole count instead of lowering it by one, so a single end undoes any number of
// begins.
int CmdNoSkipEnd(int, int) {
  ClockFlags().noskip = 0;
  return Done(0);
}

int ChoiceSet(int* flag) {
  *flag = 1;
  // The refresh comes after the flag is written, so a menu that reads it sees the new value.
  VmHooks().menu_refresh();
  return Done(0);
}

int ChoiceTake(int* flag) {
  int was = *flag;
  *flag = 0;
  VmHooks().menu_refresh();
  return Done(was);
}

int CmdNextChoiceSet(int, int) { return ChoiceSet(&ClockFlags().next_choice); }
int CmdNextChoiceTake(int, int) { return ChoiceTake(&ClockFlags().next_choice); }
int CmdPrevChoiceSet(int, int) { return ChoiceSet(&ClockFlags().prev_choice); }
int CmdPrevChoiceTake(int, int) { return ChoiceTake(&ClockFlags().prev_choice); }

// A missing argument, a non-string or a null string clears the search text.
int CmdReadSearchSet(int argc, int) {
  const TValue* v = argc >= 1 ? VmStackArg(0) : nullptr;
  ClockSearchTextSet(v && v->type == kTypeString && v->str ? StrText(v->str) : "");
  return Done(0);
}

struct ClockCommand {
  uint32_t key;
  VmCommandFn fn;
};

const ClockCommand kClockCommands[] = {
    {0xCF35F0E3u, CmdWait},           {0xFF75CD29u, CmdWaitFrom},
    {0x008ACBC0u, CmdWaitInput},      {0x892E9B20u, CmdInputMask},
    {0x1204D7E8u, CmdWaitRelease},    {0x4662E95Du, CmdWaitFrame},
    {0x806261CEu, CmdClockScale},     {0x818A4B92u, CmdSkipMode<0>},
    {0x9EF1DDC3u, CmdSkipMode<1>},    {0x86F0F608u, CmdSkipMode<2>},
    {0xFAC4F361u, CmdSkipMode<3>},    {0x4B306C5Cu, CmdSkipMode<4>},
    {0xBC42CA9Au, CmdSkipFlagsSet},   {0x3C84073Cu, CmdSkipFlags},
    {0xA62AA5EBu, CmdSkipNow},        {0xF6416E87u, CmdLineRead},
    {0x38721A26u, CmdForcedSkip},     {0xF3D276F1u, CmdForcedSkipEnd},
    {0xC102BCC3u, CmdSkipToNextChoice}, {0xC21F8B49u, CmdAutoMode},
    {0x0EBC053Bu, CmdAutoSkipSet},    {0x3EABF498u, CmdFastModeSet},
    {0x81CE0485u, CmdNoSkipBegin},    {0x8C7F4C1Eu, CmdNoSkipEnd},
    {0x8FE5D6E7u, CmdNextChoiceSet},  {0x45ACD4A7u, CmdNextChoiceTake},
    {0xC68C011Au, CmdPrevChoiceSet},  {0x86E933D1u, CmdPrevChoiceTake},
    {0x7547C477u, CmdReadSearchSet},
};
// Adding or removing a table entry means changing this count too.
static_assert(sizeof(kClockCommands) / sizeof(kClockCommands[0]) == 29);

}  // namespace

// ClockInit belongs here because CmdWait's catch-up and the skip modes reach the interpreter only
// through the hooks it installs.
void ClockCommandsRegister() {
  for (const ClockCommand& c : kClockCommands) VmCommandRegister(c.key, VmCommandKind::Inline, c.fn);
  ClockInit();
}
