// The movie player and its two methods. See movie.h.
#include "graphics/movie.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/debuglog.h"
#include "graphics/media_hooks.h"
#include "graphics/present.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/movie_decoder.h"

// One movie window (method 1) or filter graph (method 2).
struct TMoviePlayer {
  int32_t method = kMovieMethodNone;
  PlatformMovie* decoder = nullptr;
  PlatformRect window;  // client rectangle, right and bottom exclusive
  bool playing = false;    // method 1: the mode reads "playing"; method 2: running
  bool completed = false;  // method 2: the completion event came
  bool repeat = false;
  int64_t stopped_at = 0;  // method 1: the position where it stopped
  int64_t end_ms = -1;     // method 1's span end, or none
  uint32_t clock_start = 0;
  int64_t base_ms = 0;     // movie position at clock_start
  // Sound: a looping voice used as a ring, refilled ahead of its play cursor.
  int voice = 0;
  uint32_t ring_bytes = 0;
  uint32_t last_cursor = 0;
  uint64_t written = 0, played = 0;  // bytes, since the voice started
  uint64_t sound_end = 0;            // bytes of real sound once the decoder has no more
  bool sound_over = false;
  bool voice_playing = false;  // told to play and not stopped since
  int32_t attenuation = 0;
  std::vector<uint8_t> ring_copy;  // what the voice's ring holds, for a voice made anew
  std::vector<uint8_t> frame;
  int frame_stride = 0;
};

