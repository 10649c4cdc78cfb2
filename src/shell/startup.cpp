// Start-up, the run loop and the small start-up routines.
#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/archive.h"
#include "base/debuglog.h"
#include "base/env.h"
#include "base/hash.h"
#include "base/probes.h"
#include "base/registry.h"
#include "base/window.h"
#include "graphics/dirty_grid.h"
#include "graphics/movie.h"
#include "graphics/page.h"
#include "graphics/picture_cache.h"
#include "graphics/present.h"
#include "graphics/sprite.h"
#include "graphics/page_marks.h"
#include "mahjong/mahjong_vm.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/path.h"
#include "platform/probes.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "resources/strings.h"
#include "script/command_groups.h"
#include "script/debugger.h"
#include "script/error.h"
#include "script/event_hooks.h"
#include "script/interp.h"
#include "script/object.h"
#include "script/read_marks.h"
#include "script/save.h"
#include "script/save_root.h"
#include "script/thread.h"
#include "script/value.h"
#include "script/vm_clock.h"
#include "script/vm_hooks.h"
#include "shell/devtools.h"
#include "shell/input_click_areas.h"
#include "shell/input_keyboard.h"
#include "shell/main_window.h"
#include "shell/media_wiring.h"
#include "shell/menu_model.h"
#include "shell/save_wiring.h"
#include "shell/screen_modes.h"
#include "shell/shell_ui.h"
#include "shell/shutdown.h"
#include "shell/sound_wiring.h"
#include "shell/sys_events.h"
#include "shell/system_commands.h"
#include "shell/user_settings.h"
#include "sound/dsound.h"
#include "sound/sound.h"
#include "sound/stream.h"
#include "text/console.h"
#include "text/font_cache.h"
#include "text/text_commands.h"
#include "text/text_draw.h"
#include "text/text_hooks.h"

