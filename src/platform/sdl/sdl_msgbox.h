// Message boxes drawn in the game window with the dialogs' ImGui layer (their IPA font, so
// Japanese text shows on every desktop without a helper program), answered with the mouse or
// the keys of sdl_box.h. SDL backend only.
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/sdl/sdl_box.h"

struct SdlMsgBoxHooks {
  // Runs before each turn's events are read (the backend queues an input script's events).
  std::function<void()> before;
  // True for an event nobody may answer the box with (the player's own while a script drives).
  std::function<bool(const SDL_Event&)> ignore;
};

// Shows the box (texts UTF-8, style the MB_* bits) until a button is pressed and stores its
// id in *answer. A termination signal ends it with the negative answer and stays pending for
// the message pump; with ZOLVAK_DIALOG_SHOTS set the box is saved as "box-<kind>.png" and
// answered negatively. False when the window cannot draw it.
bool SdlMsgBoxRun(const std::string& text_utf8, const std::string& caption_utf8, uint32_t style,
                  const SdlMsgBoxHooks& hooks, int* answer);
