// Message boxes drawn in the window (see sdl_msgbox.h).
#include "platform/sdl/sdl_msgbox.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/sdl/sdl_dialogs.h"
#include "platform/winmsg.h"

namespace {

constexpr float kButtonWidth = 88.0f;
constexpr float kIconSize = 32.0f;

// Gives the kind part of the "box-" name passed to SdlDialogsModal. Only the MB_TYPEMASK bits
// count, so icon bits don't change it, and a type not listed reads as "OK".
const char* KindName(uint32_t style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return "OKCANCEL";
    case MB_ABORTRETRYIGNORE: return "ABORTRETRYIGNORE";
    case MB_YESNOCANCEL: return "YESNOCANCEL";
    case MB_YESNO: return "YESNO";
    case MB_RETRYCANCEL: return "RETRYCANCEL";
    default: return "OK";
  }
}

// A round sign at the left of the text: the error, warning, question or information mark.
void DrawIcon(uint32_t style) {
  const uint32_t icon = style & MB_ICONMASK;
  // Without an icon nothing is reserved, so the text starts at the left edge.
  if (icon == 0) return;
  ImVec2 p = ImGui::GetCursorScreenPos();
  ImVec2 c(p.x + kIconSize / 2, p.y + kIconSize / 2);
  // The defaults are the information mark; a question changes only the letter and keeps the blue
  // fill.
  ImU32 fill = IM_COL32(40, 100, 200, 255);
  const char* mark = "i";
  if (icon == MB_ICONHAND) fill = IM_COL32(200, 40, 40, 255), mark = "x";
  if (icon == MB_ICONEXCLAMATION) fill = IM_COL32(230, 170, 0, 255), mark = "!";
  if (icon == MB_ICONQUESTION) mark = "?";
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddCircleFilled(c, kIconSize / 2, fill);
  ImVec2 m = ImGui::CalcTextSize(mark);
  dl->AddText(ImVec2(c.x - m.x / 2, c.y - m.y / 2), IM_COL32_WHITE, mark);
  // Draw list calls don't move the layout cursor. The dummy item claims the icon's square, and
  // SameLine puts the text 12 pixels to its right.
  ImGui::Dummy(ImVec2(kIconSize, kIconSize));
  ImGui::SameLine(0, 12);
}

}  // namespace

// The callbacks below share pressed by reference: 0 means unanswered, anything else is the button
// id that ends the box.
bool SdlMsgBoxRun(const std::string& text_utf8, const std::string& caption_utf8, uint32_t style,
                  const SdlMsgBoxHooks& hooks, int* answer) {
  const SdlBoxPlan plan = SdlBoxPlanFor(style);
  std::string text = text_utf8;
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  // ImGui takes the window's identity from the part after "###", so it stays the same whatever the
  // caption.
  const std::string title = (caption_utf8.empty() ? std::string(" ") : caption_utf8) + "###zolvak_msgbox";
  size_t focus = SdlBoxFirstFocus(plan);
  int pressed = 0;
  SdlDialogsModalSteps steps;
  steps.before = hooks.before;
  steps.event = [&](const SDL_Event& e) {
    if (hooks.ignore && hooks.ignore(e)) return true;
    switch (e.type) {
      case SDL_QUIT: return true;  // the box must be answered first
      case SDL_WINDOWEVENT: return e.window.event == SDL_WINDOWEVENT_CLOSE;
      case SDL_KEYDOWN:
        // A key held since before the box appeared repeats: only a fresh press answers.
        if (pressed == 0 && !e.key.repeat) pressed = SdlBoxKey(plan, e.key.keysym.scancode, e.key.keysym.mod, &focus);
        return true;
      case SDL_KEYUP:
      case SDL_TEXTINPUT:
      case SDL_TEXTEDITING: return true;
      default: return false;
    }
  };
  steps.on_shot = [&] { pressed = PlatformBoxNegativeAnswer(style); };
  steps.frame = [&] {
    // The end request of a termination signal goes ahead of the box; the pump takes it after.
    if (pressed == 0 && PlatformTermSignalTake()) {
      // Taking the signal cleared it, so it is raised again to stay pending.
      PlatformTermSignalRaise();
      pressed = PlatformBoxNegativeAnswer(style);
    }
    // A click found while drawing ends the box on the next call, after its own frame has been
    // completed.
    if (pressed != 0) return false;
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    // On a 640-wide display the box may grow to 624; the inner max keeps the upper limit from
    // falling below the 220 minimum.
    ImGui::SetNextWindowSizeConstraints(ImVec2(220, 0), ImVec2(std::max(220.0f, io.DisplaySize.x - 16), FLT_MAX));
    // NoNav keeps ImGui's own keyboard navigation off the buttons, since SdlBoxKey moves the focus
    // and picks the answer.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoNav;
    if (ImGui::Begin(title.c_str(), nullptr, flags)) {
      ImGui::Dummy(ImVec2(0, 4));
      DrawIcon(style);
      const float wrap = std::max(160.0f, io.DisplaySize.x * 0.6f);
      // Short text keeps its own width, long text wraps at 60% of the display (384 of 640). The
      // extra pixel keeps rounding from wrapping a line that just fits.
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::min(wrap, ImGui::CalcTextSize(text.c_str()).x + 1));
      ImGui::TextUnformatted(text.c_str());
      ImGui::PopTextWrapPos();
      ImGui::Dummy(ImVec2(0, 8));
      // The buttons in one row at the right; the focused one framed.
      const ImGuiStyle& st = ImGui::GetStyle();
      // Three buttons with a spacing of 8 take 3 * 88 + 2 * 8 = 280. The unsigned size() - 1 needs
      // a plan with at least one button.
      const float row = kButtonWidth * plan.buttons.size() + st.ItemSpacing.x * (plan.buttons.size() - 1);
      ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - row));
      for (size_t i = 0; i < plan.buttons.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        const bool focused = i == focus;
        if (focused) ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
        if (ImGui::Button(plan.buttons[i].label, ImVec2(kButtonWidth, 0))) pressed = plan.buttons[i].id;
        if (focused) ImGui::PopStyleVar();
      }
    }
    // ImGui requires End even when Begin returned false.
    ImGui::End();
    return true;
  };
  // On failure *answer is left untouched.
  if (!SdlDialogsModal(std::string("box-") + KindName(style), steps)) return false;
  *answer = pressed;
  return true;
}
