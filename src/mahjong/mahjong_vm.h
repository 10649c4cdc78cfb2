// The mahjong module's link to the script machine: installs the variable access and registers
// the mahjong commands.
#pragma once

void MahjongCommandsRegister();
// Wires the services the module takes from the shell: the difficulty setting (NANIDO).
void MahjongInstallHooks(int (*difficulty)());
