// Pointer position, cursor, script callbacks and the mouse-event scheme with its commands.
#include "shell/input_mouse.h"

#include <cstdlib>
#include <cstring>

#include "base/env.h"
#include "graphics/present.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/winmsg.h"
#include "script/dispatch.h"
#include "script/interp.h"
#include "script/thread.h"
#include "script/value.h"
#include "script/vm_state.h"
#include "shell/input_keyboard.h"

namespace {

// Mouse messages reach MouseEventHook, which records presses, releases and double clicks in
// g_mouse.cur and starts no script code. The update command later compares cur with prev, the
// state at the previous update, and starts script callbacks for what changed, so a script runs
// start once and then update repeatedly. The pointer position takes another path:
// InputPointerMessage stores client coordinates in the shared input state, and InputMouseX and
// InputMouseY convert them to page coordinates when read.
constexpr int kMouseCallbackSlots = 7;
constexpr int kMouseCallArgsMax = 20;

struct MouseState {
  // Cursor.
  bool cursor_held = false;  // a previous cursor is held: the cursor is hidden
  // Mouse-event scheme.
  bool hook_on = false;
  TMouseEventState cur{}, prev{};
  uint32_t every_frame = 0, move = 0, button = 0;
  uint32_t callbacks[2][kMouseCallbackSlots] = {};
  // Callbacks started by the running direct command.
  bool batch = false;
  // Nonzero when the command's result is not wanted; MouseCallbacksEnd then pushes no 0.
  int batch_discard = 0;
  int batch_started = 0;
};
MouseState g_mouse;

int32_t Lo16(int64_t lparam) { return static_cast<int32_t>(static_cast<uint32_t>(lparam) & 0xFFFFu); }
int32_t Hi16(int64_t lparam) { return static_cast<int32_t>((static_cast<uint32_t>(lparam) >> 16) & 0xFFFFu); }
// Sign-extends the half, so a captured pointer left of the client area gives -1 for 0xFFFF, where
// Lo16 gives 65535.
int32_t SignedLo16(int64_t lparam) { return static_cast<int16_t>(Lo16(lparam)); }
int32_t SignedHi16(int64_t lparam) { return static_cast<int16_t>(Hi16(lparam)); }

// ---- mouse-event scheme ----

void Call(uint32_t fn, std::initializer_list<int32_t> values) {
  MouseCallScript(fn, static_cast<int>(values.size()), values.begin());
}

// Slot numbers run from 1 to 7, the array from 0 to 6.
void ButtonCall(int b, int slot, int32_t x, int32_t y) { Call(g_mouse.callbacks[b][slot - 1], {x, y}); }

// Captures the mouse and keeps the pointer on the game screen.
void CaptureAndClip() {
  PlatformMouseCapture(true);
  PlatformRect r;
  r.left = PageToClientX(0);
  r.top = PageToClientY(0);
  // The last page column is converted and 1 added, so for a width of 800 the edge lies one client
  // pixel past the position of column 799.
  r.right = PageToClientX(EnvClientWidth() - 1) + 1;
  r.bottom = PageToClientY(EnvClientHeight() - 1) + 1;
  PlatformCursorClip(&r);
}

void ReleaseCaptureAndClip() {
  PlatformMouseCapture(false);
  PlatformCursorClip(nullptr);
}

// A second button pressed while the first is held turns both presses into a cancel. Clearing down
// makes the later releases count for nothing, and both stays set until the next update has sent
// the cancels.
void BothButtonsTest() {
  TMouseEventState& s = g_mouse.cur;
  if (s.down[0] && s.down[1]) {
    PlatformMouseCapture(false);
    s.both = 1;
    s.down[0] = s.down[1] = 0;
  }
}

void ButtonDown(int b, bool dbl, int64_t lparam) {
  TMouseEventState& s = g_mouse.cur;
  uint32_t now = PlatformTimeMs();
  CaptureAndClip();
  s.down[b] = 1;
  s.press_x[b] = ClientToPageX(SignedLo16(lparam));
  s.press_y[b] = ClientToPageY(SignedHi16(lparam));
  if (dbl) {
    // The times double as flags: nonzero dbl, pending or drag_end means that the update still has
    // something to report.
    s.dbl[b] = now;
    s.drag[b] = 1;
  } else {
    s.press_time[b] = now;
    s.drag[b] = 0;
    s.pending[b] = now;
  }
  BothButtonsTest();
}

void ButtonUp(int b) {
  TMouseEventState& s = g_mouse.cur;
  // Released before the down test, because BothButtonsTest may have cleared down already while the
  // pointer is still clipped.
  ReleaseCaptureAndClip();
  if (!s.down[b]) return;
  s.down[b] = 0;
  // The release of a double click must not leave a pending single click behind.
  if (s.drag[b] == 1) s.pending[b] = 0;
  if (s.drag[b] == 2) {
    // Only a drag that an update has recognised gets an end. Setting drag to 0 here keeps the next
    // update from sending a move along with it.
    s.drag_end[b] = PlatformTimeMs();
    s.drag[b] = 0;
  }
}

// The OS pointer in game-screen coordinates (the last known point when there is none).
void PointerNow(int32_t* x, int32_t* y) {
  int cx = 0, cy = 0;
  if (PlatformCursorPos(&cx, &cy)) {
    *x = ClientToPageX(cx);
    *y = ClientToPageY(cy);
  } else {
    *x = g_mouse.cur.x;
    *y = g_mouse.cur.y;
  }
}

// Reports one button's changes. A press stays undecided until the pointer is more than 8 pixels
// away on one axis or more than 250 ms have passed. Pressed at (100, 100) and still held at (109,
// 100), it becomes a drag; released in place, it becomes a click once 251 ms have gone by, which
// leaves time for a double click to replace it.
void UpdateButton(int b, int32_t x, int32_t y, uint32_t now) {
  TMouseEventState& s = g_mouse.cur;
  const TMouseEventState& p = g_mouse.prev;
  if (s.down[b] && !p.down[b]) ButtonCall(b, kMouseCbPress, x, y);
  if (s.dbl[b]) {
    ButtonCall(b, kMouseCbDouble, x, y);
    s.press_time[b] = s.pending[b] = s.dbl[b] = 0;
  } else if (s.pending[b]) {
    bool moved = std::abs(x - s.press_x[b]) > kMouseDragDistance || std::abs(y - s.press_y[b]) > kMouseDragDistance;
    // Unsigned subtraction stays right when the millisecond counter wraps: a press at 4294967290
    // and a now of 10 give 16.
    bool late = now - s.press_time[b] > kMouseClickMs;
    if (moved || late) {
      if (s.down[b])
        s.drag[b] = 2;
      else
        ButtonCall(b, kMouseCbClick, s.press_x[b], s.press_y[b]);
      s.pending[b] = 0;
    }
  }
  // Also reached in the update that just set drag to 2. The start reports the press point, and
  // later updates report moves at the current point.
  if (s.drag[b] == 2) {
    if (p.drag[b] == 2)
      ButtonCall(b, kMouseCbDragMove, x, y);
    else
      ButtonCall(b, kMouseCbDragStart, s.press_x[b], s.press_y[b]);
  }
  if (s.drag_end[b]) {
    ButtonCall(b, kMouseCbDragEnd, x, y);
    s.press_time[b] = s.drag_end[b] = 0;
    s.drag[b] = 0;
  }
}

void PopArguments(int argc) {
  for (int k = 0; k < argc; k++) VmPop();
}

uint32_t Callback(int argc, int i) { return static_cast<uint32_t>(VmArgInt(argc, i)); }

// ---- commands ----

int32_t mouse_get_x() { return InputMouseX(); }
int32_t mouse_get_y() { return InputMouseY(); }

// Builds a bit mask in the order of codes: confirm 1, cancel 2, skip 4, wheel up 8, wheel down 16.
// Confirm with wheel up gives 9.
int32_t mouse_get_buttons() {
  int32_t mask = 0;
  const int codes[] = {kInputConfirm, kInputCancel, kInputSkip, kInputWheelUp, kInputWheelDown};
  for (int i = 0; i < 5; i++)
    if (InputPressed(codes[i])) mask |= 1 << i;
  return mask;
}

int CmdMouseEventStart(int argc, int) {
  g_mouse.every_frame = Callback(argc, 0);
  g_mouse.move = Callback(argc, 1);
  g_mouse.button = Callback(argc, 2);
  g_mouse.cur = TMouseEventState{};
  g_mouse.prev = TMouseEventState{};
  g_mouse.cur.x = InputMouseX();
  g_mouse.cur.y = InputMouseY();
  // A previous point 999 away makes the first update see a move, so the script gets a position
  // even from a pointer at rest.
  g_mouse.prev.x = g_mouse.cur.x - 999;
  g_mouse.prev.y = g_mouse.cur.y - 999;
  // Starting again resets the state but must not add the hook twice. The callbacks of the two
  // buttons are kept.
  if (!g_mouse.hook_on) {
    HookAdd(MouseEventHook);
    g_mouse.hook_on = true;
  }
  VmPushInt(0);
  return 0;
}

int CmdMouseEventStop(int, int) {
  HookRemove(MouseEventHook);
  g_mouse.hook_on = false;
  // Without the hook a button still held would never reach ButtonUp, so capture and clip end here.
  ReleaseCaptureAndClip();
  VmPushInt(0);
  return 0;
}

int SetButtonCallbacks(int b, int argc) {
  for (int i = 0; i < kMouseCallbackSlots; i++) g_mouse.callbacks[b][i] = Callback(argc, i);
  VmPushInt(0);
  return 0;
}
int CmdMouseLeftCallbacks(int argc, int) { return SetButtonCallbacks(0, argc); }
int CmdMouseRightCallbacks(int argc, int) { return SetButtonCallbacks(1, argc); }

int CmdMouseEventUpdate(int argc, int discard) {
  // The command's own arguments leave the stack before the callbacks push theirs.
  PopArguments(argc);
  MouseCallbacksBegin(discard);
  int32_t x = 0, y = 0;
  PointerNow(&x, &y);
  uint32_t now = PlatformTimeMs();
  if (g_mouse.button) {
    // Wheel up is 1, wheel down 2 and space 4, so wheel up with space passes 5.
    int32_t mask = 0;
    if (InputTriggered(kInputWheelUp)) mask |= 1;
    if (InputTriggered(kInputWheelDown)) mask |= 2;
    if (InputTriggered(kInputSpace)) mask |= 4;
    if (mask) Call(g_mouse.button, {x, y, mask});
  }
  TMouseEventState& s = g_mouse.cur;
  if (!s.both) {
    UpdateButton(0, x, y, now);
    UpdateButton(1, x, y, now);
  } else {
    const TMouseEventState& p = g_mouse.prev;
    // Tests prev because only a drag seen by an earlier update has been announced to the script.
    if (p.drag[0] == 2) ButtonCall(0, kMouseCbDragCancel, p.press_x[0], p.press_y[0]);
    if (p.drag[1] == 2) ButtonCall(1, kMouseCbDragCancel, p.press_x[1], p.press_y[1]);
    g_mouse.cur = TMouseEventState{};
    g_mouse.prev = TMouseEventState{};
  }
  // s refers to g_mouse.cur, so after a cancel both down values are 0 here. prev was zeroed too,
  // so a move is reported unless the pointer is at (0, 0).
  if (x != g_mouse.prev.x || y != g_mouse.prev.y) Call(g_mouse.move, {x, y, s.down[0], s.down[1]});
  // Each later callback returns to the one started before it, so this one, started last, runs
  // first.
  Call(g_mouse.every_frame, {x, y, s.down[0], s.down[1]});
  s.x = x;
  s.y = y;
  // Saved last: the comparisons above need the state of the previous update.
  g_mouse.prev = s;
  MouseCallbacksEnd();
  return 0;
}

}  // namespace

