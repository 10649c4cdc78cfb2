#include <gtest/gtest.h>

#include <cstring>

#include "base/clipboard.h"
#include "base/memory.h"
#include "base/probes.h"
#include "platform/clipboard.h"
#include "platform/probes.h"
#include "platform/cp932.h"
#include "platform/msgbox.h"
#include "platform/winmsg.h"
#include "support/test_support.h"

TEST(Memory, SlackAndFailureBox) {
  TestResetPlatform();
  void* p = MemAlloc(0);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0, 32);  // the slack is usable (ASan checks it)
  p = MemRealloc(p, 100);
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, 132);

  MemSetFailAbove(1000);
  EXPECT_EQ(MemAlloc(5000), nullptr);
  void* q = MemRealloc(p, 5000);
  EXPECT_EQ(q, nullptr);
  static_cast<char*>(p)[131] = 2;  // the old block is untouched and still ours
  MemSetFailAbove(0);
  MemFree(p);

  const auto& boxes = PlatformBoxRecords();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "メモリ容量が不足しています。処理を中断します。");
  EXPECT_EQ(boxes[0].caption, "malloc");
  EXPECT_EQ(boxes[1].caption, "realloc");
  EXPECT_EQ(boxes[0].style & MB_ICONMASK, MB_ICONHAND);
}

TEST(Clipboard, AppendOnceThenReplace) {
  TestResetPlatform();
  std::string got;
  ASSERT_EQ(ClipboardSetText("copied "), 0);
  EXPECT_TRUE(ClipboardAppendArmed());
  ASSERT_EQ(ClipboardAddText("first"), 0);
  PlatformClipboardGet(&got);
  EXPECT_EQ(got, "copied first");
  EXPECT_FALSE(ClipboardAppendArmed());
  ASSERT_EQ(ClipboardAddText("second"), 0);
  PlatformClipboardGet(&got);
  EXPECT_EQ(got, "second");

  // Together 4,096 bytes or more: the new text alone.
  ClipboardSetText(std::string(4000, 'a').c_str());
  ClipboardAddText(std::string(96, 'b').c_str());
  PlatformClipboardGet(&got);
  EXPECT_EQ(got, std::string(96, 'b'));
  ClipboardSetText(std::string(4000, 'a').c_str());
  ClipboardAddText(std::string(95, 'b').c_str());
  PlatformClipboardGet(&got);
  EXPECT_EQ(got.size(), 4095u);

  // CP932 text reaches the clipboard as UTF-8.
  ClipboardSetText(Cp932Lit("表示"));
  PlatformClipboardGet(&got);
  EXPECT_EQ(got, "表示");

  // A failed set reports -1 and does not arm append mode; a failed add disarms it.
  PlatformClipboardSetFailing(true);
  EXPECT_EQ(ClipboardSetText("x"), -1);
  EXPECT_FALSE(ClipboardAppendArmed());
  PlatformClipboardSetFailing(false);
  ClipboardSetText("y");
  PlatformClipboardSetFailing(true);
  EXPECT_EQ(ClipboardAddText("z"), -1);
  EXPECT_FALSE(ClipboardAppendArmed());
  PlatformClipboardSetFailing(false);
}

TEST(Probes, AspectClasses) {
  struct Case {
    int w, h, cls;
  } cases[] = {{1280, 1024, 0}, {1440, 900, 1}, {1920, 1080, 2}, {1600, 1200, 0}, {135, 100, 0},
               {175, 100, 2},   {174, 100, 1},  {800, 0, 0},     {0, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(AspectClassOf(c.w, c.h), c.cls) << c.w << "x" << c.h;
  EXPECT_EQ(MonitorAspectClass(), 2);  // headless desktop 1920 x 1080
  EXPECT_EQ(MonitorWidth(), 1920);
  EXPECT_EQ(MonitorHeight(), 1080);
  EXPECT_GE(ProcessorCount(), 1);
  EXPECT_EQ(HasMmx(), PlatformHasMmx() ? 1 : 0);  // the processor's answer
  EXPECT_EQ(IsNt6OrLater(), 1);
  EXPECT_GT(FreePhysMemory(), int64_t(0x7FFFFFFF) / 2);  // 64-bit, never the 32-bit clamp
}
