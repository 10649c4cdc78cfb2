// The external debugger link over a local socket.
#include "script/debugger.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/local_socket.h"
#include "platform/msgbox.h"
#include "platform/winmsg.h"
#include "platform/process.h"
#include "script/debugger_format.h"
#include "script/object.h"
#include "script/thread.h"
#include "script/value.h"
#include "script/variables.h"
#include "script/vm_state.h"

namespace {

struct Breakpoint {
  uint32_t hash;
  int32_t line;
};

// String blocks the debugger was given a reference to: the reference is an id, never an
// address. The table holds a reference of its own; a block that only the table still holds is no
// longer live in the program and is dropped (at a query for it, and by a sweep whenever the table
// has doubled), so the table never holds more than about twice the live blocks it was given.
constexpr size_t kFirstSweep = 256;
constexpr uint32_t kAttachTurns = 10000;  // idle turns of 1 ms before the player is asked
uint32_t g_attach_turns = kAttachTurns;
constexpr uint32_t kSendTimeoutMs = 5000;

struct DebuggerState {
  std::string name;
  int listen_fd = -1;
  int fd = -1;
  bool connected = false;
  DebugRecordReader reader{kDbgMaxDataIn};
  bool polling = false;
  Breakpoint breakpoints[kDbgMaxBreakpoints];
  int breakpoint_count = 0;
  int32_t follow_thread = -1;
  int32_t depth = 0;
  bool step = false, step_over = false, step_in = false;
  int resume = 0;
  bool waiting = false;
  std::unordered_map<uint32_t, TStringBlock*> strings;
  std::unordered_map<const TStringBlock*, uint32_t> string_ids;
  size_t sweep_at = kFirstSweep;
  uint32_t next_id = 1;
  bool exit_registered = false;
};
DebuggerState g_dbg;

void Note(const std::string& text) { std::fprintf(stderr, "debugger link: %s\n", text.c_str()); }

void ReleaseKept() {
  for (auto& [id, block] : g_dbg.strings) StringBlockRelease(block);
  g_dbg.strings.clear();
  g_dbg.string_ids.clear();
  g_dbg.sweep_at = kFirstSweep;
}

// Only the table holds the block: the program let it go.
bool OnlyKept(const TStringBlock* s) { return s->refs <= 1; }

void DropKept(uint32_t id) {
  auto it = g_dbg.strings.find(id);
  if (it == g_dbg.strings.end()) return;
  g_dbg.string_ids.erase(it->second);
  StringBlockRelease(it->second);
  g_dbg.strings.erase(it);
}

void SweepKept() {
  std::vector<uint32_t> gone;
  for (const auto& [id, block] : g_dbg.strings)
    if (OnlyKept(block)) gone.push_back(id);
  for (uint32_t id : gone) DropKept(id);
  g_dbg.sweep_at = std::max(kFirstSweep, 2 * g_dbg.strings.size());
}

uint32_t NewId() {
  uint32_t id;
  do {
    id = g_dbg.next_id++;
    if (g_dbg.next_id == 0) g_dbg.next_id = 1;
  } while (id == 0 || g_dbg.strings.count(id));
  return id;
}

// The link ends: a program stopped at a break goes on.
void Disconnect(const std::string& why) {
  if (g_dbg.fd >= 0) {
    Note(why);
    LocalSocketClose(g_dbg.fd);
  }
  g_dbg.fd = -1;
  g_dbg.connected = false;
  g_dbg.reader.Reset();
  g_dbg.step = g_dbg.step_over = g_dbg.step_in = false;
  g_dbg.resume++;
}

void StopListening() {
  if (g_dbg.listen_fd >= 0) {
    LocalSocketClose(g_dbg.listen_fd);
    LocalSocketUnlink(g_dbg.name);
  }
  g_dbg.listen_fd = -1;
}

bool SendRecord(const DebugRecord& rec) {
  if (g_dbg.fd < 0) return false;
  std::string bytes = DebugRecordEncode(rec);
  if (!LocalSocketSendAll(g_dbg.fd, bytes.data(), bytes.size(), kSendTimeoutMs)) {
    Disconnect("the debugger does not take records; the link is closed");
    return false;
  }
  return true;
}

void SendMessage(uint32_t msg, uint32_t wparam, int32_t lparam) {
  DebugRecord rec;
  rec.kind = kDbgRecMessage;
  rec.msg = msg;
  rec.wparam = wparam;
  rec.lparam = lparam;
  SendRecord(rec);
}

void SendCopyData(uint32_t kind, std::vector<uint8_t> data) {
  DebugRecord rec;
  rec.kind = kDbgRecMessage;
  rec.msg = kDbgCopyData;
  rec.wparam = MainWndGet();
  rec.lparam = static_cast<int32_t>(kind);
  rec.data = std::move(data);
  SendRecord(rec);
}

// The payload word of a value: the number, the float bits or the id of its block (a string
// block keeps its id while it lives; an array is not queried by its id).
uint32_t PayloadWord(const TValue* v) {
  if (!ValueIsBlock(v->type)) return v->bits;
  if (v->type != kTypeString || !v->str) return NewId();
  auto found = g_dbg.string_ids.find(v->str);
  if (found != g_dbg.string_ids.end()) return found->second;
  const uint32_t id = NewId();
  StringBlockAddRef(v->str);
  g_dbg.strings.emplace(id, v->str);
  g_dbg.string_ids.emplace(v->str, id);
  if (g_dbg.strings.size() >= g_dbg.sweep_at) SweepKept();
  return id;
}

void SendValue(const TValue* v) {
  DebugValueBlock b;
  b.hash = v->hash;
  b.type = v->type;
  b.scope = v->scope;
  b.payload = PayloadWord(v);
  SendCopyData(kDbgBlockValue, DebugValueBlockEncode(b));
}

TValue* FindLocal(int32_t slot) {
  TThread* t = g_vm.thread;
  TFrame* f = g_vm.frame;
  if (!t || !f) return nullptr;
  int64_t index = static_cast<int64_t>(f->local_base) + slot;
  if (index < 0 || index >= f->sp || index >= t->stack_capacity) return nullptr;
  return &t->stack[index];
}

int FindBreakpoint(uint32_t hash, int32_t line) {
  for (int i = 0; i < g_dbg.breakpoint_count; ++i) {
    if (g_dbg.breakpoints[i].hash == hash && g_dbg.breakpoints[i].line == line) return i;
  }
  return -1;
}

// A step command while stopped: remembers the thread and depth it applies to and lets the
// program go on.
void StepCommand(bool* flag) {
  if (!g_dbg.waiting) return;
  if (flag) *flag = true;
  if (flag && g_vm.thread) {
    g_dbg.follow_thread = g_vm.thread->id;
    g_dbg.depth = g_vm.thread->depth;
  }
  g_dbg.resume++;
}

// A new connection: only the user's own debugger, which started this program (directly or
// through wrappers), may attach, and only once.
void AcceptWaiting() {
  for (;;) {
    uint32_t uid = 0;
    int pid = 0;
    int fd = LocalSocketAccept(g_dbg.listen_fd, &uid, &pid);
    if (fd < 0) return;
    if (g_dbg.connected) {
      LocalSocketClose(fd);
      Note("a second debugger was refused");
      continue;
    }
    if (uid != PlatformSelfUid() || !PlatformIsSelfOrAncestor(pid)) {
      LocalSocketClose(fd);
      Note("refused a peer that is not the debugger this program was started by");
      continue;
    }
    g_dbg.fd = fd;
    g_dbg.connected = true;
    // The attach: hello, the breakpoints cleared, ready for breakpoints.
    SendMessage(kDbgHello, MainWndGet(), 0);
    g_dbg.resume = 0;
    MainClassWndProc(MainWndGet(), kDbgBreakClear, 0, 0);
    SendMessage(kDbgReady, 0, 0);
  }
}

// A message record of the debugger goes to the window procedure; its result goes back.
void Dispatch(const DebugRecord& rec) {
  int64_t result = 0;
  if (rec.kind == kDbgRecMessage && rec.msg >= kDbgFirst && rec.msg <= kDbgLast) {
    result = MainClassWndProc(MainWndGet(), rec.msg, rec.wparam, rec.lparam);
  } else {
    Note("ignored a record that is not a debugger message");
    result = -1;
  }
  DebugRecord reply;
  reply.kind = kDbgRecResult;
  reply.msg = rec.msg;
  reply.lparam = static_cast<int32_t>(result);
  SendRecord(reply);
}

// The pump source: connections and records of the debugger.
int DebuggerPoll() {
  if (g_dbg.polling) return 0;
  g_dbg.polling = true;
  int handled = 0;
  if (g_dbg.listen_fd >= 0) {
    AcceptWaiting();
    if (g_dbg.connected) StopListening();
  }
  char buf[4096];
  while (g_dbg.fd >= 0) {
    long n = LocalSocketRecv(g_dbg.fd, buf, sizeof buf);
    if (n == -2) break;
    if (n <= 0) {
      Disconnect(n == 0 ? "the debugger has gone" : "the link failed");
      break;
    }
    g_dbg.reader.Feed(buf, static_cast<size_t>(n));
    DebugRecord rec;
    int r;
    while (g_dbg.fd >= 0 && (r = g_dbg.reader.Next(&rec)) == 1) {
      Dispatch(rec);
      ++handled;
    }
    if (g_dbg.fd >= 0 && g_dbg.reader.Bad()) {
      Disconnect("refused a malformed record (" + g_dbg.reader.Error() + "); the link is closed");
      break;
    }
  }
  g_dbg.polling = false;
  return handled;
}

// One idle turn of a wait: up to 1 ms of real time for the debugger's next bytes.
void IdleTurn() {
  int fd = g_dbg.fd >= 0 ? g_dbg.fd : g_dbg.listen_fd;
  if (fd >= 0) LocalSocketWaitReadable(fd, 1);
  else PlatformSleep(1);
}

void Remember(const char* name) {
  g_dbg.name = name;
  if (!g_dbg.exit_registered) {
    std::atexit(DebuggerDetach);
    g_dbg.exit_registered = true;
  }
}

}  // namespace

