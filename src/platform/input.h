// Input services of the platform beside the window messages: the key state as the messages
// left it (what asking the system for a key's state gives), our own Caps Lock toggle, keys
// synthesised into our own queue, the pointer (position, hiding, capture, clipping, moving),
// joysticks read as two axes and four buttons, the input method switch, and the script of
// timed input events that drives a run without a player (--input FILE). The shell's input
// module is the caller; the backends feed the state through the message queue.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

// Window messages the pointer adds to winmsg.h's.
constexpr uint32_t WM_PARENTNOTIFY = 0x0210;
constexpr uint32_t WM_MOUSELEAVE = 0x02A3;

// Key state, updated as key messages leave the queue (the state a message handler sees):
// bit 15 set while the key is down, bit 0 the toggle (Caps Lock, Num Lock). Focus loss
// releases every key. vk outside 0 ... 255 reads 0.
int16_t PlatformKeyState(int vk);
// The Caps Lock toggle. It is ours: it changes on Caps Lock key presses that reach our queue
// and never touches other programs' keyboards.
bool PlatformCapsLockOn();
// Posts a key press (down) or release of vk to our own queue, as a synthesised key event
// reaches a window (scan code 0).
void PlatformKeySynthesize(uint32_t vk, bool down);
// Called by the queue for every message it hands out (keeps the key state and the pointer).
void PlatformInputNoteMessage(const PlatformMsg& m);
// Forgets the key state, Caps Lock, pointer, joysticks and script (tests, start).
void PlatformInputReset();

// Pointer. The position is in window client coordinates, as the last mouse message gave it
// or as the last move put it; false before any is known.
bool PlatformCursorPos(int* x, int* y);
// Moves the pointer to a client point.
void PlatformCursorMove(int x, int y);
void PlatformCursorSetHidden(bool hidden);
bool PlatformCursorHidden();
// Keeps mouse messages coming while the pointer is outside the window (a button is held).
void PlatformMouseCapture(bool on);
bool PlatformMouseCaptured();
// Keeps the pointer inside a client rectangle (null: free again).
void PlatformCursorClip(const PlatformRect* rect);
bool PlatformCursorClipped(PlatformRect* rect);

// Joysticks: axes 0 ... 65535 (centre 32767), buttons bit 0 for button 1 ... bit 3 for 4.
struct PlatformJoyState {
  uint32_t x = 32767, y = 32767;
  uint32_t buttons = 0;
};
// Reads device 0 or 1; false when it is not attached.
bool PlatformJoystickRead(int device, PlatformJoyState* out);
// A device state that stands in for a real device (script events and tests); null detaches.
void PlatformJoystickFake(int device, const PlatformJoyState* state);

// The input method: off while the game runs (keys arrive as keys, not as composed text).
void PlatformImeEnable(bool on);
bool PlatformImeEnabled();

// ---- Input scripts ----
//
// One event a line: time in ms after the script was started, the kind, its numbers.
//   key_down VK | key_up VK | key VK (down and up) | repeat VK (a held key's repeat)
//   move X Y | down B X Y | up B X Y | click B X Y (down and up)   B: left, right, middle
//   wheel N (notches, positive away from the user)
//   focus_lost | focus_gained
//   joy D X Y BUTTONS (device 0 or 1, axes 0 ... 65535, buttons 0 ... 15) | joy_off D
// Blank lines and lines starting with '#' are skipped. Events of equal time keep file order.
enum class PlatformInputKind { KeyDown, KeyUp, KeyRepeat, Move, ButtonDown, ButtonUp, Wheel, FocusLost,
                               FocusGained, Joy, JoyOff };
struct PlatformInputEvent {
  uint32_t time = 0;  // ms after the start of the script
  PlatformInputKind kind = PlatformInputKind::Move;
  int32_t a = 0, b = 0, c = 0, d = 0;  // vk; x, y; button, x, y; notches; device, x, y, buttons
};
// Limits of the reader.
constexpr size_t kInputScriptMaxBytes = 16u << 20;
constexpr size_t kInputScriptMaxEvents = 1u << 20;
constexpr size_t kInputScriptMaxLine = 256;
// Parses a script; on a fault returns false with "line N: what" in *error and no events.
bool PlatformInputScriptParse(const std::string& text, std::vector<PlatformInputEvent>* out, std::string* error);
// Reads and parses a host file; the script's time 0 is the clock at this call.
bool PlatformInputScriptLoad(const std::string& host_path, std::string* error);
// Starts a parsed script now (tests).
void PlatformInputScriptStart(std::vector<PlatformInputEvent> events);
// A script drives the run (from its start on, also after its last event).
bool PlatformInputScriptActive();
// The events due at the platform time now, in order (the backends' PollEvents take them).
// Joystick events are applied here and not handed out.
std::vector<PlatformInputEvent> PlatformInputScriptTakeDue(uint32_t now);
// The click count of a button press of a script (1, 2, 3 ...): a press of the same button
// within 500 ms and 2 pixels of the previous one counts on.
int PlatformInputClickCount(int button, uint32_t time, int x, int y);
