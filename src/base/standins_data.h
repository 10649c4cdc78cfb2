// Services of the main menu that the settings code calls before the menu exists. Each has a
// do-nothing definition marked weak, which the real one replaces when it is linked in.
#pragma once
#include <cstdint>

// Greys one item of the main window's menu.
void MainMenuGrayItem(uint32_t id);
