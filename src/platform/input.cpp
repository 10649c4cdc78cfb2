// Key state, Caps Lock, pointer, joysticks and input scripts, common to both backends.
#include "platform/input.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/winmsg.h"

namespace {

// State shared by the functions below. The key table, Caps Lock and the pointer follow the
// messages given to PlatformInputNoteMessage, the fake joysticks come from script events or direct
// calls, and the script fields are set by PlatformInputScriptStart. PlatformInputReset assigns a
// fresh struct, so each default here is also the value after a reset.
struct InputPlatformState {
  std::array<uint8_t, 256> down{};
  bool caps = false;
  bool cursor_known = false;
  int cursor_x = 0, cursor_y = 0;
  bool cursor_hidden = false;
  bool captured = false;
  bool clipped = false;
  PlatformRect clip{};
  // While an entry is true, reads of that device are answered from fake[] and the backend is not
  // asked.
  bool fake_attached[2] = {false, false};
  PlatformJoyState fake[2];
  bool ime = true;
  bool script_active = false;
  uint32_t script_start = 0;
  // Index of the first event not taken yet; those before it were handed out or applied to a fake
  // joystick.
  size_t script_next = 0;
  std::vector<PlatformInputEvent> script;
  // Double-click tracking of script presses.
  int last_button = -1;
  uint32_t last_time = 0;
  int last_x = 0, last_y = 0, clicks = 0;
};
InputPlatformState g_in;

constexpr uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 2;

bool IsKeyMessage(uint32_t id) {
  return id == WM_KEYDOWN || id == WM_KEYUP || id == WM_SYSKEYDOWN || id == WM_SYSKEYUP;
}

// WM_MOUSEWHEEL is numbered just after this range, so a wheel message leaves the stored pointer
// alone; in Windows its lparam holds screen coordinates, not client ones.
bool IsMouseMessage(uint32_t id) { return id >= WM_MOUSEMOVE && id <= WM_MBUTTONDBLCLK; }

// ---- script reader ----

struct Kind {
  const char* name;
  PlatformInputKind kind;
  int numbers;  // how many numbers follow (a button name counts as one)
  bool button;  // the first number is a button name
  bool tap;     // a down and an up
};
// A tap row carries the kind of its down half; ParseLine adds the matching up. The count of
// numbers may not exceed the four fields of an event, and each number needs a range in
// NumberRange.
constexpr Kind kKinds[] = {
    {"key_down", PlatformInputKind::KeyDown, 1, false, false},
    {"key_up", PlatformInputKind::KeyUp, 1, false, false},
    {"key", PlatformInputKind::KeyDown, 1, false, true},
    {"repeat", PlatformInputKind::KeyRepeat, 1, false, false},
    {"move", PlatformInputKind::Move, 2, false, false},
    {"down", PlatformInputKind::ButtonDown, 3, true, false},
    {"up", PlatformInputKind::ButtonUp, 3, true, false},
    {"click", PlatformInputKind::ButtonDown, 3, true, true},
    {"wheel", PlatformInputKind::Wheel, 1, false, false},
    {"focus_lost", PlatformInputKind::FocusLost, 0, false, false},
    {"focus_gained", PlatformInputKind::FocusGained, 0, false, false},
    {"joy", PlatformInputKind::Joy, 4, false, false},
    {"joy_off", PlatformInputKind::JoyOff, 1, false, false},
};

struct Range {
  int64_t lo, hi;
};

// Allowed values of each number of a kind.
Range NumberRange(PlatformInputKind kind, int index) {
  // Mouse messages pack each coordinate into 16 signed bits, so a larger value could not come back
  // out of lparam.
  constexpr Range kCoord{-32768, 32767};
  switch (kind) {
    case PlatformInputKind::KeyDown:
    case PlatformInputKind::KeyUp:
    case PlatformInputKind::KeyRepeat: return {1, 255};
    case PlatformInputKind::Move: return kCoord;
    case PlatformInputKind::ButtonDown:
    case PlatformInputKind::ButtonUp: return index == 0 ? Range{0, 2} : kCoord;
    case PlatformInputKind::Wheel: return {-100, 100};
    // Index 0 is the device, 1 and 2 are the axes, 3 is the mask of four buttons.
    case PlatformInputKind::Joy: return index == 0 ? Range{0, 1} : index == 3 ? Range{0, 15} : Range{0, 65535};
    case PlatformInputKind::JoyOff: return {0, 1};
    default: return {0, 0};
  }
}

// Accepts a whole word as one decimal number. *out may be changed even on failure: "12ms" stores
// 12, then fails because characters are left over.
bool ParseNumber(const std::string& word, int64_t* out) {
  if (word.empty() || word.size() > 12) return false;
  const char* first = word.data();
  const char* last = word.data() + word.size();
  // std::from_chars takes a minus but no plus, so the plus is skipped by hand; without the inner
  // test "+-5" would read as -5.
  if (*first == '+') {
    ++first;
    if (first != last && *first == '-') return false;  // one sign at most
  }
  auto [p, ec] = std::from_chars(first, last, *out);
  return ec == std::errc() && p == last;
}

int ButtonNumber(const std::string& word) {
  if (word == "left") return 0;
  if (word == "right") return 1;
  if (word == "middle") return 2;
  return -1;
}

// Splits at spaces, tabs and carriage returns, so files with CRLF line ends read the same. No word
// is ever empty, which lets ParseLine look at words[0][0].
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// One line into events; an error text when it is not a valid line.
std::string ParseLine(const std::string& line, std::vector<PlatformInputEvent>* out) {
  if (line.size() > kInputScriptMaxLine) return "line too long";
  std::vector<std::string> words = Words(line);
  if (words.empty() || words[0][0] == '#') return "";
  int64_t time = 0;
  if (!ParseNumber(words[0], &time) || time < 0 || time > 0x7FFFFFFF) return "bad time \"" + words[0] + "\"";
  if (words.size() < 2) return "no event kind";
  const Kind* kind = nullptr;
  for (const Kind& k : kKinds)
    if (words[1] == k.name) kind = &k;
  if (!kind) return "unknown event kind \"" + words[1] + "\"";
  // The count must match exactly: "500 click left 10 20" has 5 words, 2 + 3.
  if (static_cast<int>(words.size()) != 2 + kind->numbers)
    return std::string(kind->name) + " takes " + std::to_string(kind->numbers) + " value(s)";
  PlatformInputEvent e;
  e.time = static_cast<uint32_t>(time);
  e.kind = kind->kind;
  // Numbers fill a, b, c, d in file order: "joy 0 100 200 3" gives device 0, x 100, y 200, buttons
  // 3, as PlatformInputScriptTakeDue reads them.
  int32_t* fields[4] = {&e.a, &e.b, &e.c, &e.d};
  for (int i = 0; i < kind->numbers; ++i) {
    const std::string& w = words[2 + i];
    int64_t v = 0;
    if (i == 0 && kind->button) {
      v = ButtonNumber(w);
      if (v < 0) return "unknown button \"" + w + "\" (left, right, middle)";
    } else if (!ParseNumber(w, &v)) {
      return "bad number \"" + w + "\"";
    }
    Range r = NumberRange(kind->kind, i);
    if (v < r.lo || v > r.hi)
      return "value " + w + " outside " + std::to_string(r.lo) + " ... " + std::to_string(r.hi);
    *fields[i] = static_cast<int32_t>(v);
  }
  // The wheel's range spans 0, so a turn of nothing has to be refused separately.
  if (kind->kind == PlatformInputKind::Wheel && e.a == 0) return "a wheel turn of 0";
  out->push_back(e);
  // The up is a copy with the same time and position, appended after the down; the stable sort of
  // the parser keeps them in that order.
  if (kind->tap) {
    e.kind = kind->kind == PlatformInputKind::KeyDown ? PlatformInputKind::KeyUp : PlatformInputKind::ButtonUp;
    out->push_back(e);
  }
  return "";
}

}  // namespace

