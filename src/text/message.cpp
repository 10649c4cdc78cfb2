// Message buffers, the message output with its line breaking, and the voice blocks.
#include "text/message.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/env.h"
#include "graphics/page.h"
#include "platform/cp932.h"
#include "script/error.h"
#include "script/operators.h"
#include "script/thread.h"
#include "script/value.h"
#include "script/vm_clock.h"
#include "script/vm_state.h"
#include "text/console.h"
#include "text/font_cache.h"
#include "text/history.h"
#include "text/text_draw.h"
#include "text/text_hooks.h"

namespace {

// Turns message text into console lines, one per call of MessageOutput. MessageTextAppend or
// MessageSetPending puts text in the pending slot; MessageOutput passes it to the history, opens
// the window, splits off a speaker name, then takes one line at a time from the front of the slot
// and draws it. It returns 1 until the slot is used up, and 0 after that. Control codes go to the
// console instead, except 'd', whose value comes back as text. The state behind M() is shared by
// all of this, so the quote flag and the voice blocks carry over from one text to the next.
struct TMessageSlot {
  std::string text;
  bool in_use = false;
};

struct TMessageState {
  TMessageSlot slots[kMessageSlots];
  int pending = -1;           // slot of the pending text
  // Repeated calls for one instruction see the same position and append nothing more. It goes back
  // to 0 when the text is used up, so a loop that reaches the instruction again records it again.
  uintptr_t recorded = 0;     // code position whose text went to the history last
  // Kept between texts: 1 after an opening 「, 0 after 」. It turns the control code 'n' into 'N'.
  int32_t quote = 0;
  TVoiceEntry voices[kVoiceEntries];
  // Counts the blocks whose quote has begun; the entry at this index may already hold a name for
  // the next quote.
  int32_t voice_count = 0;
  std::string no_start, no_end;
  bool lists_read = false;
};
TMessageState& M() {
  static auto* m = new TMessageState;
  return *m;
}

const char* kDefaultNoStart =
    "ー、。，．」』）？！ぁぃぅぇぉっゃゅょゎァィゥェォャュョヮヵヶ゛゜ゝゞヽヾ〟・…：；‐】〕］｝〉》";
const char* kDefaultNoEnd = "「『（【‘“〔［｛〈《";

void ReadLists() {
  TMessageState& m = M();
  // The settings are read on first use only, so a later change to them has no effect on line
  // breaking.
  if (m.lists_read) return;
  char buf[kKinsokuBytes];
  m.no_start = EnvGetStr("GYOUTOUKINSOKU", buf, sizeof buf, Cp932Lit(kDefaultNoStart));
  m.no_end = EnvGetStr("GYOUMATUKINSOKU", buf, sizeof buf, Cp932Lit(kDefaultNoEnd));
  m.lists_read = true;
}

// A text cut to what a slot holds (1,023 bytes), never inside a two-byte character.
std::string CutToSlot(std::string_view s) {
  return std::string(s.substr(0, Cp932CutLength(s, kMessageSlotBytes - 1)));
}

int FreeSlot() {
  for (int i = 0; i < kMessageSlots; i++)
    if (!M().slots[i].in_use) return i;
  return -1;
}

void ReleasePending() {
  TMessageState& m = M();
  if (m.pending >= 0) {
    m.slots[m.pending].in_use = false;
    m.slots[m.pending].text.clear();
  }
  m.pending = -1;
}

// Needs a pending slot: with pending at -1 the index would be outside the array.
std::string& Pending() { return M().slots[M().pending].text; }

bool Contains(const std::string& s, const char* utf8) {
  return Cp932FindStr(s, Cp932Lit(utf8)) != std::string::npos;
}

// Removes the first occurrence of the character sequence; true when it was there.
bool EraseFirst(std::string* s, const char* utf8, size_t from, size_t count) {
  const char* needle = Cp932Lit(utf8);
  size_t at = Cp932FindStr(*s, needle);
  if (at == std::string::npos) return false;
  // from and count are bytes counted from the match. For "「（" with 0 and 2 the first two-byte
  // character goes and （ stays; for "）」" with 2 and 2 the second one goes.
  s->erase(at + from, count);
  return true;
}

// Drops one leading occurrence of the character.
void DropLeading(std::string* s, const char* utf8) {
  const char* c = Cp932Lit(utf8);
  size_t n = strlen(c);
  if (s->compare(0, n, c) == 0) s->erase(0, n);
}

void Hook(uint32_t key) { TextHooks().event_call(key, 0); }

// Carries the font through the untyped user pointer of MessageBreakLine; rec must stay alive for
// that call.
struct TWidthUser {
  const TFontRecord* rec;
  int32_t k;
  int32_t usable;
};
int32_t ConsoleCharWidth(const char* ch, size_t len, void* user) {
  auto* u = static_cast<TWidthUser*>(user);
  return TextCharWidth(u->rec, ch, len, u->k, u->usable);
}

}  // namespace

