// The list of every area's command registration (one line an area).
#include "script/command_groups.h"

#include "script/core_commands.h"

void VmRegisterAllCommands() {
  CoreCommandsRegister();
}