// The result is negative while the key is down, because bit 15 is the sign: a held key gives
// -32768, and Caps Lock held with its toggle on gives -32767.
int16_t PlatformKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  uint16_t s = g_in.down[vk] ? 0x8000u : 0u;
  if (vk == static_cast<int>(VK_CAPITAL) && g_in.caps) s |= 1;
  return static_cast<int16_t>(s);
}

bool PlatformCapsLockOn() { return g_in.caps; }

void PlatformKeySynthesize(uint32_t vk, bool down) {
  if (vk > 255) return;
  // A press has repeat count 1 and bit 30 clear, so it counts as a new press and can toggle Caps
  // Lock. A release also sets bits 30 and 31 (was down, is going up), as Windows does. The key
  // table is not touched here; it changes when the message reaches PlatformInputNoteMessage.
  uint32_t lparam = down ? 1u : 0xC0000001u;
  PlatformPostMessage(down ? WM_KEYDOWN : WM_KEYUP, vk, static_cast<int32_t>(lparam));
}

void PlatformInputNoteMessage(const PlatformMsg& m) {
  if (IsKeyMessage(m.id)) {
    if (m.wparam > 255) return;
    bool down = m.id == WM_KEYDOWN || m.id == WM_SYSKEYDOWN;
    // Bit 30 says the key was down already. Without this test, holding Caps Lock would flip the
    // toggle at every repeat.
    bool repeat = (static_cast<uint64_t>(m.lparam) & 0x40000000u) != 0;
    if (down && !repeat && m.wparam == VK_CAPITAL) g_in.caps = !g_in.caps;
    g_in.down[m.wparam] = down ? 1 : 0;
  } else if (m.id == WM_KILLFOCUS) {
    // Releases made while another window has the focus do not arrive here, so keys would stay
    // stuck down. The Caps Lock toggle is kept.
    g_in.down.fill(0);
  } else if (IsMouseMessage(m.id)) {
    auto bits = static_cast<uint32_t>(m.lparam);
    g_in.cursor_known = true;
    // The casts through int16_t restore the sign: lparam 0xFFF60014 gives x 20 and y -10.
    g_in.cursor_x = static_cast<int16_t>(bits & 0xFFFFu);
    g_in.cursor_y = static_cast<int16_t>(bits >> 16);
  }
}

