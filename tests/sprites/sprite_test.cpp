#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/handles.h"
#include "graphics/grp_error.h"
#include "graphics/page.h"
#include "graphics/pixel_ops.h"
#include "graphics/page_marks.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/winmsg.h"
#include "rctpack.h"
#include "sprite_fixture.h"
#include "support/test_support.h"

namespace {

// Separate alpha pictures as RC8 (8-bit) or RCT (24-bit) files of one value.
std::string Rc8(int32_t w, int32_t h, uint8_t value) {
  std::vector<uint8_t> px(size_t(w) * h, value);
  uint8_t pal[768];
  for (int i = 0; i < 256; i++) pal[i * 3] = pal[i * 3 + 1] = pal[i * 3 + 2] = uint8_t(i);
  auto f = Rc8WriteFile(px.data(), w, h, pal);
  return std::string(f.begin(), f.end());
}
std::string Rct(int32_t w, int32_t h) {
  std::vector<uint8_t> px(size_t(w) * h * 3, 0x40);
  auto f = RctWriteFile(px.data(), w, h);
  return std::string(f.begin(), f.end());
}

std::vector<int> Order() {
  std::vector<int> v;
  for (TSprite* s = SpriteListHead(); s; s = s->next) v.push_back(int(s->handle));
  return v;
}

}  // namespace

TEST_F(SpriteTest, CreationArgumentsAndSizes) {
  int page = Solid(40, 30, 0);
  int s = sprite_create(page, 5, 6, 10, 12);
  TSprite* sp = SpriteFromHandle(s);
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(HandleKindOf(uint32_t(s)), HandleKind::Sprite);
  EXPECT_EQ(sp->x, kSpriteNotPlaced);
  EXPECT_EQ(sp->dest, uint32_t(front_id));
  EXPECT_EQ(sprite_len_x(s), 10);
  EXPECT_EQ(sprite_len_y(s), 12);
  EXPECT_EQ(ps_sprite_get_page(s), page);
  EXPECT_EQ(is_sprite(s), 1);
  EXPECT_EQ(is_sprite(page), 0);
  EXPECT_EQ(ReportCount(), 0u);
  // Not placed: nothing drawn.
  FrameCompose();
  EXPECT_EQ(Px(front, 0, 0), Bgr(0));

  int z = sprite_create(page, 0, 0, 0, 50);
  EXPECT_TRUE(Reported("sprite_create : 大きさが０以下のスプライトは作成できません"));
  EXPECT_EQ(sprite_len_x(z), 1);
  EXPECT_EQ(sprite_len_y(z), 50);

  ClearReports();
  int three = sprite_create(page, 1, 2);
  EXPECT_TRUE(Reported("パラメータは１個か５個か６個"));
  EXPECT_EQ(sprite_len_x(three), 40);
  EXPECT_EQ(sprite_len_y(three), 30);

  EXPECT_EQ(sprite_create(page, 0, 0, 4, 4, 999999), 0);
  EXPECT_TRUE(Reported("sprite_create : 転送先ページが存在しません"));
  EXPECT_EQ(sprite_create(777777), 0);
  EXPECT_TRUE(Reported("sprite_create : ページが存在しません"));

  // The handle of a released sprite is refused everywhere, with the commands' own messages.
  sprite_release(s);
  ClearReports();
  EXPECT_EQ(sprite_len_y(s), 0);
  EXPECT_TRUE(Reported("sprite_len_x : スプライトが存在しません"));
  EXPECT_EQ(is_sprite(s), 0);
  sprite_move(s, 1, 1);
  EXPECT_TRUE(Reported("sprite_move : スプライトが存在しません"));
  sprite_priority_low(z, s);
  EXPECT_TRUE(Reported("sprite_priority_low : 第２パラメータのスプライトが存在しません"));
}