namespace {

constexpr uint32_t kSoundFrameBytes = 2 * kMovieAudioChannels;
constexpr uint32_t kRingSeconds = 2;
constexpr uint32_t kRefillChunkFrames = 4096;

TMovieState g_movie;

TMovieBackendState& Backend(int32_t method) {
  return method == kMovieMethodDirectShow ? g_movie.ds : g_movie.mci;
}

PlatformRect ClientRect(const TMovieBackendState& b) {
  PlatformRect r;
  r.left = PageToClientX(b.x);
  r.top = PageToClientY(b.y);
  r.right = PageToClientX(int32_t(std::clamp<int64_t>(int64_t(b.x) + b.w, INT32_MIN, INT32_MAX)));
  r.bottom = PageToClientY(int32_t(std::clamp<int64_t>(int64_t(b.y) + b.h, INT32_MIN, INT32_MAX)));
  return r;
}

int64_t Position(const TMoviePlayer& p) { return p.base_ms + int64_t(uint32_t(PlatformTimeMs() - p.clock_start)); }

void Draw(TMoviePlayer* p) {
  int64_t w = int64_t(p->window.right) - p->window.left, h = int64_t(p->window.bottom) - p->window.top;
  if (w <= 0 || h <= 0 || w > kMovieMaxDrawSide || h > kMovieMaxDrawSide) return;
  // Nothing of a window outside the client area is drawn (a hidden movie sits there).
  if (p->window.right <= 0 || p->window.bottom <= 0 || p->window.left >= PlatformSurfaceWidth() ||
      p->window.top >= PlatformSurfaceHeight())
    return;
  if (!PlatformMovieFrame(p->decoder, int(w), int(h), &p->frame, &p->frame_stride)) return;
  PlatformSurfaceBlitBgr24(p->window.left, p->window.top, int(w), int(h), p->frame.data(), p->frame_stride);
  PlatformSurfacePresent();
}

void MoveWindow(TMoviePlayer* p, const PlatformRect& r) {
  p->window = r;
  Draw(p);
}

// ---- sound

void WriteRing(TMoviePlayer* p, const uint8_t* data, uint32_t bytes) {
  uint32_t at = uint32_t(p->written % p->ring_bytes);
  uint32_t first = std::min(bytes, p->ring_bytes - at);
  PlatformAudioVoiceWrite(p->voice, at, data, first);
  if (bytes > first) PlatformAudioVoiceWrite(p->voice, 0, data + first, bytes - first);
  p->ring_copy.resize(p->ring_bytes);
  std::copy(data, data + first, p->ring_copy.begin() + at);
  std::copy(data + first, data + bytes, p->ring_copy.begin());
  p->written += bytes;
}

// A new voice for the movie's sound on the output as it is now (opened again when it was
// released), at the volume the movie had, holding what the old one had not played yet.
bool RenewVoice(TMoviePlayer* p) {
  const PlatformAudioFormat format{kMovieAudioRate, 16, uint16_t(kMovieAudioChannels)};
  if (!PlatformAudioIsOpen()) PlatformAudioOpen(format);
  p->voice = PlatformAudioVoiceCreate(format, p->ring_bytes);
  if (!p->voice) return false;
  PlatformAudioVoiceSetVolume(p->voice, p->attenuation);
  const uint64_t played = std::min(p->played, p->written);
  std::vector<uint8_t> rest;
  if (p->ring_copy.size() == p->ring_bytes)
    for (uint64_t b = played; b < p->written; ++b) rest.push_back(p->ring_copy[size_t(b % p->ring_bytes)]);
  p->sound_end = p->sound_end > played ? p->sound_end - played : 0;
  p->last_cursor = 0;
  p->written = p->played = 0;
  if (!rest.empty()) WriteRing(p, rest.data(), uint32_t(rest.size()));
  return true;
}

// Moves the played count on to the voice's cursor.
void CountPlayed(TMoviePlayer* p) {
  uint32_t cursor = PlatformAudioVoiceGetPosition(p->voice);
  p->played += (uint64_t(cursor) + p->ring_bytes - p->last_cursor) % p->ring_bytes;
  p->last_cursor = cursor;
}

void FeedSound(TMoviePlayer* p) {
  if (!p->voice) return;
  bool running = p->playing && !p->completed;
  // The output is shared: setting the sound device up again, or letting it go, takes every
  // voice with it. A movie still sounding gets a new one.
  if (running && p->voice_playing && !PlatformAudioVoiceIsPlaying(p->voice)) {
    p->voice_playing = false;
    // Nothing left to sound: the new voice stays quiet.
    if (!RenewVoice(p) || (p->sound_over && p->sound_end == 0)) return;
    FeedSound(p);
    PlatformAudioVoicePlay(p->voice, true);
    p->voice_playing = true;
    return;
  }
  CountPlayed(p);
  if (!running || (p->sound_over && p->played >= p->sound_end)) {
    PlatformAudioVoiceStop(p->voice);
    p->voice_playing = false;
    return;
  }
  // After a stall the ring has played old data: writing goes on from the cursor.
  if (p->played > p->written) p->written = p->played;
  if (p->written - p->played >= p->ring_bytes / 2) return;  // most passes: full enough
  std::vector<int16_t> pcm(size_t(kRefillChunkFrames) * kMovieAudioChannels);
  while (p->written - p->played < p->ring_bytes / 2) {
    size_t n = 0;
    if (!p->sound_over) {
      PlatformMovieFillAudio(p->decoder, kRefillChunkFrames);
      n = PlatformMovieTakeAudio(p->decoder, pcm.data(), kRefillChunkFrames);
      if (n == 0 && PlatformMovieAudioDone(p->decoder)) {
        p->sound_over = true;
        p->sound_end = p->written;
      }
      if (n == 0 && !p->sound_over) break;  // more sound lies behind queued frames
    }
    if (p->sound_over) {
      // Silence after the end, so the ring does not play its old contents again.
      std::fill(pcm.begin(), pcm.end(), int16_t(0));
      n = kRefillChunkFrames;
    }
    WriteRing(p, reinterpret_cast<const uint8_t*>(pcm.data()), uint32_t(n * kSoundFrameBytes));
  }
}

void StartSound(TMoviePlayer* p, int32_t volume) {
  if (!PlatformMovieGetInfo(p->decoder).has_audio) return;
  const PlatformAudioFormat format{kMovieAudioRate, 16, uint16_t(kMovieAudioChannels)};
  // Released by the sound reset of a start that stops the sound: the movie brings it back.
  if (!PlatformAudioIsOpen()) PlatformAudioOpen(format);
  p->ring_bytes = kMovieAudioRate * kSoundFrameBytes * kRingSeconds;
  p->voice = PlatformAudioVoiceCreate(format, p->ring_bytes);
  if (!p->voice) return;
  // The next-movie volume alone: the music's volume and switch are not the movie's.
  p->attenuation = MovieVolumeToAttenuation(volume);
  PlatformAudioVoiceSetVolume(p->voice, p->attenuation);
  p->last_cursor = 0;
  p->written = p->played = 0;
  p->sound_over = false;
  FeedSound(p);
  PlatformAudioVoicePlay(p->voice, true);
  p->voice_playing = true;
}

void RestartSound(TMoviePlayer* p) {
  if (!p->voice) return;
  // The output was released under a movie kept open (a start that stops the sound): its
  // sound comes back on a new voice at the volume it had.
  if (!PlatformAudioIsOpen() && !RenewVoice(p)) return;
  // What the ring holds ahead of its cursor belongs to where the movie was (the silence after
  // its end, or the old place of a new span): the sound goes on from the cursor.
  PlatformAudioVoiceStop(p->voice);
  p->voice_playing = false;
  CountPlayed(p);
  p->written = p->played;
  p->sound_over = false;
  p->sound_end = 0;
  FeedSound(p);
  PlatformAudioVoicePlay(p->voice, true);
  p->voice_playing = true;
}

// ---- players

void Destroy(TMoviePlayer*& p) {
  if (!p) return;
  if (p->voice) PlatformAudioVoiceDestroy(p->voice);
  PlatformMovieClose(p->decoder);
  // The game picture under the window is painted again.
  PlatformRect r = p->window;
  if (r.right > r.left && r.bottom > r.top) PlatformWindowInvalidate(&r);
  delete p;
  p = nullptr;
}

// A player over the method's rectangle with the movie open; null when the file does not open
// or decode.
TMoviePlayer* Create(int32_t method, const std::string& host_path, int32_t x, int32_t y, int32_t w,
                     int32_t h) {
  TMovieBackendState& b = Backend(method);
  b.x = x, b.y = y, b.w = w, b.h = h;
  b.hide = 0;
  std::string error;
  PlatformMovie* decoder = PlatformMovieOpen(host_path, &error);
  if (!decoder) {
    // The script hears nothing of it (as of any failed start); the log says why.
    DebugLogWrite(("movie: cannot play " + host_path + ": " + error).c_str());
    return nullptr;
  }
  auto* p = new TMoviePlayer();
  p->method = method;
  p->decoder = decoder;
  MoveWindow(p, ClientRect(b));
  PlatformWindowInvalidate(nullptr);
  return p;
}

void Run(TMoviePlayer* p, int64_t from_ms) {
  p->playing = true;
  p->completed = false;
  p->base_ms = from_ms;
  p->clock_start = PlatformTimeMs();
}

void Step(TMoviePlayer* p) {
  if (!p || !p->playing || p->completed) {
    if (p) FeedSound(p);
    return;
  }
  int64_t pos = Position(*p);
  bool span_over = p->end_ms >= 0 && pos >= p->end_ms;
  if (span_over) pos = p->end_ms;
  bool changed = PlatformMovieAdvance(p->decoder, pos);
  if (PlatformMovieFinished(p->decoder, pos) && p->repeat) {
    // Looping: from the start again, as the clock goes on.
    if (PlatformMovieSeek(p->decoder, 0)) {
      Run(p, 0);
      RestartSound(p);
      changed = true;
    } else {
      p->playing = false;
    }
  } else if (PlatformMovieFinished(p->decoder, pos) || span_over) {
    if (p->method == kMovieMethodDirectShow) {
      p->completed = true;
    } else {
      p->playing = false;
      p->stopped_at = pos;
    }
  }
  if (changed) Draw(p);
  FeedSound(p);
}

int32_t NormalVolumeAfterStart(int32_t method) { return Backend(method).next_volume = kMovieVolumeNormal; }

// Method 1: a window is made only when none exists (MoviePlayLoop always makes one).
int MciEnsureWindow(const std::string& host_path, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (g_movie.mci_window) return 0;
  MovieDsRelease();
  g_movie.mci_window = Create(kMovieMethodMci, host_path, x, y, w, h);
  return g_movie.mci_window ? 0 : 1;
}

}  // namespace

