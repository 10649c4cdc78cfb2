// The list of every area's command registration (one line an area).
#include "script/command_groups.h"

void CoreCommandsRegister();
void UserSettingsCommandsRegister();
void HookCommandsRegister();
void FileCommandsRegister();
void ClockCommandsRegister();

void VmRegisterAllCommands() {
  CoreCommandsRegister();
  UserSettingsCommandsRegister();
  HookCommandsRegister();
  FileCommandsRegister();
  ClockCommandsRegister();
}