const std::string& KinsokuNoStart() {
  ReadLists();
  return M().no_start;
}
const std::string& KinsokuNoEnd() {
  ReadLists();
  return M().no_end;
}

bool KinsokuIn(const std::string& list, const std::string& text, size_t i) {
  if (i >= text.size()) return false;
  size_t n = Cp932CharLen(text, i);
  // The list is walked by whole characters, so the second byte of a two-byte character is never
  // taken for a one-byte one.
  for (size_t j = 0; j < list.size(); j += Cp932CharLen(list, j)) {
    if (Cp932CharLen(list, j) == n && list.compare(j, n, text, i, n) == 0) return true;
  }
  return false;
}

// ---- buffers

void MessageTextAppend(const char* text, int n) {
  if (!text || n < 0) return;
  std::string add(text, strnlen(text, size_t(n)));
  TextHooks().error_line_append(add.c_str());
  TMessageState& m = M();
  // The texts are joined before ReleasePending, which clears the old slot. That slot is still in
  // use when FreeSlot runs, so the new text gets a different one.
  std::string joined = m.pending >= 0 ? m.slots[m.pending].text + add : add;
  int slot = FreeSlot();
  if (slot < 0) {
    // All four slots in use: the text joins the pending one in place.
    if (m.pending >= 0) m.slots[m.pending].text = CutToSlot(joined);
    return;
  }
  ReleasePending();
  m.slots[slot].text = CutToSlot(joined);
  m.slots[slot].in_use = true;
  m.pending = slot;
}

bool MessageHasPending() { return M().pending >= 0; }
const char* MessagePendingText() { return M().pending >= 0 ? Pending().c_str() : ""; }

void MessageSetPending(const std::string& text) {
  // Releasing first lets the same slot be taken again. It also clears that slot's string, so the
  // argument must not be a reference to the pending text itself.
  ReleasePending();
  int slot = FreeSlot();
  if (slot < 0) return;
  M().slots[slot].text = CutToSlot(text);
  M().slots[slot].in_use = true;
  M().pending = slot;
}

void MessageDropPending() { ReleasePending(); }

// The quote flag, the voice entries and the prohibition lists keep their values; MessageVoiceClear
// resets the voices.
void MessageStateResetAll() {
  TMessageState& m = M();
  for (TMessageSlot& s : m.slots) {
    s.in_use = false;
    s.text.clear();
  }
  m.pending = -1;
  m.recorded = 0;
}

// ---- the control-code opcode

