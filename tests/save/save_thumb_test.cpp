// Thumbnails over graphics pages (the shell's wiring) and the system screens.
#include <sys/resource.h>

#include <fstream>

#include "graphics/page.h"
#include "save/save_fixture.h"
#include "shell/save_wiring.h"

namespace {

// Runs the thumbnail and system screen commands through Cmd and judges them by the text they
// return, the bytes in the target pages and the contents of the slot files. A known pattern page
// is captured or reduced, and ExpectReducedAt then checks what arrived on the target. Tests that
// need a slot switch saving and save points on, then run save_point before save_slot. The screen
// test instead replaces three of the save hooks that SetUp installs and records what they are
// called with.
class SaveThumbs : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    SaveHooksInstall();
    ASSERT_TRUE(ReadyToSave(false));
  }
  void TearDown() override {
    // The pages go first, while the base fixture still stands: the reverse of the order in SetUp.
    PageFreeAll();
    SaveTest::TearDown();
  }
  // A 10 x 10 page with B = 10x, G = 10y, R = x + y.
  static int32_t PatternPage() {
    int32_t id = page_create(10, 10);
    TPage* p = PageFromHandle(id);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        uint8_t* px = PageRow(p, y) + x * 3;
        // Three bytes a pixel, blue first. The largest values are 90, 90 and 18, so the casts lose
        // nothing.
        px[0] = static_cast<uint8_t>(10 * x);
        px[1] = static_cast<uint8_t>(10 * y);
        px[2] = static_cast<uint8_t>(x + y);
      }
    return id;
  }
  static const uint8_t* Pixel(int32_t page, int x, int y) { return PageRow(PageFromHandle(page), y) + x * 3; }
  // The 5 x 5 reduction of the pattern: each output pixel the mean of a 2 x 2 cell.
  static void ExpectReducedAt(int32_t page, int ox, int oy) {
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) {
        const uint8_t* p = Pixel(page, ox + x, oy + y);
        // Output column 1 averages source columns 2 and 3: (20 + 30) / 2 = 25, which is 20 * 1 +
        // 5. Red adds 0, 1, 1 and 2 to 2x + 2y within a cell, a mean of 1.
        EXPECT_EQ(p[0], 20 * x + 5) << x << "," << y;
        EXPECT_EQ(p[1], 20 * y + 5) << x << "," << y;
        EXPECT_EQ(p[2], 2 * x + 2 * y + 1) << x << "," << y;
      }
  }
};

TEST_F(SaveThumbs, CaptureDrawAndTheSlotsThumbnail) {
  int32_t src = PatternPage();
  EXPECT_EQ(Cmd("thumbnail_capture", {5, 5, src}), "0");
  ASSERT_EQ(SaveThumbnailCurrent().w, 5);
  int32_t dst = page_create(8, 8);
  EXPECT_EQ(Cmd("thumbnail_draw", {dst, 1, 1}), "0");
  ExpectReducedAt(dst, 1, 1);
  EXPECT_EQ(Cmd("thumbnail_draw", {dst, 100, 100}), "-1") << "nothing visible";
  EXPECT_EQ(Cmd("thumbnail_draw", {12345, 0, 0}), "-1") << "no such page";
  // The thumbnail goes with the save and is drawn from the file.
  SaveSetAllowed(true);
  SavePointsSetEnabled(true);
  Cmd("save_point");
  Cmd("save_slot", {4});
  EXPECT_EQ(SaveRd32(Bytes(SlotPath(4)), kSaveOffThumbW), 5u);
  int32_t dst2 = page_create(5, 5);
  EXPECT_EQ(Cmd("save_thumbnail_draw", {4, dst2, 0, 0}), "0");
  ExpectReducedAt(dst2, 0, 0);
  EXPECT_EQ(Cmd("save_thumbnail_draw", {77, dst2, 0, 0}), "-1") << "missing file";
  // Size 0 means no thumbnail (nothing to divide by); a save then has none either.
  EXPECT_EQ(Cmd("thumbnail_capture", {0, 5, src}), "0");
  // The empty capture answers "0" like a good one, but it replaces the 5 x 5 thumbnail held
  // before.
  EXPECT_EQ(SaveThumbnailCurrent().w, 0);
  EXPECT_EQ(Cmd("thumbnail_capture", {5, 0, src}), "0");
  EXPECT_EQ(Cmd("thumbnail_draw", {dst, 0, 0}), "-1");
  Cmd("save_slot", {6});
  EXPECT_EQ(SaveRd32(Bytes(SlotPath(6)), kSaveOffThumbW), 0u);
  // 75 is 5 * 5 * 3: the file holds the thumbnail's rows without padding. Rows rounded up to 16
  // bytes would make the difference 80.
  EXPECT_EQ(Bytes(SlotPath(6)).size(), Bytes(SlotPath(4)).size() - 75);
  EXPECT_EQ(Cmd("save_thumbnail_draw", {6, dst2, 0, 0}), "-1");
  // The default page is the front page; an 8-bit page is refused.
  EXPECT_EQ(Cmd("thumbnail_capture", {4, 4}), "0");
  TPage* grey = PageCreate8(10, 10);
  // The refused capture still returns "0", so the refusal shows only in the error count, which has
  // to start from zero.
  VmErrorClear();
  EXPECT_EQ(Cmd("thumbnail_capture", {4, 4, PageHandle(grey)}), "0");
  EXPECT_EQ(VmErrorCount(), 1);
}

