// The movie commands: the guarded start of the three play commands (crash-guard registry
// flag, skip rule, file lookup, sound stop), stop, state, volume and the wait for the end.
#include <string>

#include "base/env.h"
#include "base/registry.h"
#include "base/window.h"
#include "graphics/grp_error.h"
#include "graphics/media_hooks.h"
#include "graphics/movie.h"
#include "graphics/movie_commands.h"
#include "graphics/present.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "script/dispatch.h"
#include "script/thread.h"
#include "script/vm_clock.h"

namespace {

enum class TStart { kPlay, kLoop, kRange };

// Wait step of movie_wait while the movie plays.
constexpr uint32_t kMovieWaitStepMs = 10;

void SetGuardFlag(const char* value) {
  RegWriteAppStrFlush(EnvRegGlobal(), EnvRegLocal(), kMovieGuardFlag, value);
}

int GuardedStart(TStart kind, const char* file, int stop_sound, int32_t x, int32_t y, int32_t w, int32_t h,
                 int32_t start_ms, int32_t end_ms) {
  // 1-2. A start that crashed before leaves the flag at 1: no movie until start-up clears it.
  if (RegReadAppInt(EnvRegGlobal(), EnvRegLocal(), kMovieGuardFlag, 0) != 0) return 0;
  SetGuardFlag("1");
  // 3. Skipping past a movie that the player may skip with a button.
  const TFrame* frame = VmCurrentFrame();
  bool skipped = kind != TStart::kRange && VmSkipNow() != 0 && frame && frame->resume[kResume130];
  if (!skipped) {
    // 4. The movie file: a loose file, by its own name or in the movie folder.
    std::string host = MovieFindFile(file);
    if (host.empty()) {
      GrpReportError(Cp932Lit("movie_play : ムービーファイル[%s]が存在しません"), file);
    } else {
      // 5-6.
      if (stop_sound) {
        GraphicsMediaHooks().sound_reset();
        GraphicsMediaHooks().sound_device_release();
      }
      MovieSetActiveFlag(1);
      PumpMessages();
      PumpMessages();
      if (kind == TStart::kPlay) MoviePlay(host, x, y, w, h);
      else if (kind == TStart::kLoop) MoviePlayLoop(host, x, y, w, h);
      else MoviePlayRange(host, x, y, w, h, start_ms, end_ms);
      PumpMessages();
      PumpMessages();
    }
  }
  // 7.
  SetGuardFlag("0");
  return 0;
}

}  // namespace

std::string MovieFindFile(const char* name) {
  if (!name || !*name) return "";
  std::string cwd = FsCurrentDir();
  for (const std::string& candidate : {std::string(name), std::string("movie\\") + name}) {
    std::string host = PathResolve(cwd, candidate);
    if (!host.empty() && FsIsFile(host)) return host;
  }
  return "";
}

int movie_play(const char* file, std::optional<int> stop_sound, std::optional<int> x, std::optional<int> y,
               std::optional<int> w, std::optional<int> h) {
  return GuardedStart(TStart::kPlay, file, stop_sound.value_or(1), x.value_or(0), y.value_or(0),
                      w.value_or(EnvClientWidth()), h.value_or(EnvClientHeight()), 0, 0);
}

int movie_play_loop(const char* file, std::optional<int> stop_sound, std::optional<int> x, std::optional<int> y,
                    std::optional<int> w, std::optional<int> h) {
  return GuardedStart(TStart::kLoop, file, stop_sound.value_or(1), x.value_or(0), y.value_or(0),
                      w.value_or(EnvClientWidth()), h.value_or(EnvClientHeight()), 0, 0);
}

int movie_play_range(const char* file, int start_ms, int end_ms, std::optional<int> stop_sound,
                     std::optional<int> x, std::optional<int> y, std::optional<int> w, std::optional<int> h) {
  return GuardedStart(TStart::kRange, file, stop_sound.value_or(1), x.value_or(0), y.value_or(0),
                      w.value_or(EnvClientWidth()), h.value_or(EnvClientHeight()), start_ms, end_ms);
}

int movie_stop() {
  MovieClose();
  PumpMessages();
  MovieSetActiveFlag(0);
  return 0;
}

int movie_is_playing() { return MovieIsPlaying(); }

int movie_set_volume(int volume) {
  MovieSetVolume(volume);
  return 0;
}

int MovieWaitCommand(int argc, int) {
  const bool skippable = VmArgInt(argc, 0, 1) != 0;
  TThread* t = VmCurrentThread();
  TFrame* f = VmCurrentFrame();
  if (MovieIsPlaying()) {
    bool pressed = t && (t->pending[kResume130] || t->pending[kResume131] || t->pending[kResume136]);
    if (!skippable || !pressed) {
      if (f) f->wait_until = ClockWaitTime(VmClockNow() + kMovieWaitStepMs);
      return 1;
    }
  }
  // The end, or a press that ends a skippable wait (the movie itself plays on).
  ClockInput().triggered(33);
  ClockInput().triggered(34);
  if (t) t->pending[kResume130] = t->pending[kResume131] = t->pending[kResume136] = 0;
  if (f) f->wait_until = 0;
  VmPushInt(0);
  return 0;
}

void MovieCommandsRegister() {
  VmCommandRegisterTyped<movie_play>(0xA79731A2u);
  VmCommandRegisterTyped<movie_play_loop>(0xD14A4D9Cu);
  VmCommandRegisterTyped<movie_play_range>(0x18423EAAu);
  VmCommandRegisterTyped<movie_stop>(0x221C2CC2u);
  VmCommandRegisterTyped<movie_is_playing>(0xD6C3BBACu);
  VmCommandRegisterTyped<movie_set_volume>(0xE3605CFAu);
  VmCommandRegister(0xF63CB36Cu, VmCommandKind::Wait, MovieWaitCommand);
}
