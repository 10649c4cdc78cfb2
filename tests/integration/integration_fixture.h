// Shared fixture of the end-to-end tests: a game folder with a settings file, an assembled
// start object and generated sound files, started through WinMain on the headless backend with
// every area's real hooks wired by start-up. A test command ("probe", raw key kProbeKey) lets a
// script hand a step number to the test, which then looks at the areas' state in mid-run (and may
// answer a number); the run function looks again when a run ends and decides whether the run
// loop goes on.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "script/value.h"

constexpr uint32_t kProbeKey = 0x7E570001u;

// Script lines: a new 640 x 480 colour page (@page) becomes the console.
constexpr const char* kScriptConsole = R"(
    push 1
    push 480
    push 640
    syscall page_create 3
    set @page:int
    push 480
    push 640
    push 0
    push 0
    load @page:int
    syscallv console_set 5
)";
// Script lines: a 40 x 40 click area of the current thread at (x, y) without callbacks.
std::string ScriptClickArea(int id, int x, int y);

class IntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes zolvak.env (with extra lines) and scenario/start.zvo from the source.
  void WriteGame(const std::string& start_source, const std::string& env_lines = "");
  // A 16-bit mono tone of ms milliseconds as a WAV file of the game folder.
  void WriteWav(const std::string& name, uint32_t ms);
  // Runs the program. on_probe gets the script's step numbers; after_run gets each run's
  // result and answers what the run function hands the run loop (0 ends the program).
  int Start(std::function<void(int step)> on_probe, std::function<int(int run, int result)> after_run);
  // The value the next probe command answers to the script (0 unless set).
  static void SetProbeAnswer(int32_t value);
  // An eternal or global variable by its name as written ("#phase", "@x"); null when absent.
  static const TValue* Var(const char* name);
  static int32_t VarInt(const char* name);
  std::string game_;

 private:
  std::string old_cwd_;
};