const TMovieState& MovieState() { return g_movie; }

void MovieStateReset() {
  MovieClose();
  g_movie = TMovieState{};
}

void MovieSetMethod(int method) { g_movie.backend = method; }

void MovieSetVolume(int32_t volume) { g_movie.mci.next_volume = g_movie.ds.next_volume = volume; }

int32_t MovieVolumeToAttenuation(int64_t level) {
  if (level <= 0) return kAudioVolumeMin;
  double db = std::log10(double(level) / kMovieVolumeNormal) * 2000.0;
  if (db >= 0.0) return kAudioVolumeMax;
  if (db <= kAudioVolumeMin) return kAudioVolumeMin;
  return int32_t(db);
}

int MoviePlay(const std::string& host_path, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (g_movie.backend == kMovieMethodMci) {
    // An existing window plays the movie it has open; the new path is not looked at.
    if (int r = MciEnsureWindow(host_path, x, y, w, h)) return r;
    TMoviePlayer* p = g_movie.mci_window;
    if (!p->playing) {
      // From where it stopped; a movie played to its end starts over.
      int64_t from = p->stopped_at;
      if (PlatformMovieFinished(p->decoder, from)) {
        PlatformMovieSeek(p->decoder, 0);
        from = 0;
      }
      Run(p, from);
      if (p->voice) RestartSound(p);
      else StartSound(p, g_movie.mci.next_volume);
    }
    p->end_ms = -1;
    p->repeat = false;
    NormalVolumeAfterStart(kMovieMethodMci);
    Draw(p);
    return 0;
  }
  if (g_movie.backend == kMovieMethodDirectShow) {
    MovieClose();
    g_movie.ds_graph = Create(kMovieMethodDirectShow, host_path, x, y, w, h);
    if (!g_movie.ds_graph) {
      // The graph's start runs to its end whatever the file: the volume is back to normal.
      NormalVolumeAfterStart(kMovieMethodDirectShow);
      return -1;
    }
    Run(g_movie.ds_graph, 0);
    StartSound(g_movie.ds_graph, g_movie.ds.next_volume);
    NormalVolumeAfterStart(kMovieMethodDirectShow);
    return 0;
  }
  return 0;
}