namespace {

TStartupState g_startup;
const TStartupArgs* g_args = nullptr;
void (*g_inner_frame_compose)() = nullptr;
int (*g_run)() = VmRun;
std::vector<std::string>* g_trace = nullptr;

void Trace(const std::string& what) {
  if (g_trace) g_trace->push_back(what);
}

constexpr uint32_t kRunHookKey = 0x38579896u;
constexpr const char* kMciKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\MCI Extensions";
constexpr uint32_t kCacheBudgetMin = 4194304u;
constexpr uint32_t kCacheBudgetMax = 268435456u;

const char* const kUpdateSources[] = {"update", "fastdata"};

std::string Numbered(const char* base, int n) { return n == 0 ? base : std::string(base) + std::to_string(n); }

// Registers base12 ... base1, base.
void RegisterNumbered(const char* base, int media_only, bool cache_copy, bool run_mode) {
  for (int n = 12; n >= 0; --n) {
    std::string name = Numbered(base, n);
    if (cache_copy) ArchiveCacheCopy(name.c_str());
    int r = ArcRegister(name.c_str(), media_only);
    if (run_mode) RunModeSet(r);
  }
}

void RegisterUpdateSources() {
  RunModeForce(-2);
  for (const char* base : kUpdateSources) RegisterNumbered(base, 0, false, true);
  if (RunModeGet() == -2) RunModeSet(2);
}

bool Development() { return RunModeGet() != 1; }

std::string ReadFastReadFile() {
  std::string text;
  std::string cwd = FsCurrentDir();
  for (const char* name : {"fastread.inf", "fastread.txt"}) {
    std::string p = PathResolve(cwd, name);
    if (!p.empty() && FsReadFile(p, &text, 1 << 20)) return text;
  }
  return "";
}

// A folder of a development file as a host path. Paths with a drive letter ("D:\cache\")
// name nothing on this system and give "" (they are never taken relative to the game folder).
std::string HostFolder(const std::string& cp932) {
  if (cp932.size() >= 2 && cp932[1] == ':') return "";
  return Cp932ToUtf8(Cp932ReplaceChar(cp932, '\\', '/'));
}

int RegInt(const char* name, int def) { return UserRegReadInt(name, def); }

void SingleInstance() {
  std::string dir;
  if (!PlatformSpecialFolder(CSIDL_APPDATA, &dir)) dir = "/tmp";
  dir = FsJoin(FsJoin(dir, "zolvak"), "instances");
  FsMakeDirs(dir);
  char name[32];
  std::snprintf(name, sizeof(name), "%08X.lock", Crc32String(g_startup.title.c_str()));
  bool running = false;
  if (PlatformInstanceLock(FsJoin(dir, name), &running)) return;
  if (running) {
    PlatformMessageBox(Cp932Lit("既に起動中です"), g_startup.title.c_str(), MB_ICONHAND);
    PlatformExit(0);
  }
  // The lock could not be taken at all: say so rather than pretend a clean start.
  std::fprintf(stderr, "zolvak: cannot create the single-instance lock in %s\n", dir.c_str());
  PlatformExit(-1);
}

void AbnormalEndCheck() {
  if (RegInt("AbnormalTerminateFlg", 0) != 0 && RunModeGet() != 1) {
    int r = PlatformMessageBox(
        Cp932Lit("前回のプログラム実行時に異常終了が確認されました。\n繰り返し異常終了が確認される場合はＨＤＤキャッシュの破損が考えられます。\n\nＨＤＤキャッシュを破棄しますか？（推奨）\n"),
        Cp932Lit("異常終了の検出"), MB_YESNO | MB_ICONEXCLAMATION);
    if (r == IDYES) g_startup.discard_cache = 1;
  }
  RegWriteAppStrFlush(EnvRegGlobal(), EnvRegLocal(), "AbnormalTerminateFlg", "1");
}

void MciExtensions() {
  RestoreMciExtensions();
  for (const char* ext : {"mpg", "mpeg"}) {
    char buf[kRegMaxValue + 1];
    RegReadStr(RegHive::LocalMachine, kMciKey, ext, "", buf, sizeof(buf));
    UserRegWriteStr(ext, buf);
    RegWriteStr(RegHive::LocalMachine, kMciKey, ext, "MPEGVideo", 0);
  }
}

void MovieMethodAtStart() {
  int method_key = EnvKeyInt("MOVIEMETHOD");
  if (RegInt("AbnormalMovieTerminateFlg", 0) != 0) {
    int stored = RegInt("MoviePlayMethod", 3);
    UserRegWriteInt("MoviePlayMethod", StartupMovieMethodStepDown(stored, method_key));
    UserRegWriteInt("AbnormalMovieTerminateFlg", 0);
  }
  MovieSetMethod(RegInt("MoviePlayMethod", method_key != 0 ? 2 : 1));
}

void DisplaySetup() {
  int aspect = MonitorAspectClass();
  int reduction = 0;
  if (g_startup.client_w >= 1280) {
    reduction = RegInt("RegSyukusyou", 0);
    if (MonitorWidth() < 1280 && reduction < 1) reduction = 1;
    if (MonitorWidth() < 1024 && reduction < 2) reduction = 2;
  }
  SetReductionMode(reduction);
  SetDisplayModeRow(EnvKeyInt("DETECTWIDEMONITOR") != 0 ? aspect : 0);
  SetDisplayModeWidth(StartupClampDisplaySize(RegInt("RegWidth3", 0), 640));
  SetDisplayModeHeight(StartupClampDisplaySize(RegInt("RegHeight3", 0), 480));
  WindowSetup(g_startup.client_w, g_startup.client_h, Development() ? 1 : 0);
}

// Counts composed frames for fixed-frame runs (after the composition, so frame N is drawn).
void CountingFrameCompose() {
  if (g_inner_frame_compose) g_inner_frame_compose();
  if (g_args && g_args->on_frame) g_args->on_frame();
}

// What every reset of the run clears in the other areas.
// (The script hooks that are not kept go in VmResetRun itself, right after these.)
void ResetRunServices() {
  SysEventStateReset();
  ReadMarkLoad();
  InputInit();
  ScreenOffsetReset();
  VmClearModeFlags();
  SoundReset();
  SpriteResetAll();
  MessageStateReset();
  ForExec();
}

// The text output's links: the message opcodes, and the player's text settings.
void WireTextHooks() {
  TextInstallVmHooks();
  TextHooks().font_shadow = GetFontShadow;
  TextHooks().fuchidori = GetFuchidori;
  TextHooks().font_bold = GetFontBold;
}

// What a thread's reset frees beyond the script machine's own: its font records and its click
// areas.
void ThreadResetExtras(TThread* t) {
  FontoutStackFree(t);
  ClickAreaThreadReset(t);
}

// The pass's message pump, then the movie catches up with the clock.
void PumpMessagesOncePerPass() {
  PumpMessages();
  MovieService();
}

// The pass sleeps 0 or 1 ms. On the virtual clock a pass that sleeps 0 still takes a
// millisecond, or a script that waits 0 ms (or skips) in a loop would stop time for good.
// Then the sound feeder takes its turn when the clock is virtual (no feeder thread then).
void PassSleep(uint32_t ms) {
  PlatformSleep(ms == 0 && PlatformClockIsVirtual() ? 1 : ms);
  StreamFeederStep();
}

void PointMainAt(uint8_t* code) {
  TThread* main = ThreadFindById(0);
  if (main && code) main->frames[main->depth].code = code;
}

// The run loop: one run after another until VmRun reports an end.
void RunLoop() {
  for (;;) {
    VmResetRun();
    std::string name = GetStartObject();
    ClearStartObject();
    Trace("object " + (name.empty() ? std::string("start") : name));
    TObject* obj = ObjectLoad(name.empty() ? "start" : name.c_str());
    if (!obj) return;
    if (obj->entry < 0) {
      VmReportError(Cp932Lit("[%s]実行関数が設定されていません。"), name.empty() ? "start.zvs" : name.c_str());
    } else {
      PointMainAt(obj->code + obj->entry);
    }
    int after_load = 0;
    int r;
    for (;;) {
      int message_flag = 0;
      if (after_load) {
        SaveSoundRestore();
        message_flag = SaveMessageFlag();
      }
      VmPushInt(message_flag);
      VmPushString("");
      VmPushInt(after_load);
      EventCallAll(kRunHookKey, 3, 0);
      r = g_run();
      Trace("run " + std::to_string(r));
      if (TDirtyGrid* grid = DirtyGridFind(PresentFrontPage()); grid && !grid->keep) grid->sprite_count--;
      PresentSetFrontPage(g_startup.main_page);
      FullScreenReapply();
      MovieClose();
      if (r != 2) break;
      VmResetRun();
      SaveFileLoad();
      Trace("load");
      after_load = 1;
    }
    if (r != 5) return;
    // A game whose threads all end at once restarts at once: keep the window answering.
    PumpMessages();
  }
}

}  // namespace

