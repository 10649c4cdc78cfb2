// Body of the fuzz target for the built-in commands, shared with the test that replays its seeds.
// A game's scripts come from outside, so every command of the table must survive any arguments.
// Each input is decoded into a short script: main, a looping thread, a thread that returns and a
// hook callback. Each step pushes 0 to 8 arguments of any kind (ints from 0 to INT_MIN and
// INT_MAX, floats with NaN and the infinities, texts up to 65,000 bytes, cut CP932, path-like and
// format-like texts, names of the game's data files, filled and empty arrays, the previous
// command's result, function hashes) and then calls one command of the table, or waits. The
// script is assembled into the start object of a small game folder, which then runs through the
// real start-up on the headless backend and the virtual clock for a few frames.
//
// The game runs in release mode: development mode would start the editor and the compiler, which
// are outside programs; every other spawn is refused by a hook. system_end is left out, as it
// ends the process by design. When the frames or passes of a run are spent, every thread is
// asked to end and the run ends the orderly way. Only where that does not happen (a command that
// keeps its thread, an ending command such as a cancelled fatal box or the out-of-memory exit)
// does the exit handler throw through the interpreter to here: memory that a frame of the
// unwound stack held only in a local would be lost on that path alone and is no finding (the
// areas' reset functions free everything the areas own).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdlib.h>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/textfile.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/regstore.h"
#include "script/dispatch.h"
#include "script/error.h"
#include "script/interp.h"
#include "script/save_root.h"
#include "script/thread.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"
#include "shell/shutdown.h"
#include "shell/startup.h"
#include "harness_reset.h"
#include "zvoasm.h"

