// Movies: a movie file played over a rectangle of the game screen. Two methods exist, chosen by
// MovieSetMethod from the user settings: method 1 behaves as a media-control window (kept open
// after its end, reused by the next plain start, able to loop and to play a span) and method 2
// as a filter graph (a new one for every start, plays once, ends with a completion event). Both
// run on one player of ours: the platform decoder gives the frames by the platform clock (the
// virtual one in tests and fixed-frame runs, so every backend shows the same frame), the
// frames are drawn into the window's client surface over the movie rectangle (which the
// presentation then leaves out of its paint), and the sound plays as a voice of the platform
// mixer. The run loop and the window layout call in here; movie_commands.cpp holds the seven
// script commands with the guarded start. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/window.h"

// Methods (MovieSetMethod): anything else plays no movies.
constexpr int32_t kMovieMethodNone = 0;
constexpr int32_t kMovieMethodMci = 1;
constexpr int32_t kMovieMethodDirectShow = 2;
// Next-movie volume, per mille: the normal level and where it returns after every start.
constexpr int32_t kMovieVolumeNormal = 1000;
// A hidden movie's stored x moves this far left; its window goes off the client area.
constexpr int32_t kMovieHideShiftX = 5000;
constexpr int32_t kMovieHiddenPos = -8000;
constexpr int32_t kMovieHiddenSize = 50;
// Frames are not drawn into a window larger than this on a side (a script's size, not a screen).
constexpr int32_t kMovieMaxDrawSide = 8192;

struct TMoviePlayer;

// The state of one method: its movie rectangle (page coordinates), hide counter and the volume
// of its next movie.
struct TMovieBackendState {
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t hide = 0;
  int32_t next_volume = kMovieVolumeNormal;
};

struct TMovieState {
  int32_t backend = kMovieMethodNone;
  TMoviePlayer* mci_window = nullptr;  // method 1's window (open movie), or none
  TMoviePlayer* ds_graph = nullptr;    // method 2's graph, or none
  TMovieBackendState mci, ds;
};

const TMovieState& MovieState();
// Closes any movie and forgets everything (tests and program end).
void MovieStateReset();

void MovieSetMethod(int method);
void MovieSetVolume(int32_t volume);
// Starts (host path, page rectangle): 0 when started or when the method starts nothing,
// non-zero when the file could not be opened or decoded.
int MoviePlay(const std::string& host_path, int32_t x, int32_t y, int32_t w, int32_t h);
int MoviePlayLoop(const std::string& host_path, int32_t x, int32_t y, int32_t w, int32_t h);
int MoviePlayRange(const std::string& host_path, int32_t x, int32_t y, int32_t w, int32_t h,
                   int32_t start_ms, int32_t end_ms);
void MovieClose();
void MovieDsRelease();
int MovieIsPlaying();
void MovieReposition();
// Leaves the movie's client rectangle out of the paint that is about to run.
void MovieExcludePaint();
void MovieHide();
void MovieShow();

// Steps the player to the clock: decodes and draws the frame now due, feeds the sound, notes
// the end. Once a pass (the shell wires it after the message pump) and whenever the state is
// asked for.
void MovieService();
// The client rectangle the movie window covers now (right and bottom exclusive); false when
// no movie window exists.
bool MovieWindowRect(PlatformRect* out);
// The mixer voice of the playing movie's sound (0: none) and its volume in hundredths of dB.
int MovieAudioVoice();
int32_t MovieAudioAttenuation();
// Per-mille level to hundredths of a decibel (0 for full, -10,000 for silence).
int32_t MovieVolumeToAttenuation(int64_t level);
