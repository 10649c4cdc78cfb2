/*
 * Supplies an empty weak fallback, so settings code links without a menu.
 */
#include "base/standins_data.h"

__attribute__((weak)) void MainMenuGrayItem(uint32_t) {}
