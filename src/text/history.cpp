// The history area, its page walks and the replay.
#include "text/history.h"

#include <cstring>

#include "script/bytecode.h"
#include "script/dispatch.h"
#include "script/thread.h"
#include "script/value.h"
#include "script/vm_state.h"
#include "text/console.h"
#include "text/message.h"

namespace {

struct THistoryState {
  uint8_t buf[kHistoryBytes] = {};
  THistoryRule rule = THistoryRule::Pause;
  // The replay under way (kept here rather than in the frame's wait word, where a replay
  // started at position 0 could not be told from none).
  bool active = false;
  bool first = false;
  bool pause_seen = false;
  int32_t pos = 0;
  const TFrame* frame = nullptr;
  // Start of the oldest whole entry when everything before it is known to be zero (what the
  // walk of ZeroBeforeOldest would find); -1 once the area was handed out for writing.
  int32_t oldest = -1;
};
THistoryState& H() {
  static auto* h = new THistoryState;
  return *h;
}

uint32_t Word(int32_t at) { return CodeU16(H().buf + at); }

// Size of the entry that ends at e, 0 when there is none (start of the data, a zero length, or
// a length that would reach before the start).
int32_t LengthBefore(int32_t e) {
  if (e < kHistoryEntryExtra || e > kHistoryBytes) return 0;
  int32_t l = int32_t(Word(e - 2));
  if (l < kHistoryEntryExtra || l > e) return 0;
  if (H().buf[e - 3] != 0) return 0;
  return l;
}

// A control entry whose code letter is letter (whatever follows the letter).
bool IsControl(int32_t p, char letter) {
  int32_t l = HistoryEntryLength(p);
  return l >= 5 && H().buf[p] == '\\' && H().buf[p + 1] == uint8_t(letter);
}
bool IsText(int32_t p) { return HistoryEntryLength(p) > 0 && H().buf[p] != '\\'; }

bool PageStart(int32_t p, THistoryRule rule) {
  if (IsControl(p, 'w')) return true;
  if (rule == THistoryRule::Window) return false;
  if (!IsControl(p, 'n')) return false;
  const int32_t before = LengthBefore(p);
  return before > 0 && (IsControl(p - before, 'p') || IsControl(p - before, 'n'));
}

int32_t PrevPage(int32_t pos, THistoryRule rule) {
  int32_t e = pos;
  bool passed = false;
  if (pos == -1 || pos == -2) {
    rule = pos == -1 ? THistoryRule::Window : THistoryRule::Pause;
    e = kHistoryBytes;
    passed = true;
  }
  if (e < 0 || e > kHistoryBytes) return pos;
  for (;;) {
    int32_t l = LengthBefore(e);
    if (l == 0) return pos;
    int32_t p = e - l;
    if (passed && PageStart(p, rule)) return p;
    if (IsText(p) || IsControl(p, 'p')) passed = true;
    e = p;
  }
}

int32_t NextPage(int32_t pos, THistoryRule rule) {
  if (pos == -1 || pos == -2) return kHistoryBytes;
  int32_t l = HistoryEntryLength(pos);
  if (l == 0) return pos;
  int32_t p = pos + l;
  if (p >= kHistoryBytes) return pos;  // the last entry
  // The first page start after pos.
  while (p < kHistoryBytes && !PageStart(p, rule)) {
    int32_t n = HistoryEntryLength(p);
    if (n == 0) return pos;
    p += n;
  }
  if (p >= kHistoryBytes) return pos;
  // Later page starts with only control entries other than p between them count as one.
  int32_t last = p;
  int32_t q = p + HistoryEntryLength(p);
  while (q < kHistoryBytes) {
    if (PageStart(q, rule)) {
      last = q;
    } else if (IsText(q) || IsControl(q, 'p')) {
      break;
    }
    int32_t n = HistoryEntryLength(q);
    if (n == 0) break;
    q += n;
  }
  return last;
}

// Clears whatever lies before the oldest whole entry (a cut entry after a shift); gives the
// oldest entry's start.
int32_t ZeroBeforeOldest() {
  int32_t e = kHistoryBytes;
  for (;;) {
    int32_t l = LengthBefore(e);
    if (l == 0) break;
    e -= l;
  }
  memset(H().buf, 0, size_t(e));
  return e;
}

// Where the oldest whole entry will start after a shift by `by` bytes, from the known oldest
// entry before it (entries cut off at the front are stepped over); -1 when the entries there
// do not chain (the caller walks the whole area instead).
int32_t OldestAfterShift(int32_t oldest, int32_t by) {
  int32_t s = oldest;
  while (s < by && s < kHistoryBytes) {
    int32_t n = HistoryEntryLength(s);
    if (n == 0) return -1;
    s += n;
  }
  return s > kHistoryBytes ? -1 : s - by;
}

int32_t CountPages(int32_t start) {
  int32_t moves = 0;
  int32_t pos = start;
  for (;;) {
    int32_t next = PrevPage(pos, H().rule);
    if (next == pos || next < 0) break;
    moves++;
    pos = next;
  }
  return moves > 0 ? moves : 1;
}

}  // namespace

