// Movie decoding on ffmpeg's libraries (libavformat, libavcodec, libswscale, libswresample):
// one open movie file gives its video frames by time and its sound as 16-bit stereo PCM at
// 44.1 kHz. Nothing here keeps time: the caller (the engine's movie player) asks for the
// frame at a position in milliseconds, so that a player driven by the virtual clock shows the
// same frame on every backend. Only plain local files are opened, through an allow-list of
// container formats (no network protocols, no playlists that name other files). Damaged data
// never crashes: packets that do not decode are dropped, and a file of which nothing decodes
// is refused at open. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PlatformMovie;

// Sound format of PlatformMovieTakeAudio.
constexpr uint32_t kMovieAudioRate = 44100;
constexpr int kMovieAudioChannels = 2;

struct PlatformMovieInfo {
  int width = 0, height = 0;  // 0 without video
  bool has_video = false;
  bool has_audio = false;
};

// Opens a host file; null with a reason in *error (English) when it is no movie we can play.
// The first frame is decoded already.
PlatformMovie* PlatformMovieOpen(const std::string& host_path, std::string* error);
void PlatformMovieClose(PlatformMovie* movie);
PlatformMovieInfo PlatformMovieGetInfo(const PlatformMovie* movie);

// Decodes on to position_ms (from the movie's start): the shown frame becomes the last one
// whose time is not after it. True when the shown frame changed.
bool PlatformMovieAdvance(PlatformMovie* movie, int64_t position_ms);
// True when the file is decoded to its end and position_ms has reached the end of the last
// frame and of the sound.
bool PlatformMovieFinished(const PlatformMovie* movie, int64_t position_ms);
// The movie's length in ms once decoded to the end, else -1.
int64_t PlatformMovieEndMs(const PlatformMovie* movie);
// Back to position_ms (0: the start); drops buffered frames and sound. False on failure.
bool PlatformMovieSeek(PlatformMovie* movie, int64_t position_ms);

// The shown frame scaled to w x h as B, G, R rows of *stride bytes; false without a frame.
bool PlatformMovieFrame(PlatformMovie* movie, int w, int h, std::vector<uint8_t>* out,
                        int* stride);

// Decodes on until at least frames sound frames are buffered (or the file ends; video frames
// met on the way are kept for later, up to a bound).
void PlatformMovieFillAudio(PlatformMovie* movie, size_t frames);
// Takes up to frames buffered sound frames (interleaved stereo) into out; returns how many.
size_t PlatformMovieTakeAudio(PlatformMovie* movie, int16_t* out, size_t frames);
// True when no more sound will come (decoded to the end and the buffer taken).
bool PlatformMovieAudioDone(const PlatformMovie* movie);