TStartupState& Startup() { return g_startup; }
void StartupReset() {
  g_startup = TStartupState{};
  g_run = VmRun;
  g_trace = nullptr;
  g_inner_frame_compose = nullptr;
}
void StartupSetRunFunction(int (*run)()) { g_run = run ? run : VmRun; }
void StartupSetTrace(std::vector<std::string>* trace) { g_trace = trace; }

std::vector<std::string> FastReadParse(const std::string& text) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < text.size()) {
    size_t nl = text.find('\n', i);
    size_t end = nl == std::string::npos ? text.size() : nl;
    std::string line = text.substr(i, std::min<size_t>(end - i, 511));
    i = nl == std::string::npos ? text.size() : nl + 1;
    size_t cut = std::min(Cp932FindChar(line, ';'), Cp932FindStr(line, "//"));
    if (cut != std::string::npos) line.resize(cut);
    size_t a = 0, b = line.size();
    while (a < b && static_cast<uint8_t>(line[a]) <= 0x20) ++a;
    while (b > a && static_cast<uint8_t>(line[b - 1]) <= 0x20) --b;
    if (b > a) lines.push_back(line.substr(a, b - a));
  }
  return lines;
}

std::string StartupSaveFolder() { return FsJoin(g_startup.save_root.empty() ? FsCurrentDir() : g_startup.save_root, "savedata"); }

uint32_t StartupCacheBudget(int64_t free_memory) {
  int64_t half = free_memory / 2;
  if (half < kCacheBudgetMin) return kCacheBudgetMin;
  if (half > kCacheBudgetMax) return kCacheBudgetMax;
  return static_cast<uint32_t>(half);
}

int StartupMovieMethodStepDown(int stored, int movie_method_key) {
  if (movie_method_key != 0) {
    switch (stored) {
      case 1: return 2;
      case 3: return 1;
      case 0:
      case 2: return 0;
    }
  } else {
    switch (stored) {
      case 2: return 1;
      case 3: return 2;
      case 0:
      case 1: return 0;
    }
  }
  return stored;
}

int StartupClampDisplaySize(int value, int lo) {
  if (value == 0) return 0;
  return value < lo ? lo : value > 2560 ? 2560 : value;
}

