// Shared fixture of the movie and capture tests: a headless 640 x 480 window with the main
// window core, settings with a registry key of their own, clean graphics, presentation and
// sprite state, a record of the graphics reports, and a temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/page.h"

class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Extra settings lines ("KEY value").
  static void Settings(const std::string& text);
  // Reports seen since SetUp (UTF-8).
  static const std::vector<std::string>& Reports();
  static bool Reported(const std::string& utf8_part);
  static void ClearReports();
  // Registry values under the game's key (empty when absent).
  static std::string RegValue(const char* name);
  static void SetRegValue(const char* name, const char* text);
  std::string dir_;
};
