// Sprites: rectangles of source pages drawn, with a position and a transparency, onto a
// destination page (the front page unless given) whenever a dirty cell of that page is
// redrawn. This header owns the sprite record and the sprite list (head = topmost, tail =
// bottom-most; composition draws from the tail to the head), groups and stacking, creation
// and release, the per-frame animation step (eased moves, frame tables, cross-fades,
// transparency tables, rotation and scale tables with the transform buffer) and every sprite
// command as a plain function over typed arguments (the command dispatcher wraps them).
// Sprites refer to pages by handle id, so a page freed elsewhere is never read through a
// sprite. Called by the script commands, frame composition (dirty_grid.h), the run loop
// (reset, keep, release) and the about dialog (counts).
#pragma once
#include <cstdint>
#include <optional>

#include "graphics/page.h"

// Position of a sprite that has not been placed (off every page).
constexpr int32_t kSpriteNotPlaced = 100000;
constexpr int kSpriteFrameEntries = 64;
constexpr int kSpriteAlphaEntries = 32;
constexpr int kSpriteScaleEntries = 32;
// Easing bits of a move time word or a scale table duration word, and the duration mask.
constexpr uint32_t kEaseXSlowStart = 0x40000000;
constexpr uint32_t kEaseXSlowEnd = 0x20000000;
constexpr uint32_t kEaseYSlowStart = 0x10000000;
constexpr uint32_t kEaseYSlowEnd = 0x08000000;
constexpr uint32_t kEaseMask = 0x78000000;
constexpr uint32_t kEaseDurationMask = 0x84FFFFFF;
// Animation steps skip at most this many passed entries per frame.
constexpr int kSpriteMaxStepsPerFrame = 100;
// The cross-fade is re-blended at least this often (ms) while its frames differ.
constexpr int32_t kSpriteFadeIntervalMs = 50;

struct TSpriteMove {
  int32_t state = 0;  // 0 none, 1 running, 2 finished
  uint32_t easing = 0;
  uint32_t start = 0;
  int32_t duration = 0;
  int32_t start_x = 0, start_y = 0;
  int32_t dist_x = 0, dist_y = 0;
};

struct TSpriteFrameAnim {
  int32_t state = 0;  // 0 off, 1 first cycle, 2 later cycles
  uint32_t entry_start = 0;
  int32_t cur_duration = 0;
  int32_t index = 0;  // -1 before the first step
  int32_t count = 0;
  int32_t table[kSpriteFrameEntries][2] = {};  // frame number, duration (negative: final)
};

struct TSpriteAlphaAnim {
  int32_t state = 0;
  uint32_t entry_start = 0;
  int32_t cur_duration = 0;
  int32_t index = 0;
  int32_t from = 0;
  int32_t count = 0;
  int32_t table[kSpriteAlphaEntries][2] = {};  // value, duration
};

struct TSpriteCrossFade {
  int32_t on = 0;
  uint32_t last_blend = 0;
  int32_t new_entry = 0;
  int32_t next_x = 0, next_y = 0;
  uint32_t blend_page = 0;  // page id
};

struct TSpriteRotation {
  int32_t mode = 0;  // 0 none, 1 once, 2 repeat
  float angle = 0.0f, from = 0.0f, to = 0.0f;
  uint32_t start = 0;
  int32_t duration = 0;
};

struct TSpriteScaleEntry {
  float value = 0.0f;
  int32_t word = 0;  // duration with easing bits
};

struct TSpriteScale {
  int32_t state = 0;
  float scale = 1.0f;
  uint32_t start = 0;
  int32_t cur_duration = 0;
  int32_t index = 0;
  float from = 0.0f;
  int32_t count = 0;
  uint32_t easing = 0;
  TSpriteScaleEntry table[kSpriteScaleEntries] = {};
};

struct TSprite {
  uint32_t source = 0;  // page id
  int32_t sx = 0, sy = 0, w = 0, h = 0;
  uint32_t dest = 0;  // page id
  int32_t x = 0, y = 0;
  int32_t free_source = 0;
  int32_t init_sx = 0, init_sy = 0;
  int32_t transparency = 0;
  uint32_t group = 0;  // sprite id
  int32_t hide = 0;
  int32_t marked = 0;
  TSpriteMove move;
  TSpriteFrameAnim frames;
  TSpriteAlphaAnim alpha;
  TSpriteCrossFade fade;
  int32_t transformable = 0;
  uint32_t transform = 0;        // page id of the rotated and scaled copy
  uint32_t transform_stamp = 0;  // 0: rebuild at the next update
  int32_t tw = 0, th = 0, tx = 0, ty = 0;
  TSpriteRotation rotation;
  TSpriteScale xscale, yscale;
  int32_t keep = 0;
  uint32_t handle = 0;
  TSprite* prev = nullptr;
  TSprite* next = nullptr;
};