void ArchiveCacheCopy(const char* base_name) {
  if (g_startup.fast_folder.empty() || !base_name) return;
  std::string file = std::string(base_name) + ".arc";
  std::string source = PathResolve(FsCurrentDir(), file);
  std::string copy = FsJoin(g_startup.fast_folder, file);
  if (g_startup.discard_cache) FsRemove(copy);
  FsEntry src, dst;
  bool have_copy = FsStat(copy, &dst);
  FILE* f = nullptr;
  for (int attempt = 0; !(f = source.empty() ? nullptr : FsOpen(source, "rb")); ++attempt) {
    if (!have_copy) return;
    if (attempt >= 20) {
      NoticeBox(Cp932Lit("[%s]のオリジナルファイルが開けません。キャッシュを消去します"), base_name);
      FsRemove(copy);
      return;
    }
    PlatformSleep(5);
  }
  std::fclose(f);
  FsStat(source, &src);
  if (have_copy) {
    uint64_t src_time = FsFileTimeFromUnixNs(src.mtime_ns), copy_time = FsFileTimeFromUnixNs(dst.mtime_ns);
    if (src_time <= copy_time + 2500) return;
    NoticeBox(Cp932Lit("[%s]が更新されました。キャッシュします"), base_name);
  } else {
    NoticeBox(Cp932Lit("[%s]が新規に作成されました。キャッシュします"), base_name);
  }
  std::string data;
  if (FsReadFile(source, &data)) FsWriteFileAtomic(copy, data);
}

void RestoreMciExtensions() {
  for (const char* ext : {"mpg", "mpeg"}) {
    std::string stored = UserRegReadStr(ext, "", kRegMaxValue + 1);
    if (!stored.empty()) RegWriteStr(RegHive::LocalMachine, kMciKey, ext, stored.c_str(), 0);
    UserRegWriteStr(ext, "");
  }
}

void AbnormalExitCallback() {
  UserRegWriteInt("AbnormalTerminateFlg", 0);
  RestoreMciExtensions();
  ExecOut();
  ObjectFreeAll();
  KATAZUKE();
  PostQuitMessage(0);
}

void ProbeEditor(std::string* editor, const char* program_path, const char* command_line) {
  std::string host = HostFolder(program_path ? program_path : "");
  FILE* f = host.empty() ? nullptr : FsOpen(host, "rb");
  if (!f) return;
  std::fclose(f);
  *editor = command_line ? command_line : "";
}

int CreateDirPath(const std::string& path) {
  if (path.empty()) return 1;
  return FsMakeDirs(HostFolder(path)) ? 0 : 1;
}

void CreatePathDirs(const std::string& path) {
  if (!path.empty()) FsMakeDirs(HostFolder(path));
}

void AtExitRestore() { PlatformInhibitScreenSaver(false); }