void PlatformInputReset() { g_in = InputPlatformState{}; }

bool PlatformCursorPos(int* x, int* y) {
  if (!g_in.cursor_known) return false;
  if (x) *x = g_in.cursor_x;
  if (y) *y = g_in.cursor_y;
  return true;
}

// Stores the point at once, so PlatformCursorPos returns it without waiting for a mouse message.
void PlatformCursorMove(int x, int y) {
  g_in.cursor_known = true;
  g_in.cursor_x = x;
  g_in.cursor_y = y;
  PlatformBackendImplGet()->CursorMove(x, y);
}

void PlatformCursorSetHidden(bool hidden) {
  g_in.cursor_hidden = hidden;
  PlatformBackendImplGet()->CursorSetHidden(hidden);
}

bool PlatformCursorHidden() { return g_in.cursor_hidden; }

void PlatformMouseCapture(bool on) {
  // Only a change reaches the backend, so captures do not nest: one release ends any number of
  // captures.
  if (g_in.captured == on) return;
  g_in.captured = on;
  PlatformBackendImplGet()->MouseCapture(on);
}

bool PlatformMouseCaptured() { return g_in.captured; }

void PlatformCursorClip(const PlatformRect* rect) {
  g_in.clipped = rect != nullptr;
  g_in.clip = rect ? *rect : PlatformRect{};
  PlatformBackendImplGet()->CursorClip(rect);
}

// *rect is written even when the result is false; it is then the default rectangle.
bool PlatformCursorClipped(PlatformRect* rect) {
  if (rect) *rect = g_in.clip;
  return g_in.clipped;
}

// A fake state goes before the real device. *out is left alone when neither is attached.
bool PlatformJoystickRead(int device, PlatformJoyState* out) {
  if (device < 0 || device > 1) return false;
  PlatformJoyState s;
  bool ok = g_in.fake_attached[device];
  if (ok)
    s = g_in.fake[device];
  else
    ok = PlatformBackendImplGet()->JoystickRead(device, &s);
  if (ok && out) *out = s;
  return ok;
}

void PlatformJoystickFake(int device, const PlatformJoyState* state) {
  if (device < 0 || device > 1) return;
  g_in.fake_attached[device] = state != nullptr;
  if (state) g_in.fake[device] = *state;
}

void PlatformImeEnable(bool on) {
  g_in.ime = on;
  PlatformBackendImplGet()->ImeEnable(on);
}

bool PlatformImeEnabled() { return g_in.ime; }