TEST_F(SpriteTest, ServicesOfThePageCode) {
  int page = Solid(8, 8, 0);
  int dest = Solid(8, 8, 0);
  int s = sprite_create(page, 0, 0, 8, 8, dest);
  EXPECT_EQ(SpritePageInUse(PageFromHandle(page)), 1);
  EXPECT_EQ(SpritePageIsTarget(PageFromHandle(dest)), 1);
  EXPECT_EQ(SpriteIsInvalid(s), 0);
  EXPECT_EQ(SpriteSourcePage(s), PageFromHandle(page));
  EXPECT_EQ(page_release(page), 0);
  EXPECT_TRUE(Reported("スプライトに参照されています"));
  EXPECT_EQ(page_exist(page), 1);
  sprite_release(s);
  EXPECT_EQ(SpritePageInUse(PageFromHandle(page)), 0);
  EXPECT_EQ(SpriteIsInvalid(s), 1);
  page_release(page);
  EXPECT_EQ(page_exist(page), 0);
}

TEST_F(SpriteTest, SharedSourcePagesAreFreedOnlyByTheirLastSprite) {
  int page = Solid(8, 8, 0);
  int a = sprite_create(page);
  int b = sprite_create(page);
  sprite_page_auto_release(a);
  sprite_page_auto_release(b);
  sprite_release(a);
  EXPECT_EQ(page_exist(page), 1);  // b still shows it
  sprite_move(b, 0, 0);
  FrameCompose();
  sprite_release(b);
  EXPECT_EQ(page_exist(page), 0);

  // A page shown by a sprite that frees it, and drawn onto by another: kept.
  int p2 = Solid(8, 8, 0);
  int c = sprite_create(p2);
  int d = sprite_create(Solid(4, 4, 0), 0, 0, 4, 4, p2);
  sprite_page_auto_release(c);
  sprite_release(c);
  EXPECT_EQ(page_exist(p2), 1);
  sprite_release(d);
  // Sprites whose pages went away some other way draw nothing and crash nothing.
  int p3 = Solid(8, 8, 0x00FFFFFF);
  int e = sprite_create(p3);
  sprite_move(e, 0, 0);
  PageFree(PageFromHandle(p3), 1);
  FrameCompose();
  EXPECT_EQ(Px(front, 0, 0), Bgr(0));
  sprite_release(e);
}

TEST_F(SpriteTest, CreationFromPictureFiles) {
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "chara.bmp"), SolidBmp(24, 6, 4, 0x00FF0000)));
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "chara_.rc8"), Rc8(6, 4, 128)));
  int s = sprite_create_file("chara");
  ASSERT_NE(s, 0);
  TPage* p = PageFromHandle(ps_sprite_get_page(s));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->alpha, nullptr);
  EXPECT_EQ(PageRow(p->alpha, 0)[0], 128);
  const int pages = PageCount();
  sprite_release(s);  // the picture and its alpha page go with the sprite
  EXPECT_EQ(PageCount(), pages - 2);

  // Alpha picture of another size, or not 8-bit: refused with result 0.
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "odd.bmp"), SolidBmp(24, 6, 4, 0)));
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "odd_.rc8"), Rc8(5, 4, 0)));
  EXPECT_EQ(sprite_create_file("odd"), 0);
  EXPECT_TRUE(Reported("sprite_create_file : ページの大きさをそろえる必要が有ります。"));
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "deep.bmp"), SolidBmp(24, 6, 4, 0)));
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "deep_.rct"), Rct(6, 4)));
  EXPECT_EQ(sprite_create_file("deep"), 0);
  EXPECT_TRUE(Reported("sprite_create_file : ファイル[deep_]は8ビットでは有りません"));
  EXPECT_EQ(PageCount(), pages - 2);  // nothing left behind

  // The modify form gives a picture without alpha an opaque alpha page.
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "plain.bmp"), SolidBmp(24, 6, 4, 0)));
  int m = sprite_create_file_modify("plain", 1, 1, 4, 2);
  TSprite* ms = SpriteFromHandle(m);
  ASSERT_NE(ms, nullptr);
  EXPECT_EQ(ms->transformable, 1);
  EXPECT_EQ(ms->w, 4);
  TPage* mp = PageFromHandle(int32_t(ms->source));
  ASSERT_NE(mp->alpha, nullptr);
  EXPECT_EQ(PageRow(mp->alpha, 3)[5], 0);

  // In release mode a missing or undecodable picture gets a 1 x 1 stand-in.
  ASSERT_TRUE(TestWriteFile(FsJoin(dir_, "broken.bmp"), std::string("BM\x10\0\0\0garbage", 13)));
  GrpSetRunModeSource([] { return 1; });
  int broken = sprite_create_file("broken");
  ASSERT_NE(broken, 0);
  EXPECT_EQ(sprite_len_x(broken), 1);
  EXPECT_EQ(PageFromHandle(ps_sprite_get_page(broken))->eight_bit, 0);
  int r = sprite_create_file("nothing_");
  ASSERT_NE(r, 0);
  EXPECT_EQ(PageFromHandle(ps_sprite_get_page(r))->eight_bit, 1);
  EXPECT_EQ(sprite_len_x(r), 1);
}