void InputPointerMessage(uint32_t msg, int64_t lparam) {
  TInputState& in = InputState();
  if (msg == WM_MOUSEMOVE && !in.tracking) in.tracking = 1;  // the leave notice is asked for
  int32_t x = Lo16(lparam), y = Hi16(lparam);
  if (!PresentPointVisible(x, y)) {
    // With the pointer off the visible picture these three inputs count as released.
    for (int code : {kInputConfirm, kInputSkip, kInputCancel}) in.live_down[code] = 0;
    return;
  }
  // Only a real change of position switches mouse mode 0 to 1; a repeated message for the same
  // point does not.
  if (in.mouse_mode == 0 && (x != in.raw_x || y != in.raw_y)) {
    in.mouse_mode = 1;
    in.tracking = 1;
  }
  in.raw_x = x;
  in.raw_y = y;
  if (in.mouse_mode == 1) {
    in.live_x = in.real_x = x;
    in.live_y = in.real_y = y;
  }
}

int InputMouseX() { return ClientToPageX(InputState().snap_x); }
int InputMouseY() { return ClientToPageY(InputState().snap_y); }

void InputSetMousePos(int x, int y) {
  TInputState& in = InputState();
  // Only x is compared with the marker; y is then ignored. Live and snapshot values are set
  // together so that InputMouseX sees the change at once.
  if (x == kMousePosReal) {
    in.live_x = in.snap_x = in.real_x;
    in.live_y = in.snap_y = in.real_y;
  } else {
    in.live_x = in.snap_x = PageToClientX(x);
    in.live_y = in.snap_y = PageToClientY(y);
  }
}

