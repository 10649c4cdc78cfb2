// The list of every area's command registration (one line an area).
#include "script/command_groups.h"

void UserSettingsCommandsRegister();
void HookCommandsRegister();
void FileCommandsRegister();
void ObjectCommandsRegister();
void DispatchCommandsRegister();
void ThreadCommandsRegister();

void VmRegisterAllCommands() {
  UserSettingsCommandsRegister();
  HookCommandsRegister();
  FileCommandsRegister();
  ObjectCommandsRegister();
  DispatchCommandsRegister();
  ThreadCommandsRegister();
}
