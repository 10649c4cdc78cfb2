// Wrapping the menu bar's top-level items onto rows: each item keeps its place in reading
// order, a row breaks only where the next item would pass the right edge, and an item wider
// than the window still gets a row of its own.
#include <gtest/gtest.h>

#include <vector>

#include "platform/menubar.h"
#include "platform/platform.h"

TEST(MenuBarWrap, ItemsBreakOntoANewRowOnlyWhereTheyWouldPassTheEdge) {
  struct Case {
    const char* what;
    std::vector<int> advances;
    int left, width;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {"no items", {}, 8, 640, {}},
      {"all fit on one line", {100, 100, 100}, 8, 640, {0, 0, 0}},
      {"the last one ends exactly at the edge", {100, 100, 432}, 8, 640, {0, 0, 0}},
      {"one pixel more breaks", {100, 100, 433}, 8, 640, {0, 0, 1}},
      {"three rows, each starting at the left", {300, 300, 300, 300, 300}, 8, 640, {0, 0, 1, 1, 2}},
      {"an item wider than the window keeps its own row", {50, 700, 50}, 8, 640, {0, 1, 2}},
      {"a too-wide first item does not leave an empty row", {700, 50}, 8, 640, {0, 1}},
      {"a zero-width window gives each item a row", {10, 10}, 8, 0, {0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlatformMenuBarWrap(c.advances, c.left, c.width), c.rows) << c.what;
}

TEST(MenuBarWrap, HeadlessKeepsOneLineAtEveryWidth) {
  ASSERT_TRUE(PlatformInit(PlatformBackend::Headless));
  for (int width : {0, 320, 640, 1920}) EXPECT_EQ(PlatformMenuBarStripHeight(width), PlatformMenuBarHeight());
}
