// Shutdown: ExecOut frees the script runtime after writing what must persist, SaveSettingsAtExit
// writes the window and game settings and clears the abnormal-end flag, KATAZUKE leaves full
// screen and releases the screen page.
#pragma once

int ExecOut();
int SaveSettingsAtExit();
int KATAZUKE();
// The end of the run loop: ExecOut, the objects, the settings, KATAZUKE.
void ShellOrderlyEnd();
