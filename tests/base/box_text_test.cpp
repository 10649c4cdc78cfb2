// Box texts are cut to what a box holds without splitting a two-byte character, whether the
// text comes formatted or final.
#include <gtest/gtest.h>

#include "base/window.h"
#include "platform/cp932.h"
#include "platform/msgbox.h"
#include "support/test_support.h"

TEST(BoxText, LongTextsAreCutOnACharacterBoundary) {
  TestResetPlatform();
  WindowCoreReset();
  std::string a = Cp932Lit("あ");
  std::string text = "x";
  for (int k = 0; k < 700; k++) text += a;  // 1 + 1,400 bytes; byte 1,023 would split one
  std::string expected = "x";
  for (int k = 0; k < 511; k++) expected += a;
  NoticeBoxText(text.c_str());
  ErrorBox("%s", text.c_str());
  ASSERT_EQ(PlatformBoxRecords().size(), 2u);
  EXPECT_EQ(PlatformBoxRecords()[0].text, Cp932ToUtf8(expected));
  EXPECT_EQ(PlatformBoxRecords()[1].text, Cp932ToUtf8(expected));
  PlatformBoxClearRecords();
}
