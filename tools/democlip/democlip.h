// Writer of small movie clips for the demo and the tests: MPEG-1 video in an MPEG program
// stream (".mpg"), with an MP2 sine tone. Frame n is drawn in two bands whose colours name the
// frame: the top band has colour n mod 5 and the bottom band colour (n / 5) mod 5 of
// DemoClipColour, so a reader can tell which frame it sees even after lossy coding.
#pragma once
#include <cstdint>
#include <string>

struct TDemoClipSpec {
  int width = 160;   // even
  int height = 120;
  int frames = 25;   // at 25 frames a second
  bool video = true;
  bool audio = true;
  int tone_hz = 440;
  int channels = 2;  // of the tone: 1 or 2
};

// One of five colours far apart (0x00RRGGBB): black, red, green, blue, white.
uint32_t DemoClipColour(int index);
// The frame index a pair of band colours names (-1 when they are not band colours; channels may
// be off by up to 48 from the coded ones).
int DemoClipFrameOf(uint32_t top_rgb, uint32_t bottom_rgb);
// Reads a picture file (PNG, BMP: anything libavcodec decodes) and tells which clip frame a
// movie window at (x, y) of w x h shows in it (-1: none; false when the picture is unreadable).
bool DemoClipFrameInPicture(const std::string& path, int x, int y, int w, int h, int* frame);
// Writes the clip; false with a reason in *error.
bool DemoClipWrite(const std::string& path, const TDemoClipSpec& spec, std::string* error);