void InputMoveCursor(int x, int y) {
  InputSetMousePos(x, y);
  PlatformCursorMove(PageToClientX(x), PageToClientY(y));
}

int InputCursorInClient() {
  if (!InputState().tracking) return 0;
  int x = 0, y = 0;
  if (!PlatformCursorPos(&x, &y)) return 0;
  return PresentPointVisible(x, y) ? 1 : 0;
}

void CursorHide() {
  if (g_mouse.cursor_held) return;
  PlatformCursorSetHidden(true);
  g_mouse.cursor_held = true;
}

void CursorShow() {
  if (!g_mouse.cursor_held) return;
  PlatformCursorSetHidden(false);
  g_mouse.cursor_held = false;
}

int CursorIsShown() { return g_mouse.cursor_held ? 0 : 1; }

void MouseCallbacksBegin(int discard) {
  g_mouse.batch = true;
  g_mouse.batch_discard = discard;
  g_mouse.batch_started = 0;
}

void MouseCallbacksEnd() {
  // A direct command whose result is wanted must leave one value, which a started callback would
  // otherwise supply.
  if (g_mouse.batch && g_mouse.batch_started == 0 && !g_mouse.batch_discard) VmPushInt(0);
  g_mouse.batch = false;
}

void MouseCallScript(uint32_t function, int count, const int32_t* values) {
  TThread* t = g_vm.thread;
  if (function == 0 || !t) return;
  if (count < 0) count = 0;
  if (count > kMouseCallArgsMax) count = kMouseCallArgsMax;
  // Pushed from last to first, so values[0] ends on top of the stack.
  for (int i = count - 1; i >= 0; i--) VmPushInt(values[i]);
  VmCallFromNative(function, count);
  if (g_mouse.batch && t->depth > 0) {
    // The frame the function returns to: the command's own frame for the first callback (its
    // result stands for the command's), the previous callback for later ones (dropped).
    t->frames[t->depth - 1].discard = g_mouse.batch_started == 0 ? g_mouse.batch_discard : 1;
    g_mouse.batch_started++;
  }
}