std::string DebuggerNameFromCommandLine(const char* command_line) {
  if (!command_line) return "";
  const char* at = std::strstr(command_line, "/DEBUG:");
  if (!at) return "";
  at += 7;
  std::string name;
  while (*at && *at != ' ' && *at != '\t') name.push_back(*at++);
  if (name == "0") name.clear();
  return name;
}

void DebuggerConnect(const char* command_line) {
  std::string name = DebuggerNameFromCommandLine(command_line);
  if (name.empty()) return;
  DebuggerReset();
  std::string error;
  int fd = LocalSocketListen(name, &error);
  if (fd < 0) {
    ErrorBoxText(("debugger link: " + error).c_str());
    return;
  }
  g_dbg.listen_fd = fd;
  Remember(name.c_str());
  HookAdd(DebuggerMsgHook);
  PumpSourceAdd(DebuggerPoll);
  // Wait for the debugger to attach and give the go-ahead.
  uint32_t idle = 0;
  while (!g_dbg.connected || g_dbg.resume == 0) {
    if (PumpMessages() == 0) {
      IdleTurn();
      if (++idle >= g_attach_turns) {
        idle = 0;
        std::string ask = Cp932Lit("デバッガが応答していません。もう１０秒待ちますか？");
        // A run nobody answers takes it as No: waiting again would never end.
        if (PlatformMessageBoxUnattended(ask.c_str(), MainWndTitle(), MB_YESNO | MB_ICONHAND, IDNO) != IDYES) {
          DebuggerDetach();
          PlatformExit(1);
        }
      }
    }
    if (!g_dbg.connected && g_dbg.listen_fd < 0) return;  // refused or gone: run on without
  }
  // The first line executed stops.
  MainClassWndProc(MainWndGet(), kDbgStepAny, 0, 0);
}

