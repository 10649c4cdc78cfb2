#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/pixel_ops.h"
#include "script/thread.h"
#include "sprite_fixture.h"

TEST_F(SpriteTest, MovesWithEasing) {
  struct Case {
    const char* name;
    int32_t time;
    uint32_t at;
    int32_t x, y;
    int32_t x0 = 0, y0 = 0;  // start position
  } cases[] = {
      {"linear half", 1000, 500, 50, 25},
      {"linear third", 3000, 1000, 33, 16},
      {"x slow start", int32_t(0x40000000u + 1000), 500, 29, 25},
      {"x slow end", int32_t(0x20000000u + 1000), 500, 70, 25},
      {"x both: slow start wins", int32_t(0x60000000u + 1000), 500, 29, 25},
      {"y slow start", int32_t(0x10000000u + 1000), 500, 50, 14},
      {"y slow end", int32_t(0x08000000u + 1000), 500, 50, 35},
      {"past the end", 1000, 1700, 100, 50},
      {"eased, no duration", int32_t(0x40000000u), 0, 100, 50},
      // Start plus curve, truncated as a whole: 200 - 33.3 gives 166, 100 - 16.7 gives 83.
      {"linear leftward and up", 3, 1, 166, 83, 200, 100},
      {"x slow end leftward", int32_t(0x20000000u + 1000), 500, 129, 75, 200, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int s = sprite_create(Solid(4, 4, 0));
    TSprite* sp = SpriteFromHandle(s);
    sp->x = c.x0;
    sp->y = c.y0;
    sprite_move(s, 100, 50, c.time);
    Advance(c.at);
    FrameCompose();
    EXPECT_EQ(sp->x, c.x);
    EXPECT_EQ(sp->y, c.y);
    EXPECT_EQ(sprite_get_pos_x(s), c.x);
    sprite_release(s);
  }
}

TEST_F(SpriteTest, MoveWithoutTimeLandsAtTheNextFrame) {
  int s = sprite_create(Solid(4, 4, 0x00FFFFFF));
  EXPECT_EQ(sprite_get_pos_x(s), 0);  // never moved
  sprite_move(s, 10, 20);
  EXPECT_EQ(sprite_get_pos_x(s), 10);
  EXPECT_EQ(sprite_get_pos_y(s), 20);
  EXPECT_EQ(is_sprite_move(s), 1);
  EXPECT_EQ(sprite_move_wait(s), 1);
  // A second move before that frame starts from the first one's target.
  sprite_move(s, 30, 20, 100);
  TSprite* sp = SpriteFromHandle(s);
  EXPECT_EQ(sp->move.start_x, 10);
  EXPECT_EQ(sp->move.dist_x, 20);
  Advance(50);
  FrameCompose();
  EXPECT_EQ(sp->x, 20);
  EXPECT_EQ(Px(front, 20, 20), Bgr(0x00FFFFFF));
  Advance(50);
  FrameCompose();
  EXPECT_EQ(is_sprite_move(s), 0);
  EXPECT_EQ(sprite_move_wait(s), 0);
  // Cells are drawn over, not cleared: with no sprite below, the old place keeps its pixels.
  EXPECT_EQ(Px(front, 20, 20), Bgr(0x00FFFFFF));
  EXPECT_EQ(Px(front, 33, 23), Bgr(0x00FFFFFF));
}

TEST_F(SpriteTest, FrameTables) {
  // Source page of 3 x 2 cells of 4 x 4.
  int page = Solid(12, 8, 0);
  int s = sprite_create(page, 4, 4, 4, 4);
  TSprite* sp = SpriteFromHandle(s);
  sprite_move(s, 0, 0);
  const int32_t t1[] = {0, 100, 1, 100, 2, -1};
  sprite_animate_define(s, t1, 6);
  FrameCompose();
  EXPECT_EQ(sp->sx, 0);
  EXPECT_EQ(sp->sy, 0);
  Advance(100);
  FrameCompose();
  EXPECT_EQ(sp->sx, 4);
  Advance(100);
  FrameCompose();
  EXPECT_EQ(sp->sx, 8);
  EXPECT_EQ(sp->frames.state, 0);
  Advance(1000);
  FrameCompose();
  EXPECT_EQ(sp->sx, 8);

  // After a stall of 250 ms the last cell shows at once.
  sprite_animate_define(s, t1, 6);
  FrameCompose();
  Advance(250);
  FrameCompose();
  EXPECT_EQ(sp->sx, 8);

  // A loop: frame 4 is the second row; -2 the initial source position. The wait ends once the
  // first cycle is over.
  const int32_t t2[] = {4, 50, -2, 50};
  sprite_animate_define(s, t2, 4);
  FrameCompose();
  EXPECT_EQ(sp->sx, 4);
  EXPECT_EQ(sp->sy, 4);
  EXPECT_EQ(sprite_animate_wait(s), 1);
  Advance(50);
  FrameCompose();
  EXPECT_EQ(sp->sx, 4);  // -2: the initial (4, 4)
  EXPECT_EQ(sp->sy, 4);
  Advance(50);
  FrameCompose();
  EXPECT_EQ(sp->frames.state, 2);
  EXPECT_EQ(sprite_animate_wait(s), 0);
  Advance(50);
  FrameCompose();
  EXPECT_EQ(sp->frames.state, 2);

  // Synchronised tables start on a multiple of their cycle (the pairs' durations; a trailing
  // final frame adds nothing).
  const int32_t t3[] = {0, 30, 1, 70, 2};
  sprite_animate_define_sync(s, t3, 5);
  EXPECT_EQ(sp->frames.entry_start % 100, 0u);
  EXPECT_LE(sp->frames.entry_start, Now());
  EXPECT_GT(sp->frames.entry_start + 100, Now());
  const int32_t a3[] = {10, 300, 20, 400};
  sprite_alfa_define_sync(s, a3, 4);
  EXPECT_EQ(sp->alpha.entry_start % 700, 0u);

  // No arguments: stopped.
  sprite_animate_define(s, nullptr, 0);
  EXPECT_EQ(sp->frames.state, 0);
  // Appending to an empty table starts it.
  const int32_t t4[] = {2, 10};
  sprite_animate_add(s, t4, 2);
  EXPECT_EQ(sp->frames.state, 1);
  FrameCompose();
  EXPECT_EQ(sp->sx, 8);
}

TEST_F(SpriteTest, TransparencyTables) {
  int bg = sprite_create(Solid(64, 48, 0));
  sprite_move(bg, 0, 0);
  int s = sprite_create(Solid(4, 4, 0x00FFFFFF));
  TSprite* sp = SpriteFromHandle(s);
  sprite_move(s, 0, 0);
  sprite_alfa_set(s, 255, 1000);
  FrameCompose();
  EXPECT_EQ(sp->transparency, 0);
  EXPECT_EQ(sprite_alfa_wait(s), 1);
  Advance(500);
  FrameCompose();
  EXPECT_EQ(sp->transparency, 127);
  EXPECT_EQ(Px(front, 0, 0)[0], (255 * (256 - 127)) >> 8);
  Advance(500);
  FrameCompose();
  EXPECT_EQ(sp->transparency, 255);
  EXPECT_EQ(sp->alpha.state, 0);
  EXPECT_EQ(sprite_alfa_wait(s), 0);
  EXPECT_EQ(Px(front, 0, 0), Bgr(0));  // not drawn at 255

  // Immediate set, and the table replacement that takes effect at the next step.
  sprite_alfa_set(s, 40);
  EXPECT_EQ(sp->transparency, 40);
  FrameCompose();
  sprite_tl_set(s, 90);
  FrameCompose();
  EXPECT_EQ(sp->transparency, 40);  // nothing running: nothing changes
  sprite_alfa_set(s, 200, 100);
  FrameCompose();
  sprite_tl_set(s, 90);
  FrameCompose();
  EXPECT_EQ(sp->transparency, 90);
  EXPECT_EQ(sp->alpha.state, 0);

  // A looping table: 0 -> 100 over 100 ms, 100 -> 0 over 100 ms, again.
  const int32_t t[] = {100, 100, 0, 100};
  sprite_alfa_set(s, 0);
  sprite_alfa_define(s, t, 4);
  FrameCompose();
  Advance(50);
  FrameCompose();
  EXPECT_EQ(sp->transparency, 50);
  Advance(100);
  FrameCompose();
  EXPECT_EQ(sp->transparency, 50);
  Advance(75);
  FrameCompose();
  EXPECT_EQ(sp->transparency, 25);
  EXPECT_EQ(sp->alpha.state, 2);
}

TEST_F(SpriteTest, RotationAndScaleTables) {
  UseSettings("CLIENT_WIDTH 640\nCLIENT_HEIGHT 480\n");
  int src = Solid(200, 100, 0x00FFFFFF);
  grp_point_set(src, 0, 0, 0);  // the square's background colour
  int s = sprite_create(src);
  TSprite* sp = SpriteFromHandle(s);
  sprite_move(s, 320, 240);
  sprite_rotate(s, 360.0, 1000, 1);
  EXPECT_EQ(sp->transformable, 1);
  FrameCompose();
  // F = 111.8, A = B = 112, K = 3: a square of side 300 centred on (320, 240).
  EXPECT_EQ(sp->tw, 300);
  EXPECT_EQ(sp->th, 300);
  EXPECT_EQ(sp->tx, 170);
  EXPECT_EQ(sp->ty, 90);
  Advance(1500);
  FrameCompose();
  EXPECT_FLOAT_EQ(sp->rotation.angle, 540.0f);
  EXPECT_EQ(sp->rotation.mode, 2);
  sprite_rotate(s, 90.0, 1000);
  Advance(250);
  FrameCompose();
  EXPECT_FLOAT_EQ(sp->rotation.angle, 540.0f - 450.0f / 4);
  Advance(2000);
  FrameCompose();
  EXPECT_FLOAT_EQ(sp->rotation.angle, 90.0f);
  EXPECT_EQ(sp->rotation.mode, 0);
  // Turned by 90 degrees, a white 200 x 100 box stands 100 wide and 200 high around (320, 240).
  EXPECT_EQ(Px(front, 320, 150), Bgr(0x00FFFFFF));
  EXPECT_EQ(Px(front, 320, 330), Bgr(0x00FFFFFF));
  EXPECT_EQ(Px(front, 300, 240), Bgr(0x00FFFFFF));
  // Inside the square but outside the turned box: the source's first pixel (black).
  EXPECT_EQ(Px(front, 250, 240), Bgr(0));
  EXPECT_EQ(Px(front, 400, 240), Bgr(0));
  sprite_rotate(s, 0.0);
  EXPECT_FLOAT_EQ(sp->rotation.angle, 0.0f);
  EXPECT_EQ(sp->transform_stamp, 0u);

  // Scale tables: linear, then eased (x slow start), then final.
  const double xs[] = {2.0, 1000, 3.0, double(0x40000000u + 1000), 1.0};
  sprite_xmodify_define(s, xs, 5);
  FrameCompose();
  Advance(500);
  FrameCompose();
  EXPECT_FLOAT_EQ(sp->xscale.scale, 1.5f);
  Advance(1000);
  FrameCompose();
  EXPECT_NEAR(sp->xscale.scale, 2.0 + 1.0 - std::sin(0.25 * 3.1415926535), 1e-5);
  Advance(500);
  FrameCompose();
  EXPECT_FLOAT_EQ(sp->xscale.scale, 1.0f);
  EXPECT_EQ(sp->xscale.state, 0);
  // A larger scale makes a larger square: x scale 3 -> A = 336, K = 7.
  sprite_xmodify_set(s, 3.0);
  FrameCompose();
  EXPECT_EQ(sp->tw, 640);  // 700 from x -30, clipped on both sides
  EXPECT_EQ(sp->th, 480);
  EXPECT_EQ(sp->tx, 0);
  sprite_ymodify_set(s, 0.5, 100);
  Advance(50);
  FrameCompose();
  EXPECT_FLOAT_EQ(sp->yscale.scale, 0.75f);
}

TEST_F(SpriteTest, TransformSquareClippedAtTheTopLeftKeepsItsSize) {
  UseSettings("CLIENT_WIDTH 640\nCLIENT_HEIGHT 480\n");
  int src = Solid(200, 100, 0x00FFFFFF);
  int s = sprite_create_modify(src);
  TSprite* sp = SpriteFromHandle(s);
  // The 300-pixel square centred on (100, 100) starts at (-50, -50): it is placed at (0, 0)
  // and drawn 50 pixels further up and left inside the buffer; its size stays 300.
  sprite_move(s, 100, 100);
  FrameCompose();
  EXPECT_EQ(sp->tx, 0);
  EXPECT_EQ(sp->ty, 0);
  EXPECT_EQ(sp->tw, 300);
  EXPECT_EQ(sp->th, 300);
  // The box still stands centred on (100, 100).
  EXPECT_EQ(Px(front, 1, 51), Bgr(0x00FFFFFF));
  EXPECT_EQ(Px(front, 198, 148), Bgr(0x00FFFFFF));
  // Clipped on the right only where the square reaches the client edge.
  sprite_move(s, 600, 100);
  FrameCompose();
  EXPECT_EQ(sp->tx, 450);
  EXPECT_EQ(sp->tw, 190);
}

TEST_F(SpriteTest, EightBitTransformBufferIsFilledWithTheSourcesFirstByte) {
  TPage* src = PageCreate8(20, 10);
  memset(src->pixels, 200, size_t(src->stride) * 10);
  PageRow(src, 0)[0] = 7;  // the first three bytes are 7, 200, 200
  int s = sprite_create_modify(PageHandle(src));
  TSprite* sp = SpriteFromHandle(s);
  sprite_move(s, 32, 24);
  FrameCompose();
  TPage* buf = PageFromHandle(int32_t(sp->transform));
  ASSERT_NE(buf, nullptr);
  ASSERT_EQ(buf->eight_bit, 1);
  // The 100-pixel square starts at (-18, -26); the 20 x 10 box covers 40 ... 59 x 45 ... 54 of it.
  EXPECT_EQ(PageRow(buf, 0)[0], 7);
  EXPECT_EQ(PageRow(buf, 5)[buf->width - 1], 7);
  EXPECT_EQ(PageRow(buf, 24)[27], 200);
}

TEST_F(SpriteTest, CrossFadeReblendsBetweenFrames) {
  // Two cells: black and white; the next cell fades in over the entry's duration.
  int page = Solid(8, 4, 0);
  grp_boxfill(page, 4, 0, 4, 4, 0x00FFFFFF);
  int s = sprite_create(page, 0, 0, 4, 4);
  TSprite* sp = SpriteFromHandle(s);
  sprite_move(s, 0, 0);
  ps_sprite_set_smooth_animation(s);
  ASSERT_NE(PageFromHandle(int32_t(sp->fade.blend_page)), nullptr);
  const int32_t t[] = {0, 200, 1, 200};
  sprite_animate_define(s, t, 4);
  FrameCompose();
  EXPECT_EQ(Px(front, 0, 0), Bgr(0));
  Advance(100);
  FrameCompose();
  // w = 255 - 100 * 255 / 200 = 128: white weighted 256 - 128.
  EXPECT_EQ(Px(front, 0, 0)[0], (255 * 128) >> 8);
  Advance(20);  // under 50 ms since the last blend: not re-blended
  FrameCompose();
  EXPECT_EQ(Px(front, 0, 0)[0], (255 * 128) >> 8);
  Advance(30);
  FrameCompose();
  const int w = 255 - 150 * 255 / 200;
  EXPECT_EQ(Px(front, 0, 0)[0], (255 * (256 - w)) >> 8);
}

TEST_F(SpriteTest, WaitCommandsSetTheFrameWaitTime) {
  TThread* t = ThreadCreate(-1);
  ASSERT_NE(t, nullptr);
  TThread* old = ThreadSwitch(t);
  int s = sprite_create(Solid(4, 4, 0));
  sprite_move(s, 5, 5, 100);
  EXPECT_EQ(sprite_move_wait(s), 1);
  EXPECT_EQ(VmCurrentFrame()->wait_until, Now() + 1);
  Advance(100);
  FrameCompose();
  EXPECT_EQ(sprite_move_wait(s), 0);
  EXPECT_EQ(VmCurrentFrame()->wait_until, 0u);
  EXPECT_EQ(sprite_move_wait(4321), 0);
  EXPECT_TRUE(Reported("sprite_move_wait : スプライトが存在しません"));
  // Thread 0 does not wait while the screen update lock is held.
  TThread* t0 = ThreadCreate(0);
  ThreadSwitch(t0);
  sprite_move(s, 50, 5, 100);
  screen_update_lock();
  EXPECT_EQ(sprite_move_wait(s), 0);
  screen_update_unlock();
  EXPECT_EQ(sprite_move_wait(s), 1);
  ThreadSwitch(old);
  ThreadFree(t0);
  ThreadFree(t);
}
