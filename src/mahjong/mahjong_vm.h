// The mahjong module's link to the script machine: installs the variable access and registers
// the mahjong commands.
#pragma once

void MahjongCommandsRegister();
