// Every area that is built attaches a function to each of its commands, and only those.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/msgbox.h"
#include "script/command_groups.h"
#include "script/dispatch.h"
#include "script_core/vm_fixture.h"

namespace {
const std::set<std::string> kBuiltGroups = {
    "core",  "usersetting", "hook",   "file",  "clock",  "object",       "dispatch",      "thread",
    "page",  "picture",     "picformat", "pixel", "scaler", "sprite", "present", "mahjong-wall",
    "mahjong-score", "mahjong-call", "mahjong-ai", "mahjong-seed", "sysfile", "movie", "capture",
    "stretch", "keyboard", "mouse", "save", "sound", "font", "text", "console", "message", "history", "system", "settingdlg",
    "savedlg"};
}  // namespace

TEST(CommandRegistration, BuiltAreasCoverTheirGroupsAndNothingIsRefused) {
  VmCommandsReset();
  EXPECT_EQ(VmCommandRefusedCount(), 0);
  size_t n = 0;
  const VmCommandInfo* table = VmCommandTable(&n);
  for (size_t i = 0; i < n; ++i) {
    bool built = kBuiltGroups.count(table[i].group) != 0;
    if (built) EXPECT_NE(table[i].fn, nullptr) << table[i].name << " of " << table[i].group;
    else EXPECT_EQ(table[i].fn, nullptr) << table[i].name << " of " << table[i].group << " is not built yet";
  }
}

struct GraphicsAndMahjongCommands : VmTest {};

TEST_F(GraphicsAndMahjongCommands, RunFromAScript) {
  VmRegisterAllCommands();
  int r = RunSource(R"(
    ; arguments are pushed last first: the top of the stack is the first argument
    func main
      push 16
      push 32
      syscall page_create 2
      set @page:int
      load @page:int
      syscall page_len_x 1
      set @w:int
      load @page:int
      syscall page_exist 1
      set @exists:int
      push 3
      push 2
      push 1
      syscall grp_rgb 3
      set @rgb:int
      syscallv mahjong_wall_shuffle 0
      ret
  )");
  EXPECT_EQ(r, 5);
  EXPECT_EQ(GlobalInt("@w"), 32);
  EXPECT_EQ(GlobalInt("@exists"), 1);
  EXPECT_EQ(GlobalInt("@rgb"), 0x00030201);  // grp_rgb(1, 2, 3): 0x00BBGGRR
  // The mahjong variables do not exist in this script: the bridge says so in a box.
  EXPECT_FALSE(PlatformBoxRecords().empty());
}
