// The system and message-box commands, run from scripts.
#include <vector>

#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/textentry.h"
#include "platform/winmsg.h"
#include "script/command_groups.h"
#include "shell/system_commands.h"
#include "shell_ui_fixture.h"

namespace {

// Function-local static shared by the spawn hook and the tests. It lives for the whole process, so
// SetUp empties it before each test.
std::vector<std::vector<std::string>>& Spawns() {
  static std::vector<std::vector<std::string>> s;
  return s;
}
// Stands in for starting a process: it keeps the argument vector element by element, so a test can
// tell one argument holding spaces from several, and returns true without launching anything.
bool RecordSpawn(const std::vector<std::string>& argv) {
  Spawns().push_back(argv);
  return true;
}

struct SystemCommandsTest : ShellUiTest {
  void SetUp() override {
    ShellUiTest::SetUp();
    VmRegisterAllCommands();
    // The box and text entry records are indexed from 0 and counted exactly below, so leftovers
    // from an earlier test would shift them.
    PlatformBoxClearRecords();
    PlatformTextEntryClear();
    Spawns().clear();
    PlatformSetSpawnHook(RecordSpawn);
  }
  void TearDown() override {
    // The hook is global, so it is taken out here, before the base fixture tears down.
    PlatformSetSpawnHook(nullptr);
    PlatformTextEntryClear();
    RunModeForce(1);
    ShellUiTest::TearDown();
  }
};

}  // namespace

// Answers are queued before the script runs and used up in order, one per box. IDRETRY gives 1,
// while IDNO gives 0, and so does IDYES on an OK/Cancel box.
TEST_F(SystemCommandsTest, BoxesShowTheArgumentsAndAnswerByTheirButtons) {
  PlatformBoxQueueAnswer(IDOK);
  PlatformBoxQueueAnswer(IDNO);
  PlatformBoxQueueAnswer(IDRETRY);
  PlatformBoxQueueAnswer(IDYES);
  ASSERT_EQ(RunSource(R"(
func main
  push "abc"
  push 2.5
  push 1
  syscall msgbox 3
  RECORD
  push "q"
  syscall msgbox_question_yesno 1
  RECORD
  push "r"
  syscall msgbox_retrycancel 1
  RECORD
  push "w"
  syscall msgbox_warning_okcancel 1
  RECORD
  ret
)"),
            5);
  EXPECT_EQ(Log(), (std::vector<std::string>{"0", "0", "1", "0"})) << "Yes is not OK";
  const auto& boxes = PlatformBoxRecords();
  ASSERT_EQ(boxes.size(), 4u);
  // The argument pushed last comes first: pushing "abc", 2.5 and 1 shows 1, then 2.500000, then
  // abc, each followed by a space.
  EXPECT_EQ(boxes[0].text, "1 2.500000 abc ");
  EXPECT_EQ(boxes[0].caption, "Test");
  // Masked to the button bits, so this check says nothing about the icon; the two below compare
  // the whole style.
  EXPECT_EQ(boxes[0].style & MB_TYPEMASK, MB_OK);
  EXPECT_EQ(boxes[1].style, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(boxes[3].style, MB_OKCANCEL | MB_ICONEXCLAMATION);
}

// No answer is queued: with no box recorded, the 1 and the 0 come from the commands themselves.
TEST_F(SystemCommandsTest, ErrorBoxesInReleaseDataShowNothing) {
  RunModeForce(1);
  ASSERT_EQ(RunSource(R"(
func main
  push "e"
  syscall msgbox_error_yesno 1
  RECORD
  push "e"
  syscall msgbox_error 1
  RECORD
  ret
)"),
            5);
  EXPECT_EQ(Log(), (std::vector<std::string>{"1", "0"}));
  EXPECT_TRUE(PlatformBoxRecords().empty());
}

TEST_F(SystemCommandsTest, DateTimeLocaleAndSettingsGetters) {
  // Single-digit hour, minute and second show the zero padding (09:05:07), and the year is cut to
  // two digits (26).
  PlatformLocalTime t{2026, 12, 17, 9, 5, 7};
  PlatformLocalTimeFix(&t);
  UserSettings().nanido = 4;
  ASSERT_EQ(RunSource(R"(
func main
  syscall get_date 0
  RECORD
  syscall get_time 0
  RECORD
  syscall get_system_lcid 0
  RECORD
  syscall get_client_width 0
  RECORD
  syscall get_nanido 0
  RECORD
  syscall is_dev_mode 0
  RECORD
  push "pic.bmp"
  push 5
  syscall set_wallpaper 2
  RECORD
  ret
)"),
            5);
  // Ends the fixed time before the log is compared, as later tests share the clock.
  PlatformLocalTimeFix(nullptr);
  EXPECT_EQ(Log(), (std::vector<std::string>{"26/12/17", "09:05:07", "1041", "640", "4", "0", "4"}));
}

TEST_F(SystemCommandsTest, EnterStringTakesTheQueuedAnswerOrTheDefault) {
  // One answer for three calls: the first call uses it up and the other two fall back to their
  // defaults.
  PlatformTextEntryQueueAnswer(Cp932Lit("山田"));
  ASSERT_EQ(RunSource(R"(
func main
  push "名前"
  syscall enter_string 1
  RECORD
  push "既定"
  push "名前"
  syscall enter_string 2
  RECORD
  push "only prompt"
  syscall enter_string 1
  RECORD
  ret
)"),
            5);
  ASSERT_EQ(Log().size(), 3u);
  // Script strings are CP932 bytes, so the expected text is converted; the recorded prompt further
  // down is compared with a plain literal.
  EXPECT_EQ(Log()[0], Cp932Lit("山田"));
  EXPECT_EQ(Log()[1], Cp932Lit("既定")) << "unattended: the default text";
  EXPECT_EQ(Log()[2], "") << "one argument: an empty field";
  ASSERT_EQ(PlatformTextEntryRecords().size(), 3u);
  EXPECT_EQ(PlatformTextEntryRecords()[0].prompt, "名前");
  EXPECT_FALSE(PlatformImeEnabled()) << "the input method is off again";
}

TEST_F(SystemCommandsTest, OpenUrlTakesOnlyWebAddressesAsOneEncodedArgument) {
  ASSERT_EQ(RunSource(R"(
func main
  push "example.com/a b;rm -rf ~"
  syscall open_url 1
  RECORD
  push "example.com/page?q=1&r=2"
  syscall open_url 1
  RECORD
  push "evil.example`id`/x"
  syscall open_url 1
  RECORD
  ret
)"),
            5);
  // The script gets 0 for the refused address too, so only the number of spawns tells them apart.
  EXPECT_EQ(Log(), (std::vector<std::string>{"0", "0", "0"}));
  ASSERT_EQ(Spawns().size(), 2u) << "a host with a backtick is no address";
  EXPECT_EQ(Spawns()[0], (std::vector<std::string>{"xdg-open", "http://example.com/a%20b;rm%20-rf%20~"}));
  EXPECT_EQ(Spawns()[1], (std::vector<std::string>{"xdg-open", "http://example.com/page?q=1&r=2"}));
  // Odd characters are percent-encoded after the host but refused inside it: a newline in the path
  // becomes %0A, in the host it fails the address. A valid escape such as %41 is kept, while the
  // stray percent in %zz becomes %25. The scheme is lowercased.
  struct Case {
    const char* url;
    const char* handed;  // null: refused
  } cases[] = {
      {"http://a.example", "http://a.example"},
      {"HTTPS://a.example/x", "https://a.example/x"},
      {"http://a.example:8080/p#f", "http://a.example:8080/p#f"},
      {"http://[::1]:80/", "http://[::1]:80/"},
      {"http://a.example/%41%zz", "http://a.example/%41%25zz"},
      {"http://a.example/\"'`$<>|{}^", "http://a.example/%22%27%60%24%3C%3E%7C%7B%7D%5E"},
      {"http://a.example/\x82\xA0\n", "http://a.example/%82%A0%0A"},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"http://", nullptr},
      {"http://a b", nullptr},
      {"ftp://a.example", nullptr},
      {"http://a\n.example", nullptr},
      {"-http://a", nullptr},
      {"http://user@a.example/", nullptr},
      {"http://a.example:x/", nullptr},
      {"http://a.example:/", nullptr},
      {"http://-a.example/", nullptr},
      {"http://a$(id).example/", nullptr},
      {"http://\x82\xA0.example/", nullptr},
  };
  for (const Case& c : cases) {
    // The marker shows that a refused address leaves the output string as it was.
    std::string out = "untouched";
    bool ok = PlatformUrlEncode(c.url, &out);
    EXPECT_EQ(ok, c.handed != nullptr) << c.url;
    EXPECT_EQ(out, c.handed ? c.handed : "untouched") << c.url;
    EXPECT_EQ(PlatformUrlAllowed(c.url), ok) << c.url;
  }
}