// A missing picture is reported with the name as the script gave it and looked up again after
// every report (the box's Retry), however many it takes; here the file appears after the 20th.
TEST_F(SpriteTest, MissingPictureIsReportedAsNamedAndRetriedUntilItIsThere) {
  static std::vector<std::string> seen;
  static std::string folder;
  seen.clear();
  folder = dir_;
  GrpSetReportSink([](const char* text) {
    seen.push_back(Cp932ToUtf8(text));
    if (seen.size() == 20) TestWriteFile(FsJoin(folder, "late.bmp"), SolidBmp(24, 3, 2, 0));
  });
  int s = sprite_create_file("pics/late.png");
  ASSERT_NE(s, 0);
  EXPECT_EQ(sprite_len_x(s), 3);
  ASSERT_EQ(seen.size(), 20u);
  EXPECT_EQ(seen[0], "sprite_create_file : ファイル[pics/late.png]が存在しません");
  // With the real box: Retry looks again, the headless default answer (Cancel) ends the program.
  GrpSetReportSink(nullptr);
  PlatformBoxClearRecords();
  PlatformBoxQueueAnswer(IDRETRY);
  PlatformBoxQueueAnswer(IDRETRY);
  try {
    sprite_create_file("gone");
    ADD_FAILURE() << "Cancel must end the program";
  } catch (const PlatformExitException& e) {
    EXPECT_EQ(e.code, -1);
  }
  EXPECT_EQ(PlatformBoxRecords().size(), 3u);
}

TEST_F(SpriteTest, StackingOrderAndGroups) {
  int page = Solid(4, 4, 0);
  int a = sprite_create(page), b = sprite_create(page), c = sprite_create(page),
      d = sprite_create(page), e = sprite_create(page);
  // Newest on top.
  EXPECT_EQ(Order(), (std::vector<int>{e, d, c, b, a}));
  // c and d below b and in its group: b, then its run d, c (list: e, b, d, c, a).
  sprite_priority_low_single(d, b);
  sprite_priority_low_single(c, d);
  EXPECT_EQ(Order(), (std::vector<int>{e, b, d, c, a}));
  EXPECT_EQ(SpriteFromHandle(c)->group, uint32_t(b));
  // a goes below the whole run of b's group.
  sprite_priority_low(a, b);
  EXPECT_EQ(Order(), (std::vector<int>{e, b, d, c, a}));
  EXPECT_EQ(SpriteFromHandle(a)->group, uint32_t(b));
  sprite_priority_high(e);  // one argument: to the head, group unchanged
  sprite_priority_low(e);
  EXPECT_EQ(Order(), (std::vector<int>{b, d, c, a, e}));
  EXPECT_EQ(SpriteFromHandle(e)->group, uint32_t(e));
  // e above the run of b's group that c belongs to: above b.
  sprite_priority_high(e, c);
  EXPECT_EQ(Order(), (std::vector<int>{e, b, d, c, a}));
  sprite_priority_high_single(a, d);
  EXPECT_EQ(Order(), (std::vector<int>{e, b, a, d, c}));
  // A reference that is the sprite itself keeps the list intact.
  sprite_priority_low(d, d);
  sprite_priority_high_single(d, d);
  EXPECT_EQ(Order(), (std::vector<int>{e, b, a, d, c}));
  EXPECT_EQ(SpriteListTail()->handle, uint32_t(c));
  // Composition draws from the tail up: the head covers.
  sprite_release(a);
  sprite_release(b);
  sprite_release(d);
  int red = sprite_create(Solid(4, 4, 0x000000FF));
  int blue = sprite_create(Solid(4, 4, 0x00FF0000));
  sprite_move(red, 0, 0);
  sprite_move(blue, 2, 0);
  FrameCompose();
  EXPECT_EQ(Px(front, 3, 0), Bgr(0x00FF0000));
  sprite_priority_high(red);
  FrameCompose();
  EXPECT_EQ(Px(front, 3, 0), Bgr(0x000000FF));
  EXPECT_EQ(Px(front, 5, 0), Bgr(0x00FF0000));
}