bool PlatformInputScriptParse(const std::string& text, std::vector<PlatformInputEvent>* out, std::string* error) {
  std::vector<PlatformInputEvent> events;
  auto fail = [&](size_t line_no, const std::string& what) {
    if (error) *error = "line " + std::to_string(line_no) + ": " + what;
    if (out) out->clear();
    return false;
  };
  if (text.size() > kInputScriptMaxBytes) return fail(0, "the script is larger than 16 MB");
  size_t line_no = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    ++line_no;
    // One character more than the limit is enough for ParseLine to refuse the line, without
    // copying a huge one.
    std::string line = text.substr(pos, std::min(end - pos, kInputScriptMaxLine + 1));
    if (line.find('\0') != std::string::npos) return fail(line_no, "a zero byte");
    std::string what = ParseLine(line, &events);
    if (!what.empty()) return fail(line_no, what);
    if (events.size() > kInputScriptMaxEvents) return fail(line_no, "more than 1048576 events");
    pos = end + 1;
  }
  // PlatformInputScriptTakeDue stops at the first event that is not due, so the list must be in
  // time order.
  std::stable_sort(events.begin(), events.end(),
                   [](const PlatformInputEvent& x, const PlatformInputEvent& y) { return x.time < y.time; });
  if (out) *out = std::move(events);
  return true;
}

bool PlatformInputScriptLoad(const std::string& host_path, std::string* error) {
  FILE* f = FsOpen(host_path, "rb");
  if (!f) {
    if (error) *error = "cannot open " + host_path;
    return false;
  }
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    text.append(buf, n);
    // Stops soon after the limit is passed; the parser then refuses the text by its size.
    if (text.size() > kInputScriptMaxBytes) break;
  }
  // fread returns 0 both at the end and on an error; only ferror tells them apart, and it needs
  // the file still open.
  bool read_error = std::ferror(f) != 0;
  std::fclose(f);
  if (read_error) {
    if (error) *error = "cannot read " + host_path;
    return false;
  }
  std::vector<PlatformInputEvent> events;
  std::string what;
  if (!PlatformInputScriptParse(text, &events, &what)) {
    if (error) *error = host_path + ", " + what;
    return false;
  }
  PlatformInputScriptStart(std::move(events));
  return true;
}

// The events must already be sorted by time, as the parser leaves them; no sorting is done here.
void PlatformInputScriptStart(std::vector<PlatformInputEvent> events) {
  g_in.script = std::move(events);
  g_in.script_next = 0;
  g_in.script_start = PlatformTimeMs();
  g_in.script_active = true;
}

bool PlatformInputScriptActive() { return g_in.script_active; }

std::vector<PlatformInputEvent> PlatformInputScriptTakeDue(uint32_t now) {
  std::vector<PlatformInputEvent> due;
  if (!g_in.script_active) return due;
  // Unsigned subtraction survives a wrap of the clock: start 4294967290 and now 4 give 10 ms. now
  // must not lie before the start, or the difference becomes huge and every event is due.
  uint32_t elapsed = now - g_in.script_start;
  while (g_in.script_next < g_in.script.size() && g_in.script[g_in.script_next].time <= elapsed) {
    const PlatformInputEvent& e = g_in.script[g_in.script_next++];
    // Joystick events change the fake device during this loop, before the caller sees any event of
    // the same batch.
    if (e.kind == PlatformInputKind::Joy) {
      PlatformJoyState s;
      s.x = static_cast<uint32_t>(e.b);
      s.y = static_cast<uint32_t>(e.c);
      s.buttons = static_cast<uint32_t>(e.d);
      PlatformJoystickFake(e.a, &s);
    } else if (e.kind == PlatformInputKind::JoyOff) {
      PlatformJoystickFake(e.a, nullptr);
    } else {
      due.push_back(e);
    }
  }
  return due;
}

// Time and distance are measured from the previous press, not the first of the row. Presses on one
// spot at 1000, 1400 and 1900 ms count 1, 2, 3; one at 2401 is 501 ms later and starts again at 1.
int PlatformInputClickCount(int button, uint32_t time, int x, int y) {
  bool counts_on = g_in.clicks > 0 && button == g_in.last_button && time - g_in.last_time <= kDoubleClickMs &&
                   std::abs(x - g_in.last_x) <= kDoubleClickDistance && std::abs(y - g_in.last_y) <= kDoubleClickDistance;
  g_in.clicks = counts_on ? g_in.clicks + 1 : 1;
  g_in.last_button = button;
  g_in.last_time = time;
  g_in.last_x = x;
  g_in.last_y = y;
  return g_in.clicks;
}
