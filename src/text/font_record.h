// The font and position record of the console and of each fontout stack entry: font, colours,
// effect style, speed, target page, pen position and console rectangle. The console
// (console.h) keeps one; the fontout commands keep a stack per script thread.
#pragma once
#include <cstdint>

constexpr int kFontFaceBytes = 32;  // face name with its NUL (at most 31 bytes of text)

struct TFontRecord {
  char face[kFontFaceBytes] = {};
  int32_t justify = 0;   // a broken line is drawn with the full remaining width
  int32_t mincho = 0;    // the face contains "明朝": heavier rendering
  int32_t size = 20;     // font height in pixels
  int32_t width = 10;    // font width in pixels (half-width cell)
  int32_t pitch = 25;    // line advance
  int32_t colour = 0xFFFFFF;
  int32_t edge = -1;     // edge colour in the low 24 bits, effect style in the top byte; -1 none
  int32_t instant = 0;   // waits of code t are skipped, voices not played during replay
  int32_t speed = -1;    // text speed override (code s); -1 none
  int32_t page = 0;      // target page id (0 none)
  int32_t x = 0, y = 0;  // pen position
  int32_t left = 0, top = 0;
  int32_t con_width = 640, con_height = 480;
  int32_t indent = 0;        // indent of continuation lines, added to left
  int32_t cache_usable = 0;  // the open glyph cache fits this font
  TFontRecord* link = nullptr;  // next record of a fontout stack
};

// The default record ("ＭＳ ゴシック", size 20, white, no edge) that new records copy.
const TFontRecord& FontRecordDefault();
// Sets the face (cut to 31 bytes at a character boundary) and the Mincho flag.
void FontRecordSetFace(TFontRecord* r, const char* face);