TEST_F(SpriteTest, PushPopCounters) {
  int s = sprite_create(Solid(4, 4, 0x00FFFFFF));
  sprite_move(s, 0, 0);
  FrameCompose();
  DirtyMarkLogClear();
  sprite_pop(s);  // never pushed: stays 0, marks its area
  EXPECT_EQ(SpriteFromHandle(s)->hide, 0);
  EXPECT_EQ(DirtyMarkLog().count, 1);
  sprite_push(s);
  sprite_push();
  EXPECT_EQ(SpriteFromHandle(s)->hide, -2);
  grp_boxfill(front_id, 0, 0, 64, 48, 0);  // redraw the area: hidden, so stays black
  FrameCompose();
  EXPECT_EQ(Px(front, 0, 0), Bgr(0));
  sprite_pop(s);
  FrameCompose();
  EXPECT_EQ(Px(front, 0, 0), Bgr(0));
  sprite_pop();
  FrameCompose();
  EXPECT_EQ(Px(front, 0, 0), Bgr(0x00FFFFFF));
  sprite_push(12345);
  EXPECT_TRUE(Reported("sprite_push: スプライトが存在しません"));
}

TEST_F(SpriteTest, PasteAndClip) {
  int page = Solid(8, 8, 0x0000FF00);
  grp_boxfill(page, 0, 0, 4, 8, 0x000000FF);
  int s = sprite_create(page, 2, 0, 4, 4);
  int target = Solid(10, 10, 0);
  sprite_paste(s, target, 7, 8);  // clipped at the target's edges
  TPage* t = PageFromHandle(target);
  EXPECT_EQ(Px(t, 7, 8), Bgr(0x000000FF));
  EXPECT_EQ(Px(t, 9, 9), Bgr(0x0000FF00));
  EXPECT_EQ(Px(t, 6, 8), Bgr(0));
  sprite_paste(s, target);  // not placed: nothing
  sprite_paste(s, 999999);
  EXPECT_TRUE(Reported("sprite_paste : 出力先ページが存在しません"));

  // A clip of zero width is reported and kept; nothing divides by it.
  sprite_clip(s, 0, 0, 0, 4);
  EXPECT_TRUE(Reported("sprite_create : 大きさが０以下のスプライトは作成できません"));
  EXPECT_EQ(sprite_len_x(s), 0);
  const int32_t table[] = {0, 10, 1, 10};
  sprite_animate_define(s, table, 4);
  sprite_move(s, 0, 0);
  for (int i = 0; i < 5; i++) {
    Advance(10);
    FrameCompose();
  }
  int m = sprite_create_modify(page);
  sprite_clip(m, 0, 0, 0, 0);
  sprite_move(m, 10, 10);
  FrameCompose();
  sprite_paste(m, target, 0, 0);
}

TEST_F(SpriteTest, ResetAtTheEndOfARunKeepsKeptSprites) {
  int kept_page = Solid(4, 4, 0);
  PageFromHandle(kept_page)->locked = 1;
  int kept = sprite_create(kept_page);
  // A kept rotated sprite whose buffer was locked with the start-up pages.
  int turned = sprite_create_modify(kept_page);
  sprite_move(turned, 10, 10);
  FrameCompose();
  const int32_t buffer = int32_t(SpriteFromHandle(turned)->transform);
  ASSERT_NE(page_exist(buffer), 0);
  PageLockAll();
  SpriteMarkKeepAll();
  int gone = sprite_create(Solid(4, 4, 0));
  sprite_move(kept, 3, 3, 1000);
  sprite_push(kept);
  screen_update_lock();
  SpriteResetAll();
  EXPECT_EQ(SpriteCount(), 2);
  EXPECT_EQ(is_sprite(gone), 0);
  EXPECT_EQ(page_exist(buffer), 0);  // not left behind as a forgotten locked page
  EXPECT_EQ(SpriteFromHandle(turned)->tx, kSpriteNotPlaced - SpriteFromHandle(turned)->tw / 2);
  TSprite* k = SpriteFromHandle(kept);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->hide, 0);
  EXPECT_EQ(k->move.state, 0);
  EXPECT_EQ(k->x, kSpriteNotPlaced);
  EXPECT_EQ(ScreenUpdateLockCount(), 0);
  EXPECT_NE(DirtyGridFind(front), nullptr);
  ReleaseSpriteAll();
  EXPECT_EQ(SpriteCount(), 0);
  EXPECT_EQ(DirtyGridCount(), 0);
  EXPECT_EQ(HandleCount(HandleKind::Sprite), 0u);
}

