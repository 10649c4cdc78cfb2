/*
 * Brings the process-wide platform, settings and graphics state to a known start before a test and
 * takes it down afterwards. Settings text goes through the environment loader, and the registry
 * helpers then use the keys it yields, so they need settings loaded first. Graphics reports
 * collect in one shared list that the tests search.
 */
#include "media_fixture.h"

#include <cstdio>

#include "base/env.h"
#include "base/registry.h"
#include "base/window.h"
#include "graphics/capture.h"
#include "graphics/graphics_state.h"
#include "graphics/grp_error.h"
#include "graphics/media_hooks.h"
#include "graphics/present.h"
#include "graphics/sprite.h"
#include "platform/cp932.h"
#include "platform/window.h"
#include "support/test_support.h"

namespace {
std::vector<std::string> g_reports;
// Converts from CP932 so that tests can compare reports with their UTF-8 literals.
void Record(const char* text) { g_reports.push_back(Cp932ToUtf8(text)); }
// Not reset between tests: the first SetUp uses T1, the second T2.
int g_key_counter = 0;
}  // namespace

void MediaTest::SetUp() {
  TestResetPlatform();
  EnvReset();
  WindowCoreReset();
  GraphicsStateReset();
  SpriteStateReset();
  PresentReset();
  GraphicsMediaHooksReset();
  CaptureStateReset();
  ASSERT_TRUE(PlatformWindowCreate("media", 640, 480));
  PlatformQueueClear();
  MainWndSet(1);
  // A registry key of each test's own, so that no value leaks from one test to the next.
  Settings("REG_GLOBAL ZOLVAK_MEDIA_TEST\nREG_LOCAL T" + std::to_string(++g_key_counter) + "\n");
  g_reports.clear();
  GrpSetReportSink(Record);
  dir_ = TestMakeTempDir("media");
}

void MediaTest::TearDown() {
  GrpSetReportSink(nullptr);
  // Drops a run mode source that a test may have installed.
  GrpSetRunModeSource(nullptr);
  GraphicsMediaHooksReset();
  SpriteStateReset();
  PresentReset();
  GraphicsStateReset();
  PlatformWindowDestroy();
  PlatformQueueClear();
  WindowCoreReset();
  EnvReset();
}

void MediaTest::Settings(const std::string& text) {
  // Opened for reading only, so the cast never leads to a write; text must outlive the stream.
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  ASSERT_NE(f, nullptr);
  EnvLoadStream(f);
  fclose(f);
}

const std::vector<std::string>& MediaTest::Reports() { return g_reports; }
bool MediaTest::Reported(const std::string& part) {
  for (const std::string& r : g_reports)
    if (r.find(part) != std::string::npos) return true;
  return false;
}
void MediaTest::ClearReports() { g_reports.clear(); }

std::string MediaTest::RegValue(const char* name) {
  char buf[kRegMaxValue + 1];
  // A failed read and a stored empty value both give an empty string.
  if (RegReadAppStr(EnvRegGlobal(), EnvRegLocal(), name, "", buf, sizeof(buf)) != 0) return "";
  return buf;
}

void MediaTest::SetRegValue(const char* name, const char* text) {
  RegWriteAppStr(EnvRegGlobal(), EnvRegLocal(), name, text);
}