uint8_t* HistoryBufferArea() {
  H().oldest = -1;  // the caller may write anything there
  return H().buf;
}
void HistoryClear() {
  memset(H().buf, 0, sizeof H().buf);
  H().oldest = kHistoryBytes;
}

void HistoryAppend(const char* text, size_t len) {
  if (!text) return;
  const size_t entry = len + kHistoryEntryExtra;
  if (entry > size_t(kHistoryBytes) || entry > 0xFFFF) return;
  uint8_t* b = H().buf;
  const int32_t by = int32_t(entry);
  const int32_t known = H().oldest;
  const int32_t after = known >= 0 ? OldestAfterShift(known, by) : -1;
  memmove(b, b + entry, kHistoryBytes - entry);
  uint8_t* p = b + kHistoryBytes - entry;
  memcpy(p, text, len);
  p[len] = 0;
  CodePutU16(p + len + 1, uint16_t(entry));
  if (after < 0) {
    H().oldest = ZeroBeforeOldest();
    return;
  }
  // Below the old start everything was zero already; only the rest of cut entries is left.
  const int32_t from = known - by > 0 ? known - by : 0;
  if (after > from) memset(b + from, 0, size_t(after - from));
  H().oldest = after;
}

void HistoryRuleSet(THistoryRule rule) { H().rule = rule; }

int32_t HistoryEntryLength(int32_t pos) {
  if (pos < 0 || pos >= kHistoryBytes) return 0;
  const uint8_t* b = H().buf;
  const void* nul = memchr(b + pos, 0, size_t(kHistoryBytes - pos));
  if (!nul) return 0;
  int32_t q = int32_t(static_cast<const uint8_t*>(nul) - b);
  if (q + 3 > kHistoryBytes) return 0;
  int32_t l = int32_t(Word(q + 1));
  return l == q + 3 - pos ? l : 0;
}

int HistoryIsPageStart(int32_t pos) {
  if (pos < 0 || pos >= kHistoryBytes) return -1;
  return PageStart(pos, H().rule) ? 1 : 0;
}

int32_t HistoryPrevPage(int32_t pos) { return PrevPage(pos, H().rule); }
int32_t HistoryNextPage(int32_t pos) { return NextPage(pos, H().rule); }

bool HistoryReplayActive() { return H().active; }

void HistoryReplayReset() {
  THistoryState& h = H();
  h.active = h.first = h.pause_seen = false;
  h.pos = 0;
  h.frame = nullptr;
}

// ---- the replay