TEST_F(SystemCommandsTest, DropAcceptSwitchesDropsAndEmptiesTheNameOnlyWhenOn) {
  DropSetFile("old.zvs");
  ASSERT_EQ(RunSource(R"(
func main
  push 0
  syscall drop_accept 1
  syscall get_dropped_file 0
  RECORD
  push 2
  syscall drop_accept 1
  syscall get_dropped_file 0
  RECORD
  ret
)"),
            5);
  // Switching drops off (0) keeps the stored name; switching them on empties it. The value 2 is
  // stored as given, not reduced to 1.
  EXPECT_EQ(Log(), (std::vector<std::string>{"old.zvs", ""}));
  EXPECT_EQ(DropAcceptEnabled(), 2);
  EXPECT_TRUE(PlatformWindowAcceptsDrops());
}

TEST(SystemRoutines, CentringOverAParentStaysOnTheScreen) {
  int x = 0, y = 0;
  // Left, top, width, height. Centred: x = 100 + (640 - 200) / 2 = 320, y = 100 + (480 - 100) / 2
  // = 290.
  TCenterRect parent{100, 100, 640, 480};
  CenterWindowOver(200, 100, &parent, 1920, 1080, &x, &y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 290);
  // Centring gives -550 and -400, both raised to 0.
  TCenterRect corner{-500, -400, 100, 100};
  CenterWindowOver(200, 100, &corner, 1920, 1080, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // Centring gives 1750 and 950, pulled back to 1920 - 300 = 1620 and 1080 - 300 = 780 so that the
  // window's far edges stay on the screen.
  TCenterRect edge{1800, 1000, 200, 200};
  CenterWindowOver(300, 300, &edge, 1920, 1080, &x, &y);
  EXPECT_EQ(x, 1620);
  EXPECT_EQ(y, 780);
  // Wider than the screen: (1920 - 3000) / 2 = -540 is kept, unlike the clamped results above.
  CenterWindowOnScreen(3000, 100, 1920, 1080, &x, &y);
  EXPECT_EQ(x, -540) << "no limits";
  // Both calls differ only in the third argument, which alone decides the result here.
  EXPECT_EQ(ImeNotifyFilter(1, WM_IME_NOTIFY, 2, 0), 1);
  EXPECT_EQ(ImeNotifyFilter(1, WM_IME_NOTIFY, 5, 0), 0);
}
