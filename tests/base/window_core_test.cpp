/*
 * Exercises the message hook chain, the pump, the boxes, the indexing notice and the window title.
 * Test hooks append their numbers to a shared list, so its contents show who ran and in what
 * order. The hook table is also shared, which is why the fixture resets it around each test and
 * empties the list and the queue beforehand. An end of the program arrives as
 * PlatformExitException, which lets a test check the exit code and go on.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/window.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/window.h"
#include "platform/winmsg.h"
#include "support/test_support.h"

namespace {
std::vector<int> g_calls;
int HookA(TWindow, uint32_t, uint64_t, int64_t) { g_calls.push_back(1); return 0; }
// Claims WM_USER alone: it sets the result and returns nonzero. For other messages it returns 0
// and leaves the result untouched.
int HookB(TWindow, uint32_t msg, uint64_t, int64_t) {
  g_calls.push_back(2);
  if (msg == WM_USER) HookSetResult(42);
  return msg == WM_USER;
}
int HookC(TWindow, uint32_t, uint64_t, int64_t) { g_calls.push_back(3); return 0; }
// Removes B and adds C while the chain is being walked.
int HookRemover(TWindow, uint32_t, uint64_t, int64_t) {
  // On a second message both calls below change nothing: B is already gone and C is a duplicate,
  // which HookAdd refuses.
  g_calls.push_back(9);
  HookRemove(HookB);
  HookAdd(HookC);
  return 0;
}
// Opens a box inside a hook: the box must not disturb the outer result.
int HookNested(TWindow w, uint32_t msg, uint64_t, int64_t) {
  // Needed to end the recursion: the inner WM_USER passes through this same hook again.
  if (msg != WM_USER + 1) return 0;
  // Set before the inner call, so that HookB's 42 would overwrite the 7 if the two messages shared
  // one result.
  HookSetResult(7);
  MainClassWndProc(w, WM_USER, 0, 0);
  NoticeBoxText("inside");
  return 1;
}
// Each N gives a separate function with its own address, which filling the table requires because
// duplicates are refused.
template <int N>
int NumberedHook(TWindow, uint32_t, uint64_t, int64_t) { return N; }
int g_exit_hook_calls = 0;
void ExitHook() { ++g_exit_hook_calls; }

struct WindowCore : ::testing::Test {
  void SetUp() override {
    TestResetPlatform();
    WindowCoreReset();
    g_calls.clear();
    PlatformQueueClear();
  }
  void TearDown() override { WindowCoreReset(); }
};
}  // namespace

TEST_F(WindowCore, HookTableLimits) {
  EXPECT_EQ(HookAdd(HookA), 0);
  // 0 means done and 1 means refused; a refused duplicate leaves the count at 1.
  EXPECT_EQ(HookAdd(HookA), 1);
  EXPECT_EQ(HookCount(), 1);
  EXPECT_EQ(HookRemove(HookB), 1);
  EXPECT_EQ(HookRemove(HookA), 0);
  EXPECT_EQ(HookCount(), 0);
  // 256 distinct hooks fill the table; the 257th is refused.
  std::vector<TMsgHook> many;
  // Expands to 257 push_back calls, one for each N from 0 to 256.
  [&]<int... I>(std::integer_sequence<int, I...>) { (many.push_back(&NumberedHook<I>), ...); }(std::make_integer_sequence<int, 257>());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(HookAdd(many[i]), 0) << i;
  EXPECT_EQ(HookAdd(many[256]), 1);
}

TEST_F(WindowCore, ChainOrderResultsAndSnapshot) {
  HookAdd(HookA);
  HookAdd(HookB);
  HookAdd(HookC);
  HookRemove(HookB);  // the middle one: order of the rest kept
  // Adding B again puts it at the end, hence the order 1, 3, 2 below.
  HookAdd(HookB);
  EXPECT_EQ(MainClassWndProc(1, WM_USER, 0, 0), 42);
  EXPECT_EQ(g_calls, (std::vector<int>{1, 3, 2}));
  g_calls.clear();
  // Claimed by nobody: the default procedure answers (0).
  EXPECT_EQ(MainClassWndProc(1, WM_USER + 5, 0, 0), 0);
  EXPECT_EQ(g_calls, (std::vector<int>{1, 3, 2}));

  WindowCoreReset();
  g_calls.clear();
  HookAdd(HookRemover);
  HookAdd(HookB);
  MainClassWndProc(1, WM_USER + 5, 0, 0);
  // The message is walked with the hooks that were present when it arrived, so C, added on the
  // way, first runs for the next message.
  EXPECT_EQ(g_calls, (std::vector<int>{9, 2})) << "B still sees the message it was removed during";
  g_calls.clear();
  MainClassWndProc(1, WM_USER + 5, 0, 0);
  EXPECT_EQ(g_calls, (std::vector<int>{9, 3}));
}

TEST_F(WindowCore, NestedMessageKeepsOuterResult) {
  HookAdd(HookNested);
  HookAdd(HookB);
  EXPECT_EQ(MainClassWndProc(1, WM_USER + 1, 0, 0), 7);
}

TEST_F(WindowCore, DestroyQuitsAndPumpEnds) {
  HookAdd(HookA);
  // Destroying queues a quit with code 0; the end itself comes when the pump reaches it.
  EXPECT_EQ(MainClassWndProc(1, WM_DESTROY, 0, 0), 1);
  EXPECT_TRUE(g_calls.empty()) << "no hook sees WM_DESTROY";
  try {
    PumpMessages();
    FAIL() << "WM_QUIT must end the program";
  } catch (const PlatformExitException& e) {
    EXPECT_EQ(e.code, 0);
  }
  PlatformPostMessage(WM_USER, 0, 0);
  PlatformPostMessage(0xC001, 0, 0);  // registered message: removed, not dispatched
  // Both messages count as removed, but HookA runs once. The result 2 also shows that the earlier
  // quit had left the queue.
  EXPECT_EQ(PumpMessages(), 2);
  EXPECT_EQ(g_calls, (std::vector<int>{1}));
  PlatformPostMessage(WM_QUIT, 5, 0);
  EXPECT_THROW(PumpMessages(), PlatformExitException);
}

TEST_F(WindowCore, BoxesStylesClipboardAndCancel) {
  PlatformWindowCreate("Title", 64, 48);
  EXPECT_EQ(WarningBox("w %d %s", 3, "x"), IDOK);
  // A queued answer serves one box, so it must be queued right before the box it is meant for.
  PlatformBoxQueueAnswer(IDNO);
  EXPECT_EQ(YesNoBox("q"), 0);
  PlatformBoxQueueAnswer(IDYES);
  EXPECT_EQ(YesNoBox("q"), 1);
  EXPECT_EQ(NoticeBoxText("100% sure"), IDOK);  // a final text is never a format
  PlatformBoxQueueAnswer(IDRETRY);
  EXPECT_EQ(ErrorBoxRetryCancel("e"), IDRETRY);
  SetExitHook(ExitHook);
  g_exit_hook_calls = 0;
  try {
    // Cancel does not return to the caller: the exit hook runs once and the program ends with -1.
    ErrorBoxRetryCancel("fatal");  // headless default for Retry/Cancel is Cancel
    FAIL();
  } catch (const PlatformExitException& e) {
    EXPECT_EQ(e.code, -1);
  }
  EXPECT_EQ(g_exit_hook_calls, 1);
  const auto& r = PlatformBoxRecords();
  // Records follow the order of the calls: warning, two questions, notice, then the two error
  // boxes.
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].text, "w 3 x");
  EXPECT_EQ(r[0].caption, "Title");
  EXPECT_EQ(r[0].style, MB_TOPMOST | MB_ICONEXCLAMATION | MB_OK);
  EXPECT_EQ(r[1].style, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(r[3].text, "100% sure");
  EXPECT_EQ(r[4].style, MB_TOPMOST | MB_ICONHAND | MB_RETRYCANCEL);
  std::string clip;
  PlatformClipboardGet(&clip);
  EXPECT_EQ(clip, "fatal");  // error boxes copy their text; notices do not
  PlatformWindowDestroy();
}

TEST_F(WindowCore, NameCacheNotice) {
  // Close answers 1 when nothing is open and 0 when it closed a notice.
  EXPECT_EQ(NameCacheDlgClose(), 1);
  EXPECT_EQ(NameCacheDlgShow(0, "OTHER"), -1);
  EXPECT_EQ(NameCacheDlgShow(0, "NAMECACHE"), 0);
  EXPECT_EQ(NameCacheDlgShow(0, "NAMECACHE"), 0);  // an open one is closed first
  EXPECT_TRUE(NameCacheDlgIsOpen());
  EXPECT_EQ(NameCacheDlgClose(), 0);
  EXPECT_EQ(NameCacheDlgClose(), 1);
}

TEST_F(WindowCore, AnIndexingThatLastsShowsTheNoticeWindow) {
  // With the virtual clock, time moves by Advance alone, so the limit can be hit exactly: nothing
  // at 299, shown at 300.
  PlatformClockUseVirtual(true);
  ASSERT_EQ(NameCacheDlgShow(0, "NAMECACHE"), 0);
  PumpMessages();
  EXPECT_FALSE(PlatformNoticeIsShown()) << "a quick scan shows nothing";
  PlatformClockAdvance(299);
  PumpMessages();
  EXPECT_FALSE(PlatformNoticeIsShown());
  PlatformClockAdvance(1);
  PumpMessages();  // the scan pumps as it goes
  EXPECT_TRUE(PlatformNoticeIsShown());
  EXPECT_EQ(PlatformNoticeText(), Cp932Lit("フォルダ情報の読み込み中…"));
  EXPECT_EQ(NameCacheDlgClose(), 0);
  EXPECT_FALSE(PlatformNoticeIsShown()) << "closed with the indexing";
  // Goes well past the limit again to prove that closing also cancelled the pending display.
  PlatformClockAdvance(1000);
  PumpMessages();
  EXPECT_FALSE(PlatformNoticeIsShown());
}

TEST_F(WindowCore, TheTitleIsCutBetweenCharacters) {
  // kept is the expected length in bytes, at most 259. In the first row 258 letters and a two-byte
  // character make 260, so the whole character is dropped.
  struct Case {
    std::string title;
    size_t kept;
  } cases[] = {
      {std::string(258, 'a') + "\x82\xa0", 258},        // the 259th byte would be a lone lead byte
      {std::string(257, 'a') + "\x82\xa0\x82\xa0", 259},  // a whole character ends at byte 259
      {std::string(300, 'a'), 259},
      {"short", 5},
  };
  for (const Case& c : cases) {
    PlatformWindowCreate(c.title.c_str(), 64, 48);
    EXPECT_EQ(std::string(MainWndTitle()), c.title.substr(0, c.kept)) << c.title.size();
    // The box has to open while the window exists, since its caption is taken from the title.
    EXPECT_EQ(WarningBox("x"), IDOK);
    // The title is compared as CP932 bytes but box records hold UTF-8, hence the conversion.
    EXPECT_EQ(PlatformBoxRecords().back().caption, Cp932ToUtf8(c.title.substr(0, c.kept))) << "every box caption";
    PlatformWindowDestroy();
  }
}