void MessageControlCode(const char* text, int n) {
  if (!text || n <= 0) return;
  std::string code(text, strnlen(text, size_t(n) < 512 ? size_t(n) : 512));
  // An empty string is still a control string: it is recorded and does nothing.
  if (code.empty()) {
    ConsoleControl(code, 1);
    return;
  }
  // Limits what a code can read and pop: an operand beyond it counts as 0 or an empty string, and
  // pop stops there.
  const int32_t avail = g_vm.frame ? g_vm.frame->sp - 1 : 0;
  auto num = [&](int i) -> uint32_t {  // s(i + 1)
    if (i >= avail) return 0;
    const TValue* v = VmStackArg(i);
    if (v->type == kTypeInt) return uint32_t(v->i);
    if (v->type == kTypeFloat) return uint32_t(OpFloatToInt(v->f));
    return 0;
  };
  auto str = [&](int i) -> std::string {
    if (i >= avail) return "";
    const TValue* v = VmStackArg(i);
    return v->type == kTypeString && v->str ? StrText(v->str) : "";
  };
  auto pop = [&](int count) {
    for (int i = 0; i < count && i < avail; i++) VmPop();
  };
  char buf[640];
  switch (code[0]) {
    case 'c':
      // num(0) is the value on top, so operands are written in the order they were pushed: 1 and
      // then 2 give "c0x000000010x00000002". They must be read before the pop.
      snprintf(buf, sizeof buf, "c0x%08x0x%08x", num(1), num(0));
      pop(2);
      ConsoleControl(buf, 1);
      return;
    case 'f': {
      snprintf(buf, sizeof buf, "f0x%08x0x%08x0x%08x0x%08x", num(4), num(3), num(2), num(0));
      // The string operand lies second from the top but is written last, after the four
      // fixed-width numbers.
      std::string s = buf + str(1);
      pop(5);
      ConsoleControl(s, 1);
      return;
    }
    case 'g':
      snprintf(buf, sizeof buf, "g0x%08x0x%08x0x%08x0x%08x0x%08x0x%08x", num(5), num(4), num(3), num(2), num(1),
               num(0));
      pop(6);
      ConsoleControl(buf, 1);
      return;
    case 'l':
    case 'o':
      snprintf(buf, sizeof buf, "%c0x%08x0x%08x", code[0], num(1), num(0));
      pop(2);
      ConsoleControl(buf, 1);
      return;
    case 's':
    case 't':
      snprintf(buf, sizeof buf, "%c0x%08x", code[0], num(0));
      pop(1);
      ConsoleControl(buf, 1);
      return;
    case 'x': {
      std::string s = "x" + str(0);
      pop(1);
      ConsoleControl(s, 1);
      return;
    }
    case 'n':
      if (M().quote) code[0] = 'N';
      ConsoleControl(code, 1);
      return;
    case 'd': {
      std::string add;
      if (avail > 0) {
        const TValue* v = VmStackArg(0);
        if (v->type == kTypeInt) add = std::to_string(v->i);
        else if (v->type == kTypeFloat) {
          snprintf(buf, sizeof buf, "%f", double(v->f));
          add = buf;
        } else if (v->type == kTypeString && v->str) add = StrText(v->str);
      }
      pop(1);
      // The value joins the pending text and is laid out like any other message text. Without an
      // operand this appends an empty text.
      MessageTextAppend(add.c_str(), int(add.size()));
      return;
    }
    default:
      ConsoleControl(code, 1);
      return;
  }
}

// ---- line breaking