TEST_F(SaveThumbs, MakeThumbnailReducesOntoTheTargetAndMakesItsAlphaOpaque) {
  int32_t src = PatternPage();
  int32_t dst = page_create_withalfa(8, 8);
  TPage* alpha = PageFromHandle(dst)->alpha;
  ASSERT_NE(alpha, nullptr);
  // In an alpha page 0 is opaque, so 255 everywhere makes the cleared rectangle stand out.
  std::memset(alpha->pixels, 255, size_t(alpha->stride) * 8);
  EXPECT_EQ(Cmd("make_thumbnail", {src, 0, 0, 10, 10, dst, 2, 2, 5, 5}), "0");
  ExpectReducedAt(dst, 2, 2);
  // The target rectangle covers 2 to 6 on both axes. These two are its opposite corners; the next
  // two lie one pixel outside them.
  EXPECT_EQ(PageRow(alpha, 2)[2], 0);
  EXPECT_EQ(PageRow(alpha, 6)[6], 0);
  EXPECT_EQ(PageRow(alpha, 1)[1], 255);
  EXPECT_EQ(PageRow(alpha, 7)[7], 255) << "outside the copied rectangle";
  // An empty output draws nothing and divides by nothing; a source rectangle beyond the page
  // reads the page's edge.
  const TPage* target = PageFromHandle(dst);
  std::vector<uint8_t> before(target->pixels, target->pixels + 8 * target->stride);
  EXPECT_EQ(Cmd("make_thumbnail", {src, 0, 0, 10, 10, dst, 0, 0, 0, 5}), "0");
  EXPECT_TRUE(std::equal(before.begin(), before.end(), target->pixels));
  EXPECT_EQ(Cmd("make_thumbnail", {src, 50, -50, 10, 10, dst, 0, 0, 2, 2}), "0");
  // Columns 50 to 59 are held at column 9 and rows -50 to -41 at row 0, so blue is 10 * 9 = 90 and
  // green is 0.
  EXPECT_EQ(Pixel(dst, 0, 0)[0], 90);
  EXPECT_EQ(Pixel(dst, 0, 0)[1], 0);
  VmErrorClear();
  Cmd("make_thumbnail", {src, 0, 0, 10, 10, 999, 0, 0, 2, 2});
  EXPECT_NE(std::string(VmLastErrorText()).find("make_thumbnail"), std::string::npos);
  TPage* grey = PageCreate8(4, 4);
  Cmd("make_thumbnail", {src, 0, 0, 10, 10, PageHandle(grey), 0, 0, 2, 2});
  EXPECT_NE(std::string(VmLastErrorText()).find("24Bit"), std::string::npos);
}

TEST_F(SaveThumbs, DrawingAThumbnailKeepsTheTargetsAlpha) {
  int32_t src = PatternPage();
  EXPECT_EQ(Cmd("thumbnail_capture", {5, 5, src}), "0");
  SaveSetAllowed(true);
  SavePointsSetEnabled(true);
  Cmd("save_point");
  Cmd("save_slot", {3});
  for (const char* how : {"thumbnail_draw", "save_thumbnail_draw"}) {
    SCOPED_TRACE(how);
    int32_t dst = page_create_withalfa(8, 8);
    TPage* alpha = PageFromHandle(dst)->alpha;
    ASSERT_NE(alpha, nullptr);
    // 200 is neither opaque nor the 255 of the test above, so a write of either value would show.
    std::memset(alpha->pixels, 200, size_t(alpha->stride) * 8);
    if (std::string(how) == "thumbnail_draw") EXPECT_EQ(Cmd(how, {dst, 1, 1}), "0");
    else EXPECT_EQ(Cmd(how, {3, dst, 1, 1}), "0");
    ExpectReducedAt(dst, 1, 1);
    EXPECT_EQ(PageRow(alpha, 2)[2], 200) << "only make_thumbnail makes the copied rectangle opaque";
  }
}

