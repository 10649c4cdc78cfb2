// Registration of the built-in commands of every area. Each area that has commands provides
// one function that registers its command functions with VmCommandRegister; VmRegisterAllCommands
// calls them all, once at start-up (and again after a reset of the command table in tests).
#pragma once

void VmRegisterAllCommands();