std::string MessageBreakLine(std::string* text, int32_t avail, int32_t T, int32_t W, bool at_line_start,
                             MessageCharWidth width, void* user) {
  const std::string& no_start = KinsokuNoStart();
  const std::string& no_end = KinsokuNoEnd();
  std::string line;
  // Characters take one or two bytes, so the previous ones can't be found by stepping back through
  // the line; their start offsets are kept instead.
  std::vector<size_t> starts;  // start of each character on the line
  int32_t acc = 0;
  while (!text->empty()) {
    size_t n = Cp932CharLen(*text, 0);
    const int32_t cw = width(text->data(), n, user);
    starts.push_back(line.size());
    line.append(*text, 0, n);
    text->erase(0, n);
    acc += cw;
    const size_t count = starts.size();
    const bool has_prev = count >= 2, has_pprev = count >= 3;
    const size_t at = starts[count - 1];
    const size_t prev_at = has_prev ? starts[count - 2] : 0;
    const size_t pprev_at = has_pprev ? starts[count - 3] : 0;
    // The first character of a line always stays, or a line too narrow for it never ends.
    if (count == 1 && at_line_start) continue;
    // For T above 1 the line may end early, within the last 2 * T * W pixels. With T 2, W 10 and
    // avail 200 the limit is 160: the ninth 20-pixel character goes back to the text, unless it
    // may not start a line or the one before it may not end one.
    if (T > 1 && acc > avail - 2 * T * W) {
      if (!(has_prev && KinsokuIn(no_end, line, prev_at)) && !KinsokuIn(no_start, line, at)) {
        text->insert(0, line, at, std::string::npos);
        line.erase(at);
        break;
      }
    }
    if (acc > avail) {
      const bool new_no_start = KinsokuIn(no_start, line, at);
      text->insert(0, line, at, std::string::npos);
      line.erase(at);
      acc -= cw;
      // The only character did not fit behind text already on this row. The line comes back empty,
      // and MessageOutput just moves the pen to the next row.
      if (!has_prev) break;
      // The new character is off the line: prev is tested on its own.
      const bool prev_no_end = KinsokuIn(no_end, line, prev_at);
      if (T == 0) {
        // With T 0 the line ends here if the break is allowed; otherwise prev has to follow the
        // new character down.
        if (!prev_no_end && !new_no_start) break;
      } else {
        // Other types keep the last cell for characters that may not start a line. With T 1, W 10
        // and avail 200, ten 20-pixel characters fill the line, and the tenth moves down too
        // unless it is on the no_start list.
        if (acc + 2 * W <= avail || KinsokuIn(no_start, line, prev_at)) break;
      }
      // prev is the only character left on the line, and moving it would leave the line empty.
      if (!has_pprev) break;
      // Cutting before prev would put pprev at the line end. If pprev may not stand there, it
      // moves down as well for T other than 0, while for T 0 both stay.
      if (!KinsokuIn(no_end, line, pprev_at)) {
        text->insert(0, line, prev_at, std::string::npos);
        line.erase(prev_at);
      } else if (T != 0) {
        text->insert(0, line, pprev_at, std::string::npos);
        line.erase(pprev_at);
      }
      break;
    }
  }
  return line;
}

// ---- the message output

