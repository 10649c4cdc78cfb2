// Dirty grids, the frame gate and frame composition. Every drawing operation marks the
// rectangle it changed with PageMarkDirty (declared in page_marks.h for the page code); the mark
// lands in the coarse grid of cells of each page that sprites draw onto and is carried on
// through the sprites that show the changed page. Once per VM pass FrameGate decides whether
// a frame is due; FrameCompose then steps every sprite's animation and redraws only the marked
// cells from their sprites, bottom to top, handing each redrawn cell to the presentation. The
// screen update lock freezes marking and redrawing while a scene is built. This header also
// holds the global state of sprites and grids (one place, reset by SpriteStateReset).
#pragma once
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "graphics/page.h"

struct TSprite;

struct TDirtyGrid {
  uint32_t page = 0;  // page id
  int32_t sprite_count = 0;
  int32_t dirty = 0;
  int32_t columns = 0, rows = 0;
  int32_t cell_w = 1, cell_h = 1;
  uint8_t* cells = nullptr;  // columns x rows, row by row
  int32_t marked = 0;        // cells now set
  int32_t keep = 0;
  TDirtyGrid* prev = nullptr;
  TDirtyGrid* next = nullptr;
};

// Marks passed on through sprites go at most this deep (a chain of pages shown on pages).
constexpr int kDirtyMaxChainDepth = 16;
// Frame rate limits of the MAX_FPS key.
constexpr int kFrameMaxFps = 80;
constexpr int kFrameMaxFpsDefault = 1000;

// The sprites that show one page as their source, drawing onto one destination page.
struct TSpriteShowGroup {
  uint32_t dest = 0;          // page id
  int32_t transformable = 0;  // how many of the group are transformable
  std::vector<TSprite*> sprites;
};
// Every sprite that reads a page, so that a mark on the page visits only those.
struct TPageShows {
  std::vector<TSpriteShowGroup> by_source;  // one group per destination
  std::vector<TSprite*> by_transform;       // the page is their transform buffer
  int32_t blends = 0;                       // sprites whose cross-fade page it is
};

struct TSpriteState {
  TSprite* head = nullptr;  // topmost
  TSprite* tail = nullptr;  // bottom-most
  int32_t count = 0;
  TDirtyGrid* grid_head = nullptr;
  TDirtyGrid* grid_tail = nullptr;
  int32_t grid_count = 0;
  int32_t lock = 0;      // screen update lock counter; locked while not 0
  int32_t max_fps = -1;  // MAX_FPS clamped, -1 until read
  uint32_t last_frame = 0;
  // Pages being marked right now (a chain of sprites is not followed round a cycle).
  const TPage* mark_chain[kDirtyMaxChainDepth] = {};
  int32_t mark_depth = 0;
  std::unordered_map<uint32_t, TPageShows> shows;  // page id -> the sprites that read it
  std::unordered_map<uint32_t, int32_t> targets;   // page id -> sprites drawing onto it
};

// The index of the sprites by the pages they read and draw onto (kept by sprite.cpp).
const TPageShows* SpriteShowsOf(uint32_t page_id);  // null when no sprite reads the page
extern TSpriteState g_sprites;

// Cell size from CLIENT_WIDTH / 4 and CLIENT_HEIGHT / 3 (never below 1).
int32_t DirtyCellWidth();
int32_t DirtyCellHeight();
// A new grid for the page with the given sprite count, at the head or at the tail.
TDirtyGrid* DirtyGridCreate(TPage* page, int32_t sprite_count, bool at_tail);
TDirtyGrid* DirtyGridCreateScreen(int32_t sprite_count);
TDirtyGrid* DirtyGridFind(const TPage* page);
void DirtyGridFree(TDirtyGrid* grid);
int DirtyGridCount();
void DirtyGridRedraw(TDirtyGrid* grid);
// Draws src_rect of src at dst_rect of dst (equal sizes, both clipped) with the kernel the
// source's draw mode and the alpha pages choose.
void SpriteBlit(const TPage* src, TRect src_rect, TPage* dst, TRect dst_rect, int transparency);

// 1 when a frame is to be composed now (force: the interpreter's redraw request).
int FrameGate(int force);
void FrameCompose();
int ScreenUpdateLockCount();
// Connects FrameGate, FrameCompose and the lock counter to the script machine.
void SpriteInstallVmHooks();

// The last and the number of PageMarkDirty calls from outside (not locked, a page given; the
// marks passed on through sprites are not counted): tests and statistics.
struct TDirtyMarkLog {
  int count = 0;
  const TPage* last_page = nullptr;
  int32_t x = 0, y = 0, w = 0, h = 0;
};
const TDirtyMarkLog& DirtyMarkLog();
void DirtyMarkLogClear();

// Script commands.
int screen_update_lock();
int screen_update_unlock();
int invalidate_rect(int32_t page, std::optional<int> x = std::nullopt,
                    std::optional<int> y = std::nullopt, std::optional<int> w = std::nullopt,
                    std::optional<int> h = std::nullopt);