int MoviePlayLoop(const std::string& host_path, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (g_movie.backend == kMovieMethodDirectShow) {
    NormalVolumeAfterStart(kMovieMethodDirectShow);
    return 0;
  }
  if (g_movie.backend != kMovieMethodMci) return 0;
  MovieClose();
  if (int r = MciEnsureWindow(host_path, x, y, w, h)) return r;
  TMoviePlayer* p = g_movie.mci_window;
  p->repeat = true;
  Run(p, 0);
  StartSound(p, g_movie.mci.next_volume);
  NormalVolumeAfterStart(kMovieMethodMci);
  return 0;
}

int MoviePlayRange(const std::string& host_path, int32_t x, int32_t y, int32_t w, int32_t h,
                   int32_t start_ms, int32_t end_ms) {
  if (g_movie.backend == kMovieMethodDirectShow) {
    NormalVolumeAfterStart(kMovieMethodDirectShow);
    return 0;
  }
  if (g_movie.backend != kMovieMethodMci) return 0;
  if (int r = MciEnsureWindow(host_path, x, y, w, h)) return r;
  TMoviePlayer* p = g_movie.mci_window;
  // Stop, seek to the start time, play to the end time.
  int64_t from = std::max<int32_t>(0, start_ms);
  PlatformMovieSeek(p->decoder, from);
  p->end_ms = std::max<int64_t>(from, end_ms);
  p->repeat = false;
  Run(p, from);
  if (p->voice) RestartSound(p);
  else StartSound(p, g_movie.mci.next_volume);
  NormalVolumeAfterStart(kMovieMethodMci);
  PlatformMovieAdvance(p->decoder, from);
  Draw(p);
  return 0;
}

void MovieDsRelease() { Destroy(g_movie.ds_graph); }

void MovieClose() {
  MovieDsRelease();
  Destroy(g_movie.mci_window);
}

int MovieIsPlaying() {
  MovieService();
  if (g_movie.ds_graph) return g_movie.ds_graph->completed ? 0 : 1;
  if (g_movie.mci_window) return g_movie.mci_window->playing ? 1 : 0;
  return 0;
}

void MovieReposition() {
  if (g_movie.ds_graph) MoveWindow(g_movie.ds_graph, ClientRect(g_movie.ds));
  if (g_movie.mci_window) MoveWindow(g_movie.mci_window, ClientRect(g_movie.mci));
}

void MovieExcludePaint() {
  for (TMoviePlayer* p : {g_movie.ds_graph, g_movie.mci_window})
    if (p && p->window.right > p->window.left && p->window.bottom > p->window.top)
      PlatformWindowValidate(&p->window);
}

void MovieHide() {
  for (int32_t method : {kMovieMethodMci, kMovieMethodDirectShow}) {
    TMovieBackendState& b = Backend(method);
    TMoviePlayer* p = method == kMovieMethodMci ? g_movie.mci_window : g_movie.ds_graph;
    b.hide++;
    if (!p) continue;
    if (b.hide == 1) b.x = int32_t(int64_t(b.x) - kMovieHideShiftX);
    PlatformRect off{kMovieHiddenPos, kMovieHiddenPos, kMovieHiddenPos + kMovieHiddenSize,
                     kMovieHiddenPos + kMovieHiddenSize};
    PlatformRect old = p->window;
    p->window = off;
    if (old.right > old.left && old.bottom > old.top) PlatformWindowInvalidate(&old);
    PlatformWindowInvalidate(nullptr);
  }
}

void MovieShow() {
  for (int32_t method : {kMovieMethodMci, kMovieMethodDirectShow}) {
    TMovieBackendState& b = Backend(method);
    TMoviePlayer* p = method == kMovieMethodMci ? g_movie.mci_window : g_movie.ds_graph;
    b.hide--;
    if (!p || b.hide != 0) continue;
    b.x = int32_t(int64_t(b.x) + kMovieHideShiftX);
    MoveWindow(p, ClientRect(b));
  }
}

void MovieService() {
  Step(g_movie.ds_graph);
  Step(g_movie.mci_window);
}

bool MovieWindowRect(PlatformRect* out) {
  TMoviePlayer* p = g_movie.ds_graph ? g_movie.ds_graph : g_movie.mci_window;
  if (!p) return false;
  if (out) *out = p->window;
  return true;
}

int MovieAudioVoice() {
  TMoviePlayer* p = g_movie.ds_graph ? g_movie.ds_graph : g_movie.mci_window;
  return p ? p->voice : 0;
}

int32_t MovieAudioAttenuation() {
  TMoviePlayer* p = g_movie.ds_graph ? g_movie.ds_graph : g_movie.mci_window;
  return p ? p->attenuation : 0;
}