int MessageOutput() {
  TMessageState& m = M();
  TConsoleState& c = Console();
  TFontRecord& r = c.rec;
  // 1. Nothing pending, or the text is used up.
  if (m.pending < 0) return 0;
  if (Pending().empty()) {
    ReleasePending();
    return 0;
  }
  // 2. The text goes to the history once per message instruction.
  uintptr_t here = g_vm.frame ? reinterpret_cast<uintptr_t>(g_vm.frame->code) : 0;
  if (here != m.recorded) {
    // This comes before the steps below change the text in place, so the history gets it with its
    // name, bars and brackets. The position is noted even when nothing is appended, so switching
    // recording on halfway does not add the remainder.
    if (!c.replay && c.history_off == 0) HistoryAppend(Pending());
    m.recorded = here;
  }
  // 3. The window opens first.
  if (!c.window_open && !c.replay) {
    // The text stays untouched for the next call, which finds window_open set and goes on.
    VmPushInt(0);
    VmPushInt(0);
    TextHooks().event_call(kHookMessageOpen, 2);
    c.window_open = 1;
    return 1;
  }
  // A reference to the slot, so whatever is erased here stays erased and the next call resumes
  // with the rest.
  std::string& text = Pending();
  // 4, 5. Bars are spaces; the quote flag follows the brackets.
  text = Cp932ReplaceChar(text, '|', ' ');
  if (Contains(text, "「")) m.quote = 1;
  if (Contains(text, "」")) m.quote = 0;
  // 6. The speaker's name, and the folded bracket pairs.
  bool opened = false, closed = false, folded = false;
  if (EnvNamePopup()) {
    size_t q = Cp932FindStr(text, Cp932Lit("「"));
    // The bracket stays in the text. The next call finds it at offset 0 and goes past this step,
    // so a name is sent once.
    if (q != std::string::npos && q > 0) {
      std::string name = text.substr(0, q);
      text.erase(0, q);
      VmPushString(name.c_str());
      TextHooks().event_call(kHookSpeakerName, 1);
      return 1;
    }
    // A doubled bracket pair is reduced to its inner bracket, or to nothing for 「「 and 」」. The
    // flags remember the quote, because the later search for 「 or 」 in the line may no longer find
    // it.
    if (EraseFirst(&text, "「（", 0, 2)) opened = true;
    if (EraseFirst(&text, "「『", 0, 2)) opened = true;
    if (EraseFirst(&text, "）」", 2, 2)) closed = true;
    if (EraseFirst(&text, "』」", 2, 2)) closed = true;
    if (EraseFirst(&text, "「「", 0, 4)) opened = true;
    if (EraseFirst(&text, "」」", 0, 4)) closed = true;
    folded = opened || closed;
  }
  // 7. Overflow at the bottom of the console.
  const bool forced = VmForcedSkipOn() != 0;
  // The row must fit whole: with top 0, height 100 and size 20, y 80 is still drawn and 81 is not.
  // The text is kept, so the next call draws it from the top.
  if (r.y > PenSub(PenAdd(r.top, r.con_height), r.size)) {
    if (!forced) VmReportError(Cp932Lit("message : ページからはみ出しました\n%s"), text.c_str());
    r.x = r.left;
    r.y = r.top;
    r.indent = 0;
    if (!forced) {
      TextHooks().title_show_script_line();
      Hook(kHookConsoleClear);
    }
    return 1;
  }
  // 8, 9. Forced skip drops the text.
  std::string line;
  bool dropped = false;
  if (forced) {
    // The emptied text leaves an empty line, which takes the pen-only path below; the next call
    // releases the slot.
    text.clear();
    dropped = VmLineAlreadyRead() == 0;
  } else {
    // 10. A line at the indent drops its leading spaces.
    if (EnvSpaceIndent() && r.indent != 0 && r.x == PenAdd(r.left, r.indent)) {
      // Up to three spaces go, in the order full-width, half-width, full-width. Two full-width
      // ones are both removed, by the first and third calls.
      DropLeading(&text, "　");
      DropLeading(&text, " ");
      DropLeading(&text, "　");
    }
    // 11, 12. One line by the prohibition rules.
    const int32_t k = TextOversampleFactor();
    const int32_t usable = FontSelect(&r, k);
    const int32_t avail = PenSub(PenAdd(r.left, r.con_width), r.x);
    TWidthUser user{&r, k, usable};
    line = MessageBreakLine(&text, avail, EnvKinsokuType(), r.width, r.x <= PenAdd(r.left, r.indent), ConsoleCharWidth,
                            &user);
    // The indent follows the brackets of the line.
    int32_t acc = 0;
    for (size_t i = 0; i < line.size();) {
      size_t n = Cp932CharLen(line, i);
      acc += ConsoleCharWidth(line.data() + i, n, &user);
      std::string ch = line.substr(i, n);
      auto is = [&](const char* utf8) { return ch == Cp932Lit(utf8); };
      if (is("「") || (folded && (is("（") || is("『"))))
        r.indent = EnvSpaceIndent() ? EnvIndentOffset() + acc : 0;
      else if (is("」") || (folded && (is("）") || is("』"))))
        r.indent = 0;
      i += n;
    }
  }
  // 13. A broken line may be drawn to the full width.
  if (!text.empty() && r.justify) TextJustifySet(PenSub(PenAdd(r.left, r.con_width), r.x));
  // 14. An empty line only moves the pen.
  if (line.empty()) {
    r.x = PenAdd(r.left, r.indent);
    r.y = PenAdd(r.y, r.pitch);
    c.first_line = 0;
    if (dropped) Hook(kHookLineDropped);
    return 1;
  }
  // 15. The first line of a page is kept as the page text.
  if (c.first_line && c.history_off == 0 && !c.ruby) ConsolePageTextAppend(line);
  // 16. A quote opens the voice block of its voice.
  if (Contains(line, "「") || opened) {
    if (m.voice_count < kVoiceEntries) {
      TVoiceEntry& v = m.voices[m.voice_count];
      v.open = 1;
      // Without a name the entry isn't counted, and the next quote uses it again.
      if (!v.name.empty()) {
        v.top = r.y;
        m.voice_count++;
      }
    }
  }
  // 17. The line is drawn.
  TRect rect;
  int32_t w = TextDraw(&r, PageFromHandle(r.page), line.c_str(), &rect);
  // 18. The closing bracket ends the voice block.
  if (Contains(line, "」") || (closed && text.empty())) {
    if (m.voice_count > 0) {
      TVoiceEntry& v = m.voices[m.voice_count - 1];
      v.open = 0;
      // Needs r.y before the pen moves: top 40, y 90 and pitch 25 give 75. A height already set is
      // kept.
      if (v.height == 0) v.height = PenSub(PenAdd(r.y, r.pitch), v.top);
    }
  }
  // 19. The pen moves on.
  if (text.empty()) {
    ReleasePending();
    // The pen stays on this row, so the next text continues right behind this one.
    r.x = PenAdd(r.x, w);
    m.recorded = 0;
  } else {
    r.x = PenAdd(r.left, r.indent);
    r.y = PenAdd(r.y, r.pitch);
    c.first_line = 0;
  }
  // 20. The line hook.
  VmPushInt(r.instant);
  VmPushInt(rect.h);
  VmPushInt(rect.w);
  VmPushInt(rect.y);
  VmPushInt(rect.x);
  VmPushInt(r.page);
  TextHooks().event_call(kHookLineDrawn, 6);
  return 1;
}