namespace fuzz_commands {

constexpr uint32_t kSystemEndKey = 0x8D8FB32Eu;

// The commands a step may call: the table less system_end.
inline const std::vector<const VmCommandInfo*>& Commands() {
  static std::vector<const VmCommandInfo*> list = [] {
    std::vector<const VmCommandInfo*> out;
    size_t n = 0;
    const VmCommandInfo* table = VmCommandTable(&n);
    for (size_t i = 0; i < n; i++)
      if (table[i].key != kSystemEndKey) out.push_back(&table[i]);
    return out;
  }();
  return list;
}

// ---- decoding ----

struct Reader {
  const uint8_t* p;
  size_t n;
  size_t at = 0;
  bool More() const { return at < n; }
  uint8_t Byte() { return at < n ? p[at++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  uint32_t U32() { return U16() | static_cast<uint32_t>(U16()) << 16; }
};

inline bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; k++)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// A text as an assembler operand: printable ASCII as it stands, every other byte as \xHH (a raw
// byte), except that valid UTF-8 may be passed on to become CP932.
inline std::string Quote(const std::string& bytes, bool utf8 = false) {
  utf8 = utf8 && IsUtf8(bytes);
  std::string out = "\"";
  char buf[8];
  for (unsigned char c : bytes) {
    if ((c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != ',' && c != ';') || (utf8 && c >= 0x80)) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out + "\"";
}

inline std::string FloatText(float f) {
  if (f != f) return "nan";
  if (f == __builtin_inff()) return "inf";
  if (f == -__builtin_inff()) return "-inf";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
  std::string s = buf;
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

inline const std::vector<int64_t>& SpecialInts() {
  static const std::vector<int64_t> v = {0, -1, 1, 2, 3, 4, 7, 8, 15, 16, 31, 32, 100, 255, 256, 480, 640, 800,
                                         1000, 4096, 32767, 65535, 65536, 100000, 1 << 20, 1 << 30,
                                         2147483647, -2147483647 - 1, -2147483647, -2, -4, -100000,
                                         0x7FFFFFFE, 1 << 24, 2560, 1920};
  return v;
}

inline const std::vector<float>& SpecialFloats() {
  static const std::vector<float> v = {0.0f, -0.0f, 0.5f, 1.0f, -1.0f, 2.5f, 100.0f, 1e10f, -1e10f, 3e38f,
                                       -3e38f, __builtin_nanf(""), __builtin_inff(), -__builtin_inff(),
                                       2147483648.0f, -2147483904.0f, 1e-40f, 65536.0f, 360.0f, -90.0f};
  return v;
}

// Texts a game might pass or a hostile one would: data-file names, paths out of the game, format
// directives, cut CP932 (a lead byte at the end, a lone trail byte), names of variables and hooks.
inline const std::vector<std::string>& SpecialTexts() {
  static const std::vector<std::string> v = {
      "", "a", "0", "-1", "12", "3000000000", "-3000000000", "1.5", "pic", "pic.bmp", "data/pic.bmp", "se",
      "se.wav", "text.txt", "start", "start.zvo", "zolvak.env", "nothing.png", "../zolvak.env",
      "../../../../etc/passwd", "/etc/passwd", "..\\..\\x.txt", "C:\\Windows\\win.ini", "savedata/x.txt",
      "new.txt", "%s%s%s%n%d%x", "%", "%999999d", "\\", "/", ".", "..", "*", "?",
      "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86",  // Japanese (UTF-8 in the source, CP932 in the object)
      "\x82", "a\x82", "\x82\xA0\x82", "\xA0", "\x81\x40\xFF", "\xFF\xFE", "fz_hook", "fz_cb", "@fz_i",
      "#fz_e", "%fz_t", "_0", "main", "$init@GLOBAL", "http://example.invalid/", "Arial", "ＭＳ ゴシック",
      "1,2,3", "a\tb\nc", "\x1B[0m", "CON", "aux.txt"};
  return v;
}

struct Body {
  std::string text;
  bool pending = false;  // the last command's result is still on the stack
};

// One argument; pushed in the order the caller walks the arguments (the last one first).
inline void PushArg(Reader& r, Body& b, bool first_pushed) {
  uint8_t kind = r.Byte() % 16;
  if (kind == 10) {
    if (first_pushed && b.pending) {
      b.pending = false;  // the previous command's result becomes the last argument
      return;
    }
    kind = 0;
  }
  std::string& s = b.text;
  switch (kind) {
    case 0: s += "  push " + std::to_string(static_cast<int8_t>(r.Byte())) + "\n"; break;
    case 1:
    case 12: s += "  push " + std::to_string(SpecialInts()[r.Byte() % SpecialInts().size()]) + "\n"; break;
    case 2: s += "  push " + std::to_string(static_cast<int32_t>(r.U32())) + "\n"; break;
    case 3: s += "  pushf " + FloatText(SpecialFloats()[r.Byte() % SpecialFloats().size()]) + "\n"; break;
    case 4: {
      uint32_t bits = r.U32();
      float f;
      std::memcpy(&f, &bits, 4);
      s += "  pushf " + FloatText(f) + "\n";
      break;
    }
    case 5:
    case 13: {
      const std::string& t = SpecialTexts()[r.Byte() % SpecialTexts().size()];
      s += "  push " + Quote(t, true) + "\n";
      break;
    }
    case 6: {  // a long text: up to 65,000 bytes of one pattern
      uint32_t len = r.U16() % 65001;
      static const char* const kUnits[] = {"a", "\x82\xA0", "%s", "/..", "\xFF", "0"};
      std::string unit = kUnits[r.Byte() % 6];
      std::string t;
      while (t.size() + unit.size() <= len) t += unit;
      if (t.size() < len && unit.size() > 1) t += unit[0];  // cut inside the unit
      s += "  push " + Quote(t) + "\n";
      break;
    }
    case 7: {  // raw bytes of the input
      size_t len = r.Byte() % 48;
      std::string t;
      for (size_t k = 0; k < len && r.More(); k++) t += static_cast<char>(r.Byte());
      s += "  push " + Quote(t) + "\n";
      break;
    }
    case 8: {
      static const char* const kArrays[] = {"@fz_ai:int[]", "@fz_af:float[]", "@fz_as:str[]",
                                            "@fz_ei:int[]", "@fz_ef:float[]", "@fz_es:str[]"};
      s += std::string("  load ") + kArrays[r.Byte() % 6] + "\n";
      break;
    }
    case 9: {
      static const char* const kFunctions[] = {"fz_cb", "fz_loop", "fz_ret", "main", "fz_none"};
      s += std::string("  push.hash ") + kFunctions[r.Byte() % 5] + "\n";
      break;
    }
    case 11: {
      static const char* const kVars[] = {"@fz_i:int", "@fz_s:str", "@fz_f:float", "#fz_e:int"};
      s += std::string("  load ") + kVars[r.Byte() % 4] + "\n";
      break;
    }
    default: s += "  push " + std::to_string(r.Byte() % 8) + "\n"; break;
  }
}

// One step of a body: a command with 0 to 8 arguments, or a wait, a call or a hook call.
inline void Step(Reader& r, Body& b, bool may_call) {
  uint8_t head = r.Byte();
  int argc = (head >> 2) & 15;
  bool discard = (head & 0x40) != 0;
  if (argc > 8) {
    if (b.pending) b.text += "  pop\n";
    b.pending = false;
    switch (argc) {
      case 9:
      case 10: b.text += "  push " + std::to_string(r.Byte() % 40) + "\n  syscallv wait 1\n"; break;
      case 11: b.text += "  syscallv wait_frame 0\n"; break;
      case 12:
        if (may_call) b.text += "  callv fz_ret 0\n";
        break;
      case 13:
        if (may_call) b.text += "  push 7\n  push \"fz_hook\"\n  syscallv event_call 2\n";
        break;
      default:
        if (may_call) b.text += "  push.hash fz_ret\n  syscallv thread_start 1\n";
        break;
    }
    return;
  }
  const auto& commands = Commands();
  const VmCommandInfo* cmd = commands[r.U16() % commands.size()];
  size_t at = b.text.size();
  bool had_pending = b.pending;
  for (int k = 0; k < argc; k++) PushArg(r, b, k == 0);
  if (b.pending) {  // not taken as an argument: drop it before this step's pushes
    b.text.insert(at, "  pop\n");
    b.pending = false;
  }
  (void)had_pending;
  char key[16];
  std::snprintf(key, sizeof key, "0x%08X", cmd->key);
  b.text += std::string(discard ? "  syscallv " : "  syscall ") + key + " " + std::to_string(argc) + "\n";
  b.pending = !discard;
}

inline std::string Finish(Body& b) {
  if (b.pending) b.text += "  pop\n";
  b.pending = false;
  return b.text;
}

// The input's script and its frame count. The first byte gives the frames (2 to 5); then every
// step starts with a byte whose low two bits name the body it goes to.
inline std::string Decode(const uint8_t* data, size_t size, int* frames) {
  Reader r{data, size};
  *frames = 2 + (r.Byte() & 3);
  Body bodies[4];
  int steps = 0;
  while (r.More() && steps < 64) {
    uint8_t which = r.p[r.at] & 3;
    Step(r, bodies[which], which < 2);
    steps++;
  }
  std::string s = ".entry main\nfunc $init@GLOBAL\n  push 0\n  ret\nfunc main\n";
  // Arrays to pass: filled ones and empty ones.
  s += "  push 4\n  syscall array_int_new 1\n  set @fz_ai:int[]\n";
  s += "  push 2\n  push 3\n  syscall array_float_new 2\n  set @fz_af:float[]\n";
  s += "  push 3\n  syscall array_string_new 1\n  set @fz_as:str[]\n";
  s += "  push \"x\"\n  push 1\n  eset @fz_as:str[] 1\n";
  s += "  syscall array_int_empty 0\n  set @fz_ei:int[]\n";
  s += "  syscall array_float_empty 0\n  set @fz_ef:float[]\n";
  s += "  syscall array_string_empty 0\n  set @fz_es:str[]\n";
  s += "  push 5\n  set @fz_i:int\n  push \"s\"\n  set @fz_s:str\n  push 0.5\n  set @fz_f:float\n";
  s += "  push.hash fz_cb\n  push \"fz_hook\"\n  syscallv event_add 2\n";
  s += "  push.hash fz_loop\n  syscallv thread_start 1\n";
  s += "  push.hash fz_ret\n  syscallv thread_start 1\n";
  s += Finish(bodies[0]);
  s += "fz_main_loop:\n  push 16\n  syscallv wait 1\n  push 1\n  push \"fz_hook\"\n  syscallv event_call 2\n";
  s += "  jmp fz_main_loop\n";
  s += "func fz_loop\nfz_loop_top:\n" + Finish(bodies[1]) + "  push 16\n  syscallv wait 1\n  jmp fz_loop_top\n";
  s += "func fz_ret\n" + Finish(bodies[2]) + "  push 0\n  ret\n";
  s += "func fz_cb\n" + Finish(bodies[3]) + "  push 0\n  ret\n";
  return s;
}

// ---- seeds ----

// Builds inputs step by step (the replay test's seeds call every command this way).
struct SeedWriter {
  std::string bytes;
  explicit SeedWriter(int frames) { bytes += static_cast<char>(frames - 2); }
  SeedWriter& Byte(uint8_t b) {
    bytes += static_cast<char>(b);
    return *this;
  }
  SeedWriter& U16(uint16_t v) { return Byte(v & 0xFF).Byte(v >> 8); }
  SeedWriter& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  // A command step of body `which` (0 main, 1 loop, 2 returning thread, 3 callback): the caller
  // then adds argc arguments.
  SeedWriter& Command(int which, size_t index, int argc, bool discard) {
    Byte(static_cast<uint8_t>(which | argc << 2 | (discard ? 0x40 : 0)));
    return U16(static_cast<uint16_t>(index));
  }
  SeedWriter& Int(int32_t v) { return Byte(2).U32(static_cast<uint32_t>(v)); }
  SeedWriter& SpecialInt(uint8_t i) { return Byte(1).Byte(i); }
  SeedWriter& SpecialFloat(uint8_t i) { return Byte(3).Byte(i); }
  SeedWriter& Text(uint8_t i) { return Byte(5).Byte(i); }
  SeedWriter& LongText(uint16_t len, uint8_t unit) { return Byte(6).U16(len).Byte(unit); }
  SeedWriter& Array(uint8_t i) { return Byte(8).Byte(i); }
  SeedWriter& Function(uint8_t i) { return Byte(9).Byte(i); }
  SeedWriter& Previous() { return Byte(10); }
  SeedWriter& Wait(int which, uint8_t ms) { return Byte(static_cast<uint8_t>(which | 9 << 2)).Byte(ms); }
};

template <typename T>
uint8_t IndexOf(const std::vector<T>& list, const T& value) {
  for (size_t i = 0; i < list.size(); i++)
    if (list[i] == value || (value != value && list[i] != list[i])) return static_cast<uint8_t>(i);
  return 0;
}
inline uint8_t IntAt(int64_t v) { return IndexOf(SpecialInts(), v); }
inline uint8_t FloatAt(float v) { return IndexOf(SpecialFloats(), v); }
inline uint8_t TextAt(const char* v) { return IndexOf(SpecialTexts(), std::string(v)); }

// The seed corpus: every command of the table three times, spread over the four bodies, with
// typical numbers, with a text first (data-file names, a hook name, a path out of the game) and
// with eight extreme arguments (INT_MIN, INT_MAX, NaN, the infinities, a 65,000-byte text, cut
// CP932, empty arrays, the previous result), sixteen commands a seed.
inline std::vector<std::string> Seeds() {
  const auto& commands = Commands();
  struct Call {
    size_t index;
    int flavour;
  };
  std::vector<Call> calls;
  for (int flavour = 0; flavour < 3; flavour++)
    for (size_t i = 0; i < commands.size(); i++) calls.push_back({i, flavour});
  static const char* const kTexts[] = {"pic.bmp", "se.wav", "text.txt", "fz_hook", "pic", "new.txt",
                                       "../zolvak.env", "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86"};
  static const int64_t kTypical[] = {1, 2, 16, 100, 640, 480, 0, 3, 255, 1000};
  std::vector<std::string> seeds;
  for (size_t at = 0; at < calls.size(); at += 16) {
    SeedWriter w(2 + static_cast<int>(at / 16 % 3));
    for (size_t k = at; k < calls.size() && k < at + 16; k++) {
      const Call& c = calls[k];
      int which = static_cast<int>((c.index + k) % 4);
      switch (c.flavour) {
        case 0: {
          int argc = 2 + static_cast<int>(c.index % 5);
          w.Command(which, c.index, argc, c.index % 2 == 0);
          for (int a = 0; a < argc; a++) w.SpecialInt(IntAt(kTypical[(c.index + a) % 10]));
          break;
        }
        case 1: {
          int argc = 1 + static_cast<int>(c.index % 4);
          w.Command(which, c.index, argc, c.index % 3 == 0);
          w.SpecialInt(IntAt(kTypical[c.index % 10]));  // pushed first: the last argument
          for (int a = 1; a + 1 < argc; a++) w.SpecialInt(IntAt(kTypical[(c.index + 3 * a) % 10]));
          if (argc > 1) w.Text(TextAt(kTexts[c.index % 8]));
          break;
        }
        default: {
          w.Command(which, c.index, 8, false);
          w.Previous();
          w.SpecialFloat(FloatAt(__builtin_nanf("")));
          w.Array(static_cast<uint8_t>(3 + c.index % 3));
          w.LongText(65000, static_cast<uint8_t>(c.index % 6));
          w.Text(TextAt("\x82"));
          w.SpecialFloat(FloatAt(c.index % 2 ? __builtin_inff() : -__builtin_inff()));
          w.SpecialInt(IntAt(2147483647));
          w.SpecialInt(IntAt(-2147483647 - 1));
          break;
        }
      }
      if (k % 5 == 4) w.Wait(which, 16);
    }
    seeds.push_back(w.bytes);
  }
  return seeds;
}

// ---- running ----

// A folder for the runs: in memory when the system has /dev/shm, since every run writes the
// settings and the system file through fsync; else under fallback.
inline std::string MakeRunRoot(const std::string& fallback) {
  char tmpl[] = "/dev/shm/zolvak-commands-XXXXXX";
  if (FsIsDir("/dev/shm"))
    if (const char* d = ::mkdtemp(tmpl)) return d;
  FsMakeDirs(fallback);
  return fallback;
}

inline bool RefuseSpawn(const std::vector<std::string>&) { return false; }

inline int g_frames_left = 0;
inline int g_passes_left = 0;
inline bool g_stopping = false;
inline void (*g_pass_sleep)(uint32_t) = nullptr;

// The frames are up: the next pass asks every thread to end.
inline void OnFrame() {
  if (--g_frames_left <= 0) g_passes_left = 0;
}
// Frames are only composed when something changed, so the passes are counted too. When either
// budget is spent, every thread is asked to end between two passes, so that the run ends the
// orderly way with every value released. Only a run whose threads do not end within 400 more
// passes ends as --frames ends one, by the exit inside the pass.
// A script whose threads start threads without end runs out of memory by design (the runtime
// has no thread limit): past 1000 threads the run is stopped too.
inline bool TooManyThreads() {
  int n = 0;
  for (TThread* t = g_vm.head; t && n <= 1000; t = t->next) n++;
  return n > 1000;
}
inline void CountingPassSleep(uint32_t ms) {
  if (g_pass_sleep) g_pass_sleep(ms);
  if (TooManyThreads() && g_passes_left > 0) g_passes_left = 0;
  if (--g_passes_left > 0) return;
  g_stopping = true;
  VmStopAllThreads();
  if (g_passes_left < -400) {
    ShellOrderlyEnd();
    PlatformExit(0);
  }
}
inline void OnStarted() {
  if (VmHooks().sleep != CountingPassSleep) g_pass_sleep = VmHooks().sleep;
  VmHooks().sleep = CountingPassSleep;
}

inline int g_runs = 0;
// Restarts and loads run again, a few times, until the run is stopped.
inline int RunAFewTimes() { return g_stopping || ++g_runs > 3 ? 0 : VmRun(); }

inline void ResetAll() {
  TextFileCloseAll();
  HarnessResetPlatform();
  HarnessResetAreas();
}

inline bool WriteFile(const std::string& path, const std::string& bytes) {
  FsMakeDirs(FsDirName(path));
  FILE* f = FsOpen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

inline void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8 & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A 4 x 4 24-bit picture and a short 16-bit mono sound.
inline std::string SmallBmp() {
  std::string s = "BM";
  Put32(s, 54 + 48);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, 4);
  Put32(s, 4);
  Put16(s, 1);
  Put16(s, 24);
  for (int k = 0; k < 6; k++) Put32(s, k == 1 ? 48 : 0);
  for (int k = 0; k < 48; k++) s += static_cast<char>(k * 5);
  return s;
}
inline std::string SmallWav() {
  std::string s = "RIFF";
  Put32(s, 36 + 400);
  s += "WAVEfmt ";
  Put32(s, 16);
  Put16(s, 1);
  Put16(s, 1);
  Put32(s, 22050);
  Put32(s, 44100);
  Put16(s, 2);
  Put16(s, 16);
  s += "data";
  Put32(s, 400);
  for (int k = 0; k < 200; k++) Put16(s, static_cast<uint32_t>((k % 20) * 1000));
  return s;
}

// Runs the input as a game in folder root (emptied first). Configuration of the process (user
// folders, headless backend, virtual clock, a throwing exit handler) is the caller's.
inline void RunOne(const std::string& root, const uint8_t* data, size_t size) {
  int frames = 0;
  std::string source = Decode(data, size, &frames);
  ZvoAsmOutput out;
  if (!ZvoAssemble(source, &out)) {
    std::fprintf(stderr, "fuzz_commands: the decoded script does not assemble: %s\n", out.error.c_str());
    __builtin_trap();
  }
  std::string old_cwd = FsCurrentDir();
  FsRemoveTree(root);
  std::string game = FsJoin(root, "game");
  WriteFile(FsJoin(game, "zolvak.env"), "TITLEBAR Fuzz\n[EOF]\n");
  WriteFile(FsJoin(game, "scenario/start.zvo"), std::string(out.image.begin(), out.image.end()));
  WriteFile(FsJoin(game, "data/pic.bmp"), SmallBmp());
  WriteFile(FsJoin(game, "data/se.wav"), SmallWav());
  WriteFile(FsJoin(game, "data/text.txt"), "12\n-3\nabc\n\x82\xA0\n");
  FsMakeDirs(FsJoin(root, "registry"));
  FsMakeDirs(FsJoin(root, "save"));
  RegStoreSetRoot(FsJoin(root, "registry"));
  SaveRootSet(FsJoin(root, "save"));
  FsSetCurrentDir(game);
  PlatformSetSpawnHook(RefuseSpawn);
  ResetAll();
  g_frames_left = frames;
  g_passes_left = frames * 40;
  g_pass_sleep = nullptr;
  g_stopping = false;
  g_runs = 0;
  StartupSetRunFunction(RunAFewTimes);
  TStartupArgs args;
  args.on_frame = OnFrame;
  args.on_started = OnStarted;
  try {
    WinMain(args);
  } catch (const PlatformExitException& e) {
    // Told, so that a leak report of this input can be read as one of this path.
    std::fprintf(stderr, "fuzz_commands: the run ended through the exit (code %d)\n", e.code);
  }
  ResetAll();
  FsSetCurrentDir(old_cwd);
}

}  // namespace fuzz_commands