namespace {

// Runs the command again next pass. f is the command's own frame: a script hook called on
// the way may have put its frame on top, and that one runs first.
int RerunFrame(TFrame* f) {
  f->code -= kCommandRewind;
  g_vm.state = kVmYield;
  return 1;
}

void ReplayDone(int argc, int discard) {
  THistoryState& h = H();
  TConsoleState& c = Console();
  int32_t n = MessageVoiceCount();
  if (n > 0) {
    TVoiceEntry& v = MessageVoiceEntries()[n - 1];
    if (v.height == 0) v.height = c.rec.y + c.rec.pitch - v.top;
  }
  int32_t base = g_vm.frame->sp - argc;
  VmPushInt(0);
  VmStackCut(base, g_vm.frame->sp, discard);
  HistoryReplayReset();
  h.rule = THistoryRule::Pause;
  c.rec.instant = 0;
  c.replay = 0;
}

int Replay(int argc, int discard) {
  THistoryState& h = H();
  TConsoleState& c = Console();
  if (!g_vm.frame) return 0;
  TFrame* const frame = g_vm.frame;
  auto ReplayRerun = [frame]() { return RerunFrame(frame); };
  // 1. Pending text is shown first.
  if (MessageHasPending() && MessageOutput() != 0) return ReplayRerun();
  // 2. The first run.
  if (!h.active || h.frame != g_vm.frame) {
    int32_t arg = VmArgInt(argc, 0);
    h.active = true;
    h.frame = g_vm.frame;
    h.first = true;
    h.pause_seen = false;
    h.rule = THistoryRule::Pause;
    c.replay = 1;
    if (arg == -1 || arg == -2) {
      h.rule = arg == -1 ? THistoryRule::Window : THistoryRule::Pause;
      arg = PrevPage(arg, h.rule);
      c.replay = -1;
    }
    h.pos = arg;
  }
  // 3. One entry.
  const int32_t l = HistoryEntryLength(h.pos);
  if (h.pos < 0 || h.pos >= kHistoryBytes || l == 0) {
    ReplayDone(argc, discard);
    return 0;
  }
  const uint8_t* e = HistoryBufferArea() + h.pos;
  const bool first = h.first;
  h.first = false;
  if (e[0] != '\\') {
    if (first) ConsoleControl("w", 1, 0);
    MessageSetPending(std::string(reinterpret_cast<const char*>(e), size_t(l - 3)));
    h.pos += l;
    return ReplayRerun();
  }
  const char x = l > 4 ? char(e[1]) : 0;
  if (x == 'w' && !first) {
    ReplayDone(argc, discard);
    return 0;
  }
  if (h.rule == THistoryRule::Pause && x == 'n') {
    if (first) {
      ConsoleControl("w", 1, 0);
      h.pos += l;
      return ReplayRerun();
    }
    if (h.pause_seen) {
      ReplayDone(argc, discard);
      return 0;
    }
  }
  h.pos += l;
  if (x == 'p') {
    h.pause_seen = true;
    return ReplayRerun();
  }
  if (x == 'c') return ReplayRerun();
  if (x == 'v') {
    if (l > 6) MessageVoiceRecord(std::string(reinterpret_cast<const char*>(e + 3), size_t(l - 6)));
    if (c.rec.instant) return ReplayRerun();
  }
  ConsoleControl(reinterpret_cast<const char*>(e + 1), size_t(l - 4), 0);
  if (first && x != 'w') ConsoleControl("w", 1, 0);
  return ReplayRerun();
}

}  // namespace

int HistoryReplayCommand(int argc, int discard) { return Replay(argc, discard); }

int HistoryReplayInstantCommand(int argc, int discard) {
  Console().rec.instant = 1;
  return Replay(argc, discard);
}

namespace {
int CountWithRule(THistoryRule rule, int32_t start) {
  THistoryRule saved = H().rule;
  H().rule = rule;
  int32_t n = CountPages(start);
  H().rule = saved;
  return n;
}
}  // namespace

int history_count_windows() { return CountWithRule(THistoryRule::Window, -1); }
int history_count_pages() { return CountWithRule(THistoryRule::Pause, -2); }

int history_back(int n) {
  int32_t pos = PrevPage(-2, THistoryRule::Pause);
  for (int i = 1; i < n; i++) {
    int32_t next = PrevPage(pos, THistoryRule::Pause);
    if (next == pos) break;
    pos = next;
  }
  return pos;
}

int history_prev(int pos) { return PrevPage(pos, THistoryRule::Pause); }
int history_next(int pos) { return NextPage(pos, THistoryRule::Pause); }
int history_prev_window(int pos) { return PrevPage(pos, THistoryRule::Window); }
int history_next_window(int pos) { return NextPage(pos, THistoryRule::Window); }

int history_keep_last() {
  int32_t last = PrevPage(-1, THistoryRule::Window);
  if (last < 0) return 0;
  int32_t before = PrevPage(last, THistoryRule::Window);
  int32_t cut = before >= 0 && before < kHistoryBytes ? before : last;
  memset(HistoryBufferArea(), 0, size_t(cut));
  return 0;
}