TEST_F(SaveThumbs, ASlotsThumbnailLargerThanItsFileIsRefusedBeforeRoomIsMadeForIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer maps more memory than the limit below allows";
#else
  SaveSetAllowed(true);
  SavePointsSetEnabled(true);
  Cmd("save_point");
  Cmd("save_slot", {8});
  // The header claims a 9000 x 9000 thumbnail (243 MB) that the file does not hold.
  std::string file = Bytes(SlotPath(8));
  // Only the two size fields change; the file keeps its old length, so the claim can be disproved
  // from the length alone.
  SaveWr32(&file, kSaveOffThumbW, 9000);
  SaveWr32(&file, kSaveOffThumbH, 9000);
  ASSERT_TRUE(TestWriteFile(SlotPath(8), file));
  int32_t dst = page_create(5, 5);
  // The virtual memory the process maps now (kB).
  long vm_kb = -1;
  std::ifstream status("/proc/self/status");
  // Reads the file word by word; the number after the key ends the loop. If the key never turns
  // up, vm_kb stays -1 and the assertion below stops the test.
  for (std::string key; status >> key && vm_kb < 0;) {
    if (key == "VmSize:") status >> vm_kb;
  }
  ASSERT_GT(vm_kb, 0);
  int r = TestRunInChild([&] {
    // Room for 64 MB more: the claimed thumbnail does not fit.
    rlim_t limit = rlim_t(vm_kb) * 1024 + (rlim_t{64} << 20);
    struct rlimit rl = {limit, limit};
    // The limit is set inside the child so that it does not bind the tests that follow. Result 2
    // means the limit could not be set, 1 that the command gave a wrong answer.
    if (::setrlimit(RLIMIT_AS, &rl) != 0) return 2;
    return Cmd("save_thumbnail_draw", {8, dst, 0, 0}) == "-1" ? 0 : 1;
  });
  EXPECT_EQ(r, 0) << "the thumbnail's room was made before the file was checked";
#endif
}

// The hook lambdas below capture nothing, so what they record has to live outside the test body.
int g_clears = 0;
void* g_freed = nullptr;
int32_t g_event = 0;

TEST_F(SaveThumbs, SystemScreensSetTheClickAreasAsideAndGiveThemBack) {
  g_clears = 0;
  g_freed = nullptr;
  g_event = 7;
  SaveHooks().sys_event_current = [] { return g_event; };
  SaveHooks().sys_event_clear = [] { g_clears++; };
  SaveHooks().click_areas_free = [](void* list) { g_freed = list; };
  // Only the addresses of these two matter: the freeing hook records the pointer and releases
  // nothing, so locals will do as lists.
  int game_list = 0, screen_list = 0;
  TThread* t0 = ThreadFindById(0);
  t0->click_areas = &game_list;
  Cmd("system_screen_enter");
  EXPECT_EQ(SaveOpenScreenDefault(), 7);
  EXPECT_EQ(g_clears, 1);
  EXPECT_EQ(t0->click_areas, nullptr) << "the screen starts without click areas";
  t0->click_areas = &screen_list;
  // Leaving frees the screen's own list, puts the game's list back and clears the event a second
  // time.
  Cmd("system_screen_leave");
  EXPECT_EQ(SaveOpenScreenDefault(), 0);
  EXPECT_EQ(g_clears, 2);
  EXPECT_EQ(g_freed, &screen_list);
  EXPECT_EQ(t0->click_areas, &game_list);
  // No event being handled: the screen's id is 9999. A load frees the list set aside.
  g_event = 0;
  Cmd("system_screen_enter");
  EXPECT_EQ(SaveOpenScreenDefault(), 9999);
  SaveSetAllowed(true);
  SavePointsSetEnabled(true);
  Cmd("save_point");
  Cmd("save_slot", {1});
  g_freed = nullptr;
  EXPECT_EQ(Cmd("load_slot", {1}), "0");
  EXPECT_EQ(g_freed, &game_list);
  EXPECT_EQ(SaveOpenScreenDefault(), 0);
  // The thread outlives this test, so it must not keep a pointer to one of the locals.
  t0->click_areas = nullptr;
}

}  // namespace
