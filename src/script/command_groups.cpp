// The list of every area's command registration (one line an area).
#include "script/command_groups.h"

// Declares one registration function for each area and calls them in a fixed order to fill the
// command table. A new area needs both its declaration and its call here. Without the call the
// program still builds, but this function does not register that area's commands; a call to a
// function that is defined nowhere fails at link time.
void CoreCommandsRegister();
void UserSettingsCommandsRegister();
void HookCommandsRegister();
void FileCommandsRegister();
void ClockCommandsRegister();
void ObjectCommandsRegister();
void DispatchCommandsRegister();
void ThreadCommandsRegister();
void GraphicsCommandsRegister();
void MahjongCommandsRegister();
void SysFileCommandsRegister();
void InputCommandsRegister();
void SaveCommandsRegister();
void SoundCommandsRegister();
void TextCommandsRegister();
void SystemCommandsRegister();
void SettingDialogCommandsRegister();
void LoadSaveCommandsRegister();

void VmRegisterAllCommands() {
  CoreCommandsRegister();
  UserSettingsCommandsRegister();
  HookCommandsRegister();
  FileCommandsRegister();
  ClockCommandsRegister();
  ObjectCommandsRegister();
  DispatchCommandsRegister();
  ThreadCommandsRegister();
  GraphicsCommandsRegister();
  MahjongCommandsRegister();
  SysFileCommandsRegister();
  InputCommandsRegister();
  SaveCommandsRegister();
  SoundCommandsRegister();
  TextCommandsRegister();
  SystemCommandsRegister();
  SettingDialogCommandsRegister();
  LoadSaveCommandsRegister();
}