void DebuggerDetach() {
  if (g_dbg.fd >= 0) {
    SendMessage(kDbgProgramEnds, 0, 0);
    LocalSocketClose(g_dbg.fd);
  }
  g_dbg.fd = -1;
  g_dbg.connected = false;
  StopListening();
}

uint32_t DebuggerWindow() { return g_dbg.connected ? 1u : 0u; }

void DebuggerCheckLine(int line) {
  if (!g_dbg.connected) return;
  TThread* t = g_vm.thread;
  TFrame* f = g_vm.frame;
  if (!t || !f) return;
  bool applies = false;
  if (g_dbg.follow_thread == -1 || g_dbg.follow_thread == t->id) {
    applies = g_dbg.step || (g_dbg.step_over && g_dbg.depth >= t->depth) || (g_dbg.step_in && g_dbg.depth < t->depth);
  }
  // The line marker has been read: the code position lies just behind it in its object.
  TObject* obj = ObjectFindByCode(f->code ? f->code - 1 : nullptr);
  if (!applies && (!obj || FindBreakpoint(obj->name_hash, line) < 0)) return;
  SendCopyData(kDbgBlockBreak, DebugBreakBlockEncode(obj ? obj->name : "", line));
  g_dbg.resume = 0;
  g_dbg.step = g_dbg.step_over = g_dbg.step_in = false;
  g_dbg.waiting = true;
  while (g_dbg.resume == 0 && g_dbg.connected) {
    if (PumpMessages() == 0) IdleTurn();
  }
  g_dbg.waiting = false;
}

