/*
 * Drives whole program runs from a test by keeping the test's two callbacks in file-level state,
 * where plain functions can reach them. Start stores them, installs RunAndAsk as the run function
 * and enters WinMain. Each run then goes through VmRun, during which the script may call Probe.
 * SetUp and TearDown reset the same state around each test.
 */
#include "integration/integration_fixture.h"

#include "../../fuzz/harness_reset.h"

#include "base/archive.h"
#include "base/env.h"
#include "base/hash.h"
#include "base/window.h"
#include "demosounds.h"
#include "graphics/graphics_state.h"
#include "graphics/movie.h"
#include "graphics/page.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/regstore.h"
#include "platform/window.h"
#include "script/dispatch.h"
#include "script/error.h"
#include "script/interp.h"
#include "script/object.h"
#include "script/save.h"
#include "script/variables.h"
#include "script/vm_clock.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"
#include "shell/input_keyboard.h"
#include "shell/input_mouse.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "sound/dsound.h"
#include "sound/sound.h"
#include "sound/stream.h"
#include "support/test_support.h"
#include "text/text_commands.h"
#include "text/text_hooks.h"
#include "zvoasm.h"

namespace {

std::function<void(int)> g_on_probe;
std::function<int(int, int)> g_after_run;
int g_run_index = 0;
int32_t g_probe_answer = 0;

// The answer is zeroed before the callback and pushed after it, so a value set in one probe
// doesn't carry over to the next, and one set outside a callback is lost.
int Probe(int argc, int) {
  int step = VmArgInt(argc, 0);
  g_probe_answer = 0;
  if (g_on_probe) g_on_probe(step);
  VmPushInt(g_probe_answer);
  return 0;
}

// Registers the probe command before the first run. The callback gets the index before the
// increment, so runs count from 0; without a callback the result is 0.
int RunAndAsk() {
  if (g_run_index == 0) VmCommandRegisterExtra(kProbeKey, VmCommandKind::Call, Probe);
  int r = VmRun();
  return g_after_run ? g_after_run(g_run_index++, r) : 0;
}

void ResetAll() { HarnessResetAreas(); }

}  // namespace

void IntegrationTest::SetUp() {
  TestResetPlatform();
  ResetAll();
  RegStoreSetRoot(TestMakeTempDir("reg"));
  old_cwd_ = FsCurrentDir();
  game_ = TestMakeTempDir("game");
  ASSERT_TRUE(FsSetCurrentDir(game_));
  g_on_probe = nullptr;
  g_after_run = nullptr;
  g_run_index = 0;
}

// Drops the callbacks first, since they may hold references to locals of the finished test body.
void IntegrationTest::TearDown() {
  g_on_probe = nullptr;
  g_after_run = nullptr;
  FsSetCurrentDir(old_cwd_);
  ResetAll();
  RunModeForce(1);
}

// env_lines goes in just before [EOF], so it must end with its own newline.
void IntegrationTest::WriteGame(const std::string& start_source, const std::string& env_lines) {
  ZvoAsmOutput out;
  ASSERT_TRUE(ZvoAssemble(start_source, &out)) << out.error;
  ASSERT_TRUE(TestWriteFile(game_ + "/zolvak.env", "TITLEBAR Integration\n" + env_lines + "[EOF]\n"));
  ASSERT_TRUE(TestWriteFile(game_ + "/scenario/start.zvo", std::string(out.image.begin(), out.image.end())));
}

// The length is a sample count: 3000 ms gives 22050 * 3000 / 1000 = 66150 samples.
void IntegrationTest::WriteWav(const std::string& name, uint32_t ms) {
  namespace ds = demosounds;
  ASSERT_TRUE(TestWriteFile(FsJoin(game_, name),
                            ds::WavPcm(ds::Tone(440, 8000, 22050, 1, 22050 * ms / 1000), 22050, 1)));
}

int IntegrationTest::Start(std::function<void(int)> on_probe, std::function<int(int, int)> after_run) {
  g_on_probe = std::move(on_probe);
  g_after_run = std::move(after_run);
  g_run_index = 0;
  TStartupArgs args;
  StartupSetRunFunction(RunAndAsk);
  return WinMain(args);
}

void IntegrationTest::SetProbeAnswer(int32_t value) { g_probe_answer = value; }

const TValue* IntegrationTest::Var(const char* name) { return VarFindGlobal(Crc32String(name)); }

// A missing variable fails the test without stopping it, and -12345 stands in for the value.
int32_t IntegrationTest::VarInt(const char* name) {
  const TValue* v = Var(name);
  EXPECT_NE(v, nullptr) << name;
  return v ? v->i : -12345;
}

// Arguments are pushed last to first, so id ends on top: (3, 300, 300) pushes 0, 0, 0, 40, 40,
// 300, 300, 3.
std::string ScriptClickArea(int id, int x, int y) {
  std::string lines;
  for (int v : {0, 0, 0, 40, 40, y, x, id}) lines += "    push " + std::to_string(v) + "\n";
  return lines + "    syscallv click_area_add 8\n";
}