// ---- list and records
TSprite* SpriteNew(TPage* source, int32_t sx, int32_t sy, int32_t w, int32_t h, TPage* dest);
void SpriteFree(TSprite* sprite);
// Writers of the fields the page index follows (the index of dirty_grid.h).
void SpriteSetTransform(TSprite* sprite, uint32_t page_id);
void SpriteSetBlendPage(TSprite* sprite, uint32_t page_id);
void SpriteMakeTransformable(TSprite* sprite);
void ReleaseSpriteAll();
void SpriteMarkKeepAll();
void SpriteResetAll();
int SpriteCount();
TSprite* SpriteFromHandle(int32_t value);
TSprite* SpriteListHead();
TSprite* SpriteListTail();
void SpriteMarkArea(TSprite* sprite);
// Forgets every sprite and grid and the frame state (program end and tests); the pages the
// sprites made for themselves are freed.
void SpriteStateReset();

// The clock of animations (VM clock ms of the current pass). Null restores the default, the
// platform clock.
using SpriteClockFn = uint32_t (*)();
void SpriteSetClock(SpriteClockFn clock);
uint32_t SpriteNow();

// ---- animation steps
void SpriteUpdate(TSprite* sprite);
void SpriteUpdateMove(TSprite* sprite);
void SpriteUpdateXScale(TSprite* sprite);
void SpriteUpdateYScale(TSprite* sprite);
// Source position of frame number f of a sprite's frame table.
void SpriteFramePosition(const TSprite* sprite, int32_t f, int32_t* sx, int32_t* sy);

// ---- script commands (results as the commands push them; wait commands return 1 to wait)
int sprite_create(int32_t page, std::optional<int> x = std::nullopt,
                  std::optional<int> y = std::nullopt, std::optional<int> w = std::nullopt,
                  std::optional<int> h = std::nullopt, std::optional<int> to_page = std::nullopt);
int sprite_create_modify(int32_t page, std::optional<int> x = std::nullopt,
                         std::optional<int> y = std::nullopt, std::optional<int> w = std::nullopt,
                         std::optional<int> h = std::nullopt,
                         std::optional<int> to_page = std::nullopt);
int sprite_create_file(const char* file, std::optional<int> x = std::nullopt,
                       std::optional<int> y = std::nullopt, std::optional<int> w = std::nullopt,
                       std::optional<int> h = std::nullopt,
                       std::optional<int> to_page = std::nullopt);
int sprite_create_file_modify(const char* file, std::optional<int> x = std::nullopt,
                              std::optional<int> y = std::nullopt,
                              std::optional<int> w = std::nullopt,
                              std::optional<int> h = std::nullopt,
                              std::optional<int> to_page = std::nullopt);
int sprite_clip(int32_t sprite, int32_t x, int32_t y, int32_t w, int32_t h);
int sprite_paste(int32_t sprite, int32_t page, std::optional<int> x = std::nullopt,
                 std::optional<int> y = std::nullopt);
int sprite_release(int32_t sprite);
int sprite_page_auto_release(int32_t sprite);
int sprite_push(std::optional<int> sprite = std::nullopt);
int sprite_pop(std::optional<int> sprite = std::nullopt);
int sprite_priority_low(int32_t sprite, std::optional<int> reference = std::nullopt);
int sprite_priority_high(int32_t sprite, std::optional<int> reference = std::nullopt);
int sprite_priority_low_single(int32_t sprite, std::optional<int> reference = std::nullopt);
int sprite_priority_high_single(int32_t sprite, std::optional<int> reference = std::nullopt);
int sprite_move(int32_t sprite, int32_t x, int32_t y, std::optional<int> time = std::nullopt);
// Wait commands: 1 while waiting (the frame's wait-until time is set), 0 when done.
int sprite_move_wait(int32_t sprite);
int sprite_animate_wait(int32_t sprite);
int sprite_alfa_wait(int32_t sprite);
int is_sprite_move(int32_t sprite);
int sprite_get_pos_x(int32_t sprite);
int sprite_get_pos_y(int32_t sprite);
int sprite_len_x(int32_t sprite);
int sprite_len_y(int32_t sprite);
int ps_sprite_get_page(int32_t sprite);
int is_sprite(int32_t value);
// Tables: args are the arguments after the sprite (argc of them).
int sprite_animate_define(int32_t sprite, const int32_t* args, int32_t argc);
int sprite_animate_add(int32_t sprite, const int32_t* args, int32_t argc);
int sprite_animate_define_sync(int32_t sprite, const int32_t* args, int32_t argc);
int sprite_alfa_define(int32_t sprite, const int32_t* args, int32_t argc);
int sprite_alfa_define_sync(int32_t sprite, const int32_t* args, int32_t argc);
int sprite_alfa_set(int32_t sprite, int32_t value, std::optional<int> time = std::nullopt);
int sprite_tl_set(int32_t sprite, int32_t value);
int ps_sprite_set_smooth_animation(int32_t sprite);
int sprite_rotate(int32_t sprite, double angle, std::optional<int> time = std::nullopt,
                  std::optional<int> repeat = std::nullopt);
// Scale tables: scale, time word, scale, time word, ... [, scale] (time words as exact doubles).
int sprite_xmodify_define(int32_t sprite, const double* args, int32_t argc);
int sprite_xmodify_set(int32_t sprite, double scale, std::optional<int> time = std::nullopt);
int sprite_ymodify_define(int32_t sprite, const double* args, int32_t argc);
int sprite_ymodify_set(int32_t sprite, double scale, std::optional<int> time = std::nullopt);