int DebuggerMsgHook(TWindow, uint32_t msg, uint64_t wparam, int64_t lparam) {
  uint32_t w = static_cast<uint32_t>(wparam);
  switch (msg) {
    case kDbgGo: g_dbg.resume++; return 0;
    case kDbgBreakAdd: {
      int32_t line = static_cast<int32_t>(lparam);
      if (FindBreakpoint(w, line) >= 0) {
        HookSetResult(1);
      } else if (g_dbg.breakpoint_count >= kDbgMaxBreakpoints) {
        ErrorBoxText(Cp932Lit("BreakPointが多すぎます。"));
        HookSetResult(1);
      } else {
        g_dbg.breakpoints[g_dbg.breakpoint_count++] = Breakpoint{w, line};
        HookSetResult(0);
      }
      return 1;
    }
    case kDbgBreakClear: g_dbg.breakpoint_count = 0; return 0;
    case kDbgStepOver: StepCommand(&g_dbg.step_over); return 0;
    case kDbgStep: StepCommand(&g_dbg.step); return 0;
    case kDbgStepIn: StepCommand(&g_dbg.step_in); return 0;
    case kDbgResume: StepCommand(nullptr); return 0;
    case kDbgBreakDelete: {
      int k = FindBreakpoint(w, static_cast<int32_t>(lparam));
      if (k >= 0) {
        for (int i = k; i + 1 < g_dbg.breakpoint_count; ++i) g_dbg.breakpoints[i] = g_dbg.breakpoints[i + 1];
        g_dbg.breakpoint_count--;
      }
      HookSetResult(k >= 0 ? 0 : 1);
      return 1;
    }
    case kDbgStepAny:
      g_dbg.follow_thread = -1;
      g_dbg.step = true;
      return 0;
    case kDbgVarQuery: {
      const TValue* v = VarFindByHash(w);
      if (v) SendValue(v);
      HookSetResult(v ? 0 : -1);
      return 1;
    }
    case kDbgStringQuery: {
      auto it = g_dbg.strings.find(static_cast<uint32_t>(w));
      if (it == g_dbg.strings.end()) return 0;
      const TStringBlock* s = it->second;
      if (OnlyKept(s)) {
        DropKept(it->first);
        return 0;
      }
      const uint8_t* text = reinterpret_cast<const uint8_t*>(StrText(s));
      size_t n = s->length ? s->length : 1;
      if (n > kDbgMaxData) n = kDbgMaxData;
      std::vector<uint8_t> data(text, text + n);
      data.back() = 0;
      SendCopyData(kDbgBlockString, std::move(data));
      return 0;
    }
    case kDbgLocalQuery:
      if (const TValue* v = FindLocal(static_cast<int32_t>(w))) SendValue(v);
      return 0;
    case kDbgLocalWord: {
      const TValue* v = FindLocal(static_cast<int32_t>(w));
      HookSetResult(v ? static_cast<int32_t>(PayloadWord(v)) : 0);
      return 1;
    }
    case kDbgVarWord: {
      const TValue* v = VarFindByHash(w);
      HookSetResult(v ? static_cast<int32_t>(PayloadWord(v)) : 0);
      return 1;
    }
    default: return 0;
  }
}

bool DebuggerStopped() { return g_dbg.waiting; }
void DebuggerSetAttachTurns(uint32_t turns) { g_attach_turns = turns ? turns : kAttachTurns; }
int DebuggerBreakpointCount() { return g_dbg.breakpoint_count; }

void DebuggerReset() {
  if (g_dbg.fd >= 0) LocalSocketClose(g_dbg.fd);
  StopListening();
  ReleaseKept();
  bool registered = g_dbg.exit_registered;
  g_dbg = DebuggerState{};
  g_dbg.exit_registered = registered;
  PumpSourceRemove(DebuggerPoll);
  HookRemove(DebuggerMsgHook);
}