// ---- voice entries

TVoiceEntry* MessageVoiceEntries() { return M().voices; }
int32_t& MessageVoiceCount() { return M().voice_count; }

void MessageVoiceClear() {
  for (TVoiceEntry& v : M().voices) v = TVoiceEntry{};
  M().voice_count = 0;
}

void MessageVoiceRecord(const std::string& name) {
  TMessageState& m = M();
  int32_t i = m.voice_count;
  // While the last block is still open, names belong to it; otherwise they wait in the next entry
  // for its quote. When all entries are counted and the last is closed, the name is ignored.
  if (i > 0 && m.voices[i - 1].open) i--;
  if (i < 0 || i >= kVoiceEntries) return;
  TVoiceEntry& v = m.voices[i];
  std::string cut = name.substr(0, Cp932CutLength(name, kVoiceNameBytes - 1));
  if (v.name.empty()) {
    v.name = cut;
  } else {
    // Names a, b and c in turn give name "a" and name2 "b,c". The joined list is cut to 259 bytes,
    // so its last name may be incomplete.
    std::string joined = v.name2.empty() ? cut : v.name2 + "," + cut;
    v.name2 = joined.substr(0, Cp932CutLength(joined, kVoiceNameBytes - 1));
  }
}

namespace {
// Checks against the array size, not the count, so a name still waiting for its quote can be read.
// Outside the array the commands return 0 or an empty string.
const TVoiceEntry* Entry(int n) { return n >= 0 && n < kVoiceEntries ? &M().voices[n] : nullptr; }
}  // namespace

int msgvoice_count() { return M().voice_count; }
std::string msgvoice_name(int n) { return Entry(n) ? Entry(n)->name : std::string(); }
std::string msgvoice_name2(int n) { return Entry(n) ? Entry(n)->name2 : std::string(); }
int msgvoice_top(int n) { return Entry(n) ? Entry(n)->top : 0; }
int msgvoice_height(int n) { return Entry(n) ? Entry(n)->height : 0; }
