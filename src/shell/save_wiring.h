// Wires the save module's hooks to the areas above the script engine (pages and the front
// page of graphics) at start-up. Tests that need pages call it too.
#pragma once

void SaveHooksInstall();
