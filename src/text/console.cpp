// The console record, the control strings and the console commands.
#include "text/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/env.h"
#include "graphics/page.h"
#include "graphics/present.h"
#include "platform/cp932.h"
#include "script/dispatch.h"
#include "script/error.h"
#include "script/thread.h"
#include "script/value.h"
#include "script/vm_clock.h"
#include "script/vm_state.h"
#include "text/font_cache.h"
#include "text/history.h"
#include "text/message.h"
#include "text/text_draw.h"
#include "text/text_hooks.h"

namespace {

// The record is built on first use and lives until the process ends, so references to it stay
// valid. The saved copy starts equal to the live one, so a code r without an earlier o restores
// the default font and not a zeroed record.
TConsoleState& State() {
  static auto* s = [] {
    auto* c = new TConsoleState;
    c->rec = FontRecordDefault();
    c->saved = c->rec;
    return c;
  }();
  return *s;
}

// Hex digits are read through this table: the index of the character divided by 2.
constexpr char kDigits[] = "00112233445566778899aAbBcCdDeEfF";

// The NUL test matters because strchr also matches the table's terminator, which would give 32 / 2
// = 16. 'B' sits at index 23 and gives 11; a character outside the table counts as 0.
uint32_t Digit(char c) {
  const char* p = c ? strchr(kDigits, c) : nullptr;
  return p ? uint32_t(p - kDigits) / 2 : 0;
}

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Output is cut at 639 bytes. Callers put just fixed-width numbers through it; console_font
// appends the face name afterwards, so a long name is not cut here.
std::string Format(const char* fmt, ...) {
  char buf[640];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

void CallHook(uint32_t key) { TextHooks().event_call(key, 0); }

// The pen moves before the hook is called, so a script handler that reads the position finds the
// start of the new line.
void NewLine() {
  TFontRecord& r = State().rec;
  r.x = PenAdd(r.left, r.indent);
  r.y = PenAdd(r.y, r.pitch);
  State().first_line = 0;
  CallHook(kHookNewLine);
  TextHooks().error_line_append("\r\n");
}

// The indent is dropped along with the pen's move, so the first line starts at the left edge
// itself. The page text is emptied after the hook call, so it still holds the old page at that
// point.
void Clear() {
  TConsoleState& c = State();
  MessageVoiceClear();
  c.rec.instant = 0;
  c.rec.speed = -1;
  c.rec.indent = 0;
  c.rec.x = c.rec.left;
  c.rec.y = c.rec.top;
  CallHook(kHookConsoleClear);
  c.first_line = 1;
  c.ruby = 0;
  c.page_text.clear();
  TextHooks().error_line_begin();
}

// The values a code needs, or false when the string is too short for them.
bool Values(const char* s, size_t len, int count, uint32_t* out) {
  // Value i starts at 1 + 10 * i, so two values need at least 21 characters. On false, earlier
  // entries of out may already be written; callers return without using them.
  for (int i = 0; i < count; i++)
    if (!ConsoleValue(s, len, 1 + size_t(i) * kConsoleValueChars, &out[i])) return false;
  return true;
}

// Runs the one code that the first letter selects. Codes with values read them all before they
// touch the record, so a cut string changes nothing; an unknown letter is ignored.
void RunCode(const char* s, size_t len, int from_text) {
  if (len == 0) return;
  TConsoleState& c = State();
  TFontRecord& r = c.rec;
  uint32_t v[6];
  switch (s[0]) {
    case 'c':
      if (!Values(s, len, 2, v)) return;
      r.colour = int32_t(v[0]);
      r.edge = int32_t(v[1]);
      break;
    case 'f': {
      if (!Values(s, len, 4, v)) return;
      // The face name starts at 1 + 4 * 10 = 41. A string that ends there keeps the current face.
      const size_t face_at = 1 + 4 * kConsoleValueChars;
      if (len > face_at) FontRecordSetFace(&r, std::string(s + face_at, len - face_at).c_str());
      r.size = int32_t(v[0]);
      // The size is stored first because the defaults derive from it: size 24 with -1 for both
      // gives width 12 and pitch 30. The product is taken in 64 bits so that a large size cannot
      // overflow it.
      r.width = int32_t(v[1]) == -1 ? r.size / 2 : int32_t(v[1]);
      r.pitch = int32_t(v[2]) == -1 ? int32_t(int64_t(r.size) * 5 / 4) : int32_t(v[2]);
      r.justify = int32_t(v[3]) == -1 ? 0 : int32_t(v[3]);
      // Depends on face, size and width together, so it has to follow all three assignments.
      r.cache_usable = FontCacheUsable(r.face, r.size, r.width, TextOversampleFactor());
      break;
    }
    case 'g': {
      if (!Values(s, len, 6, v)) return;
      int n = 0;
      // Values are pushed last to first, which leaves the first on top of the stack. With 7, -99,
      // 3 and the rest -99, 3 is pushed, then 7, and the hook is told of 2 arguments.
      for (int i = 5; i >= 0; i--) {
        if (int32_t(v[i]) == kConsoleGSkip) continue;
        VmPushInt(int32_t(v[i]));
        n++;
      }
      TextHooks().event_call(kHookCodeG, n);
      break;
    }
    case 'l':
      if (!Values(s, len, 2, v)) return;
      r.x = int32_t(v[0]);
      r.y = int32_t(v[1]);
      break;
    case 'n':
    case 'N':
      NewLine();
      break;
    case 'o':
      if (!Values(s, len, 2, v)) return;
      // The whole record is saved before the pen moves. Code r therefore also undoes colour, font
      // and speed changes made in between, and returns the pen to where it stood here. A second o
      // overwrites the first save.
      c.saved = r;
      c.ruby = 1;
      r.x = PenAdd(r.x, int32_t(v[0]));
      r.y = PenAdd(r.y, int32_t(v[1]));
      break;
    case 'p':
      // Instant text and a speed set by code s last until the next pause or clear.
      r.instant = 0;
      r.speed = -1;
      TextHooks().title_show_script_line();
      CallHook(kHookPause);
      break;
    case 'r':
      r = c.saved;
      // The restored flag may be out of date, since another glyph cache can have been opened after
      // code o, so it is worked out again.
      r.cache_usable = FontCacheUsable(r.face, r.size, r.width, TextOversampleFactor());
      c.ruby = 0;
      break;
    case 's':
      if (!Values(s, len, 1, v)) return;
      r.speed = int32_t(v[0]);
      break;
    case 't':
      if (!Values(s, len, 1, v)) return;
      // Instant text skips the wait. Otherwise the current frame sleeps until v[0] past the
      // present clock value; without a current frame there is nothing to hold.
      if (!r.instant) {
        if (TFrame* f = VmCurrentFrame()) f->wait_until = ClockWaitTime(VmClockNow() + v[0]);
      }
      break;
    case 'v': {
      // A marker without its digit and name plays nothing, but still ends the male and mute
      // choice made for it.
      if (len >= 2) {
        // The digit is at 1 and the name runs from 2 to the end; a string of two characters passes
        // an empty name.
        std::string name(s + 2, len - 2);
        TextHooks().voice(name.c_str(), int(Digit(s[1])), from_text, c.voice_male, c.voice_mute);
      }
      c.voice_male = 0;
      // Mute falls back to the environment's default rather than to 0, so msgvoice_mute covers one
      // marker.
      c.voice_mute = EnvVoiceSkipDef();
      break;
    }
    case 'w':
      Clear();
      break;
    case 'x':
      VmPushString(std::string(s + 1, len - 1).c_str());
      TextHooks().event_call(kHookCodeX, 1);
      break;
    case 'z':
      r.instant = 1;
      break;
    default:
      break;
  }
}

}  // namespace

TConsoleState& Console() { return State(); }

// The first two characters are skipped without being compared with "0x"; "0x0000001F" gives 31.
// When the value is cut off, the output is left untouched.
bool ConsoleValue(const char* text, size_t len, size_t pos, uint32_t* value) {
  if (!text || pos + kConsoleValueChars > len) return false;
  uint32_t v = 0;
  for (size_t i = pos + 2; i < pos + kConsoleValueChars; i++) v = (v << 4) | Digit(text[i]);
  *value = v;
  return true;
}

int ConsoleControl(const char* text, size_t len, int from_text) {
  if (!text) return 0;
  len = strnlen(text, len);
  TConsoleState& c = State();
  // The request is taken and cleared by whichever control string comes next, even one that is not
  // a new line, so it cannot linger and swallow a later n.
  const int skip = c.skip_newline;
  c.skip_newline = 0;
  // While a replay runs, strings from the script are dropped; the replay's own arrive with
  // from_text 0 and go on.
  if (c.replay && from_text) return 0;
  // A dropped new line returns before the history step, so a later replay does not contain it
  // either.
  if (len > 0 && text[0] == 'n' && skip && c.rec.x == c.rec.left && c.rec.y == c.rec.top) return 0;
  // Recorded ahead of running, so the code precedes whatever its hooks may add to the history.
  if (!c.replay && c.history_off == 0) HistoryAppend("\\" + std::string(text, len));
  RunCode(text, len, from_text);
  return 0;
}

int ConsoleControl(const std::string& text, int from_text) {
  return ConsoleControl(text.data(), text.size(), from_text);
}

void ConsolePageTextAppend(const std::string& line) {
  std::string& t = State().page_text;
  std::string_view s(line);
  for (size_t i = 0; i < s.size();) {
    // Characters go in whole or not at all: with 1,022 bytes held, a two-byte character would make
    // 1,024 and ends the append, along with the rest of the line.
    size_t n = Cp932CharLen(s, i);
    if (t.size() + n > kConsolePageTextBytes - 1) break;
    t.append(s.substr(i, n));
    i += n;
  }
}

int TextSpeedOverride() { return State().rec.speed; }
int MessageFlagGet() { return State().window_open; }

// The font record and pen are not assigned here, unlike in ConsoleStateReset, which replaces the
// whole state.
void MessageStateReset() {
  TConsoleState& c = State();
  MessageStateResetAll();
  TextWorkPageFree();
  c.skip_newline = 0;
  c.window_open = 0;
  c.history_off = 0;
  c.replay = 0;
  c.voice_mute = EnvVoiceSkipDef();
  HistoryReplayReset();
  HistoryClear();
}

void ConsoleStateReset() {
  TConsoleState& c = State();
  // Assigned in place, so references handed out by Console() stay valid.
  c = TConsoleState{};
  c.rec = FontRecordDefault();
  c.saved = c.rec;
}

// ---- commands

int console_set(int page, int x, int y, int w, int h) {
  TFontRecord& r = State().rec;
  // A bad page is reported, and the console then goes to the front page so that the record does
  // not keep an invalid handle.
  if (PageIsInvalid(page)) {
    VmReportError("%s", Cp932Lit("console_set : ページが存在しません"));
    page = PageHandle(PresentFrontPage());
  }
  r.page = page;
  r.left = r.x = x;
  r.top = r.y = y;
  r.con_width = w;
  r.con_height = h;
  return 0;
}

// Goes through a control string instead of writing the record, so the change enters the history
// and is dropped during a replay. A missing edge is sent as -1, that is 0xffffffff.
int console_color(int colour, std::optional<int> edge) {
  ConsoleControl(Format("c0x%08x0x%08x", uint32_t(colour), uint32_t(edge.value_or(-1))), 1);
  return 0;
}

int console_font(const char* face, std::optional<int> size, std::optional<int> width, std::optional<int> pitch,
                 std::optional<int> justify) {
  // With no arguments the size is 20, the width 10 and the pitch 25. An explicit -1 for width or
  // pitch passes through and gets the same defaults in code f.
  int32_t s = size.value_or(20);
  std::string text = Format("f0x%08x0x%08x0x%08x0x%08x", uint32_t(s), uint32_t(width.value_or(s / 2)),
                            uint32_t(pitch.value_or(int32_t(int64_t(s) * 5 / 4))), uint32_t(justify.value_or(0)));
  ConsoleControl(text + (face ? face : ""), 1);
  return 0;
}

int console_locate(int x, int y) {
  ConsoleControl(Format("l0x%08x0x%08x", uint32_t(x), uint32_t(y)), 1);
  return 0;
}

// Writes the pen directly, so unlike console_locate it leaves no history entry and also works
// during a replay.
int console_setpos(int x, int y) {
  State().rec.x = x;
  State().rec.y = y;
  return 0;
}

namespace {
// Ends a direct command: its arguments go and the result is the int 0.
void DirectDone(int argc, int discard) {
  // Taken before the push, because pushing the result moves sp.
  int32_t base = g_vm.frame->sp - argc;
  VmPushInt(0);
  VmStackCut(base, g_vm.frame->sp, discard);
}
int32_t DirectInt(int argc, int i) { return VmArgInt(argc, i); }
}  // namespace

int MessageClearCommand(int argc, int discard) {
  DirectDone(argc, discard);
  ConsoleControl("w", 1, 1);
  return 0;
}

int MessageOpenCommand(int argc, int discard) {
  // Both arguments are read before DirectDone removes them from the stack.
  int32_t first = DirectInt(argc, 0), second = DirectInt(argc, 1);
  DirectDone(argc, discard);
  TConsoleState& c = State();
  if (c.window_open || c.replay) return 0;
  // Pushed in reverse, as in code g, so the first argument ends on top.
  VmPushInt(second);
  VmPushInt(first);
  TextHooks().event_call(kHookMessageOpen, 2);
  // Set after the hook call, so a second open does nothing until a close clears it.
  c.window_open = 1;
  return 0;
}

int MessageCloseCommand(int argc, int discard) {
  int32_t first = DirectInt(argc, 0), second = DirectInt(argc, 1);
  DirectDone(argc, discard);
  TConsoleState& c = State();
  // Closing a window that is not open calls no hook, which keeps open and close calls paired.
  if (!c.window_open || c.replay) return 0;
  VmPushInt(second);
  VmPushInt(first);
  TextHooks().event_call(kHookMessageClose, 2);
  c.window_open = 0;
  return 0;
}

// Has the effect of code z without a history entry, and ends the same way: at a pause or clear, or
// by message_instant_off.
int message_instant_on() {
  State().rec.instant = 1;
  return 0;
}
int message_instant_off() {
  State().rec.instant = 0;
  return 0;
}
int message_is_open() { return State().window_open; }
int console_x() { return State().rec.x; }
int console_y() { return State().rec.y; }
// Measured from the left edge without the indent, so after a new line with an indent of 16 it
// gives 16.
int console_rel_x() { return PenSub(State().rec.x, State().rec.left); }
int console_rel_y() { return PenSub(State().rec.y, State().rec.top); }
int console_font_size() { return State().rec.size; }
int console_skip_newline() {
  State().skip_newline = 1;
  return 0;
}
// A counter and not a flag, so pairs can nest: two calls here need two of history_record_on before
// recording resumes.
int history_record_off() {
  State().history_off++;
  return 0;
}
int history_record_on() {
  State().history_off--;
  return 0;
}
std::string message_page_text() { return State().page_text; }
// Holds until the next code v, which passes it to the voice hook and clears it.
int msgvoice_male() {
  State().voice_male = 1;
  return 0;
}
int msgvoice_mute() {
  State().voice_mute = 1;
  return 0;
}