int WinMain(const TStartupArgs& args) {
  g_args = &args;
  // 1. Random seed; the screen saver comes back at exit.
  RandomSeed(PlatformSeedTime());
  g_startup.discard_cache = 0;
  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(AtExitRestore);
    at_exit_registered = true;
  }

  // 2-4. The update and fastdata sources give the run mode; the settings file must exist.
  const char* res = ResourceString(1);
  g_startup.env_name = res[0] == ' ' ? "zolvak.env" : res;
  for (int attempt = 0;; ++attempt) {
    RegisterUpdateSources();
    if (EnvFileExists(g_startup.env_name.c_str())) break;
    if (attempt == 0) {
      FsSetCurrentDir(FsProgramDir());
      continue;
    }
    ErrorBox("%s", Cp932Lit("起動に必要なファイルが不足しています。\nインストールの異常終了、起動するフォルダ異常、等を確認してください。\nショートカットからの起動は作業フォルダの設定をご確認ください。"));
    PlatformExit(-1);
  }

  // 5-8. Settings file, fast folder, save root.
  EnvLoad(g_startup.env_name.c_str());
  g_startup.fast_folder.clear();
  g_startup.save_root.clear();
  std::vector<std::string> fast_lines;
  // The save root stays in the game folder or the user's data folder (and, for SAVETOMYDOC,
  // in the documents folder); a root that would leave them is refused before any folder is
  // made, and the default is used.
  std::string game_folder = FsAbsolute(FsCurrentDir());
  std::string data_folder;
  PlatformSpecialFolder(CSIDL_LOCAL_APPDATA, &data_folder);
  std::string refused_root;
  if (Development()) {
    fast_lines = FastReadParse(ReadFastReadFile());
    if (!fast_lines.empty()) {
      g_startup.fast_folder = SaveRootConfine(HostFolder(fast_lines[0]), {game_folder, data_folder}, &refused_root);
      if (!g_startup.fast_folder.empty()) {
        FsMakeDirs(FsJoin(g_startup.fast_folder, "savedata"));
        g_startup.save_root = g_startup.fast_folder;
      }
      // Every folder here lies on a fixed disk, so the cache never pays: archives are read
      // where they lie.
      g_startup.fast_folder.clear();
    }
  }
  if (g_startup.save_root.empty()) {
    g_startup.save_root = FsCurrentDir();
    ArcSetBaseFolder(g_startup.save_root.c_str());
  }
  if (EnvKeyInt("SAVETOMYDOC") == 1) {
    char docs[260];
    if (GetSpecialFolderPath(0, CSIDL_PERSONAL, docs)) {
      std::string root = std::string(docs) + "\\" + EnvKeyStr("INSTFOL") + "\\" + EnvKeyStr("INSTTO");
      std::string host = SaveRootConfine(HostFolder(root), {HostFolder(docs)}, &refused_root);
      if (!host.empty()) {
        g_startup.save_root = host;
        FsMakeDirs(host);
      }
    }
  }
  SaveRootSet(g_startup.save_root);
  if (!refused_root.empty()) {
    std::fprintf(stderr, "zolvak: %s\n", refused_root.c_str());
    DebugLogWrite(refused_root.c_str());
  }

  // 9. The notice to a start-up window of another program is not sent: there is no window
  //    enumeration on this platform, and no such program.
  // 10-12. Single instance, abnormal-end check, MCI extensions.
  g_startup.title = EnvTitleBar();
  SingleInstance();
  AbnormalEndCheck();
  MciExtensions();

  // 13-14. The remaining sources.
  if (Development()) NameCacheDlgShow(0, "NAMECACHE");
  RegisterNumbered("scenario", 0, false, false);
  RegisterNumbered("data", 0, true, false);
  RegisterNumbered("slowdata", 0, true, false);
  RegisterNumbered("stream", 1, true, false);
  RegisterNumbered("voice", 1, true, false);
  NameCacheDlgClose();

  // 16-19. Window set-up values, hooks, start-up registry values.
  g_startup.client_w = EnvClientWidth();
  g_startup.client_h = EnvClientHeight();
  ShellUiInstall();
  HookAdd(MainWndHandler);
  PresentInit();
  PresentSetFrontPage(nullptr);
  PageRegisterAtExit();
  InputInit();
  InputSetCapsLock(0);
  LoadStartupUserSettings();
  g_startup.watch_list = UserRegReadStr("WatchList", "");
  g_startup.editor = UserRegReadStr("Editor", "none");
  g_startup.editor_from_data = false;
  g_startup.topmost = RegInt("TOPMOST", 0);
  g_startup.win_stat = RegInt("WinStat", 0);
  RegWriteAppStrFlush(EnvRegGlobal(), EnvRegLocal(), "WinStat", "0");
  g_startup.win_pos_x = RegInt("WinPosX", -9999);
  g_startup.win_pos_y = RegInt("WinPosY", -9999);
  {
    // A stored left edge outside the desktop gives the system's position and forgets the
    // stored screen mode (the window system places the window here; the rule still decides
    // whether full screen comes back).
    int desk_w = 0, desk_h = 0;
    PlatformDesktopSize(&desk_w, &desk_h);
    int64_t cw = g_startup.client_w;
    if (g_startup.win_pos_x < -(4 * cw / 5) || g_startup.win_pos_x > desk_w - cw / 5) g_startup.win_stat = 0;
  }

  // 20. Editor probe (development).
  if (Development() && g_startup.editor == "none") {
    g_startup.editor.clear();
    static const struct {
      const char* path;
      const char* option;
    } kEditors[] = {
        {"C:\\Program Files\\WZ Editor\\wzeditor.exe", "/J%line%"},
        {"C:\\Program Files (x86)\\WZ Editor\\wzeditor.exe", "/J%line%"},
        {"C:\\Program Files\\Hidemaru\\Hidemaru.exe", "/j%line%"},
        {"C:\\Program Files (x86)\\Hidemaru\\Hidemaru.exe", "/j%line%"},
        {"C:\\Program Files\\sakura\\sakura.exe", "-Y=%line%"},
        {"C:\\Program Files (x86)\\sakura\\sakura.exe", "-Y=%line%"},
        {"C:\\Program Files\\terapad\\terapad.exe", "/jl=%line%"},
        {"C:\\Program Files (x86)\\terapad\\terapad.exe", "/jl=%line%"},
        {"C:\\util\\sakura\\sakura.exe", "-Y=%line%"},
    };
    for (const auto& e : kEditors) {
      std::string line = std::string(e.path) + " " + e.option + " \"%fn%\"";
      ProbeEditor(&g_startup.editor, e.path, line.c_str());
    }
  }

  // 21-27. The window, menu, movie method, fit mode, glyph caches, sound, debugger.
  if (!PlatformWindowCreate(g_startup.title.c_str(), g_startup.client_w > 0 ? g_startup.client_w : 640,
                            g_startup.client_h > 0 ? g_startup.client_h : 480)) {
    ErrorBox("%s", "cannot create the main window");
    PlatformExit(-1);
  }
  MainWndSet(1);
  ShellUiWindowReady();
  if (Development()) WatchStatusBarCreate();
  MovieMethodAtStart();
  SetFullScreenFit(-1);
  if (EnvLoadSaveDisable() == 0) {
    FontCachePrebuild();
    FontCachePrebuild2();
  }
  DsInit();
  size_t dbg = args.command_line.find("/DEBUG:");
  if (dbg != std::string::npos) g_startup.debugger = args.command_line.substr(dbg + 7);
  DebuggerConnect(args.command_line.c_str());
  PlatformWindowShow(args.show != 0);
  MenuRefresh();

  // 28-32. Display, box hooks, screen saver, space mode.
  DisplaySetup();
  SetFullScreenBits(GetFullScFreq(), GetFullScBits());
  SetBoxHook(ScreenToWindowCallback);
  SetExitHook(AbnormalExitCallback);
  ImeDisable();
  FsMenuHeightInit();
  PlatformInhibitScreenSaver(true);
  if (EnvKeyInt("ERASEONSPACE") != 0) InputSetSpaceMode(1);

  // 33-36. Editor from the fast-read file, user settings, cache budget, main page.
  if (Development() && g_startup.editor.empty() && fast_lines.size() >= 3) {
    g_startup.editor = fast_lines[2];
    g_startup.editor_from_data = true;
  }
  LoadUserSettings();
  g_startup.cache_budget = StartupCacheBudget(FreePhysMemory());
  ImageCacheSetBudget(g_startup.cache_budget);
  g_startup.main_page = PageCreate24(g_startup.client_w, g_startup.client_h, 1);
  PresentSetFrontPage(g_startup.main_page);
  FullScreenReapply();

  // 37. The start-up script.
  VmRegisterAllCommands();
  SpriteInstallVmHooks();
  SaveHooksInstall();
  WireTextHooks();
  MahjongInstallHooks(GetNanido);
  VmHooks().reset_run_services = ResetRunServices;
  VmHooks().thread_reset_extras = ThreadResetExtras;
  VmHooks().pump_messages = PumpMessagesOncePerPass;
  VmHooks().sleep = PassSleep;
  VmHooks().movie_close = MovieClose;
  MediaHooksInstall();
  DevToolsInstall();
  InputInstallHooks();
  SoundWireHooks();
  g_inner_frame_compose = VmHooks().frame_compose;
  VmHooks().frame_compose = CountingFrameCompose;
  VmResetRun();
  ObjectLoad("start");
  uint8_t* init = VmFindFunctionQuiet(Crc32String("$init@GLOBAL"));
  if (!init) {
    ErrorBox("%s", Cp932Lit("[start.szv]に $init@GLOBAL 関数がありません"));
  } else {
    EventKeepAllSet(1);
    PointMainAt(init);
    VmRun();
    SpriteMarkKeepAll();
    PageLockAll();
    EventMarkAllSystem();
    EventKeepAllSet(0);
    // 38. The screen mode of the last run.
    if (EnvIgnoreScreenMode() == 0 && GetSaveScreenpos()) FullScreenSet(g_startup.win_stat);
    if (args.on_started) args.on_started();
    // 39. The runs.
    RunLoop();
  }
  ShellOrderlyEnd();
  return 0;
}