TEST_F(SpriteTest, OverflowingDefinesLeaveTheRunningTablesAsTheyWere) {
  int s = sprite_create(Solid(64, 4, 0), 0, 0, 4, 4);
  TSprite* sp = SpriteFromHandle(s);
  const int32_t frames[] = {1, 100, 2, 100, 3, 100};
  sprite_animate_define(s, frames, 6);
  const int32_t alphas[] = {10, 100, 20, 100};
  sprite_alfa_define(s, alphas, 4);
  const double scales[] = {2.0, 100, 3.0, 100};
  sprite_xmodify_define(s, scales, 4);
  Advance(150);
  FrameCompose();
  const TSprite before = *sp;
  ClearReports();
  std::vector<int32_t> many(2 * 70, 9);
  sprite_animate_define(s, many.data(), int32_t(many.size()));
  sprite_animate_add(s, many.data(), int32_t(many.size()));
  sprite_alfa_define(s, many.data(), int32_t(many.size()));
  std::vector<double> big(2 * 40, 9.0);
  sprite_xmodify_define(s, big.data(), int32_t(big.size()));
  EXPECT_EQ(ReportCount(), 4u);
  EXPECT_EQ(memcmp(&before.frames, &sp->frames, sizeof before.frames), 0);
  EXPECT_EQ(memcmp(&before.alpha, &sp->alpha, sizeof before.alpha), 0);
  EXPECT_EQ(memcmp(&before.xscale, &sp->xscale, sizeof before.xscale), 0);
  EXPECT_EQ(sp->frames.state, 1);
}

TEST_F(SpriteTest, TablesNeverOverflow) {
  int s = sprite_create(Solid(64, 4, 0));
  std::vector<int32_t> many(2 * 64, 5);
  sprite_animate_define(s, many.data(), int32_t(many.size()));
  EXPECT_TRUE(Reported("sprite_animate_define : アニメデータが多すぎです！"));
  EXPECT_EQ(SpriteFromHandle(s)->frames.state, 0);
  sprite_animate_define_sync(s, many.data(), int32_t(many.size()));
  EXPECT_LE(SpriteFromHandle(s)->frames.count, kSpriteFrameEntries);
  std::vector<int32_t> sixty(2 * 62, 5);
  sprite_animate_define(s, sixty.data(), int32_t(sixty.size()));
  ClearReports();
  const int32_t more[] = {1, 5, 2, 5};
  sprite_animate_add(s, more, 4);
  EXPECT_TRUE(Reported("sprite_animate_add : アニメデータが多すぎです！"));
  EXPECT_EQ(SpriteFromHandle(s)->frames.count, 62);
  std::vector<int32_t> alpha(2 * 40, 5);
  sprite_alfa_define(s, alpha.data(), int32_t(alpha.size()));
  EXPECT_LE(SpriteFromHandle(s)->alpha.count, kSpriteAlphaEntries - 1);
  std::vector<double> scales(2 * 40, 1.0);
  sprite_xmodify_define(s, scales.data(), int32_t(scales.size()));
  sprite_ymodify_define(s, scales.data(), int32_t(scales.size()));
  EXPECT_LE(SpriteFromHandle(s)->xscale.count, kSpriteScaleEntries - 1);
  // One value alone is a final entry.
  const int32_t one[] = {3};
  sprite_animate_define(s, one, 1);
  EXPECT_EQ(SpriteFromHandle(s)->frames.count, 1);
  EXPECT_EQ(SpriteFromHandle(s)->frames.table[0][1], -1);
}
