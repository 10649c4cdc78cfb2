// Dialog models drawn with Dear ImGui in the game window, over the last presented frame, each
// in its own modal loop: the game's passes stop while the window keeps painting and answering.
// The SDL backend attaches its window, renderer and frame texture; with a window attached the
// presenter of platform/dialog.h is ours, except in runs nobody answers (the virtual clock of a
// fixed-frames run, an input script): there the patient user answers, as headless. With
// ZOLVAK_DIALOG_SHOTS naming a folder, every dialog is drawn a few frames, saved there as
// "dialog-<name>.png" and cancelled (CI looks at them).
#pragma once
#include <SDL2/SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dialog.h"

// Attaches (or with nulls detaches) the window the dialogs are drawn in.
void SdlDialogsAttach(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* frame);

// Checks the model's layout in the dialog font without a window: every text of a shown control
// (labels, tabs, list columns and cells, combo entries) fits its control's rectangle as drawn,
// every character has a glyph, no control lies outside its dialog and no two shown controls
// are drawn over each other. One line per fault; empty when all is well.
std::vector<std::string> SdlDialogTextProblems(const DlgModel& d);

// The notice window (platform/window.h): a window of its own with the caption and the text
// centred, painted again by each call; false when it cannot be made.
bool SdlNoticeShow(const std::string& caption_utf8, const std::string& text_utf8);
void SdlNoticeClose();
bool SdlNoticeIsShown();

// A modal of the backend's own (the message boxes) drawn like the dialogs: their context, font
// and window, over the last frame. Each turn `before` runs (the backend queues an input
// script's due events), every pending event goes to `event` (true: taken, ImGui does not see
// it), then one frame draws `frame`'s windows; `frame` returns false once the modal has ended.
// With ZOLVAK_DIALOG_SHOTS set the third frame is saved there as "<shot>.png" and `on_shot`
// runs (it ends the modal). False when no window is attached or its layer cannot start.
struct SdlDialogsModalSteps {
  std::function<void()> before;
  std::function<bool(const SDL_Event&)> event;
  std::function<bool()> frame;
  std::function<void()> on_shot;
};
bool SdlDialogsModal(const std::string& shot, const SdlDialogsModalSteps& steps);