int MouseEventHook(TWindow, uint32_t msg, uint64_t, int64_t lparam) {
  switch (msg) {
    case WM_LBUTTONDOWN: ButtonDown(0, false, lparam); break;
    case WM_LBUTTONDBLCLK: ButtonDown(0, true, lparam); break;
    case WM_LBUTTONUP: ButtonUp(0); break;
    case WM_RBUTTONDOWN: ButtonDown(1, false, lparam); break;
    case WM_RBUTTONDBLCLK: ButtonDown(1, true, lparam); break;
    case WM_RBUTTONUP: ButtonUp(1); break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: CaptureAndClip(); break;
    case WM_MBUTTONUP: ReleaseCaptureAndClip(); break;
    // Leaves the switch instead of returning, so a move also renews the hidden cursor below.
    case WM_MOUSEMOVE: break;
    default: return 0;
  }
  if (g_mouse.cursor_held) PlatformCursorSetHidden(true);
  return 0;
}


void MouseStateReset() {
  HookRemove(MouseEventHook);
  // Must come before the state is replaced, since cursor_held is the only record that the cursor
  // is hidden.
  if (g_mouse.cursor_held) PlatformCursorSetHidden(false);
  g_mouse = MouseState{};
}

void MouseCommandsRegister() {
  VmCommandRegisterTyped<mouse_get_x>(0xEFD49BC9u);
  VmCommandRegisterTyped<mouse_get_y>(0x72DB7ABFu);
  VmCommandRegisterTyped<mouse_get_buttons>(0x2075C300u);
  VmCommandRegister(0xA909A32Au, VmCommandKind::Call, CmdMouseEventStart);
  VmCommandRegister(0xAF6571ABu, VmCommandKind::Call, CmdMouseEventStop);
  // Registered as Direct, unlike the others: it pops its own arguments and leaves its result to
  // the callbacks or MouseCallbacksEnd.
  VmCommandRegister(0xAD0F8767u, VmCommandKind::Direct, CmdMouseEventUpdate);
  VmCommandRegister(0x163C0878u, VmCommandKind::Call, CmdMouseLeftCallbacks);
  VmCommandRegister(0xD215E29Au, VmCommandKind::Call, CmdMouseRightCallbacks);
}
