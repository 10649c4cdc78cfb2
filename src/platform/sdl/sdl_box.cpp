// Message box styles to SDL box buttons.
#include "platform/sdl/sdl_box.h"

#include <SDL2/SDL_messagebox.h>

#include "platform/winmsg.h"

namespace {

// Turns a message box style into a plan and reads answers back through it. SdlBoxPlanFor finds the
// type's row in kTypes, fills the button row from it and settles the default button, the Escape id
// and the icon. SdlBoxAnswer maps an id reported by SDL through that plan, while SdlBoxFirstFocus
// and SdlBoxKey work the keys. No state is kept here: the caller holds both the plan and the focus
// index between calls.
struct TypeRow {
  uint32_t type;
  int buttons[3];  // 0 ends the list
  int escape;      // 0: Escape does nothing
};

constexpr TypeRow kTypes[] = {
    {MB_OK, {IDOK, 0, 0}, IDOK},
    {MB_OKCANCEL, {IDOK, IDCANCEL, 0}, IDCANCEL},
    {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, 0},
    {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
    {MB_YESNO, {IDYES, IDNO, 0}, IDNO},
    {MB_RETRYCANCEL, {IDRETRY, IDCANCEL, 0}, IDCANCEL},
};

const char* Label(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "?";
  }
}

}  // namespace

SdlBoxPlan SdlBoxPlanFor(uint32_t style) {
  // Starting on the MB_OK row keeps row non-null and the button list non-empty, which the
  // buttons[def] lookup below relies on.
  const TypeRow* row = &kTypes[0];
  for (const TypeRow& r : kTypes)
    if (r.type == (style & MB_TYPEMASK)) row = &r;
  SdlBoxPlan plan;
  for (int id : row->buttons)
    if (id != 0) plan.buttons.push_back(SdlBoxButton{id, Label(id)});
  size_t def = 0;
  switch (style & MB_DEFMASK) {
    case MB_DEFBUTTON2: def = 1; break;
    case MB_DEFBUTTON3: def = 2; break;
    default: break;
  }
  // MB_YESNO with MB_DEFBUTTON3 gives def 2 for 2 buttons, so the default falls back to Yes.
  if (def >= plan.buttons.size()) def = 0;
  plan.return_id = plan.buttons[def].id;
  plan.escape_id = row->escape;
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: plan.sdl_flags = SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONEXCLAMATION: plan.sdl_flags = SDL_MESSAGEBOX_WARNING; break;
    default: plan.sdl_flags = SDL_MESSAGEBOX_INFORMATION; break;
  }
  return plan;
}

int SdlBoxAnswer(const SdlBoxPlan& plan, int sdl_button_id) {
  for (const SdlBoxButton& b : plan.buttons)
    if (b.id == sdl_button_id) return b.id;
  return plan.escape_id != 0 ? plan.escape_id : plan.return_id;
}

size_t SdlBoxFirstFocus(const SdlBoxPlan& plan) {
  for (size_t i = 0; i < plan.buttons.size(); ++i)
    if (plan.buttons[i].id == plan.return_id) return i;
  return 0;
}

int SdlBoxKey(const SdlBoxPlan& plan, SDL_Scancode key, uint16_t mod, size_t* focus) {
  const size_t n = plan.buttons.size();
  if (n == 0) return 0;
  if (*focus >= n) *focus = SdlBoxFirstFocus(plan);
  switch (key) {
    // Adding n first keeps the unsigned index from going below zero: with 3 buttons, focus 0
    // becomes (0 + 3 - 1) % 3 = 2.
    case SDL_SCANCODE_LEFT: *focus = (*focus + n - 1) % n; return 0;
    case SDL_SCANCODE_RIGHT: *focus = (*focus + 1) % n; return 0;
    case SDL_SCANCODE_TAB: *focus = (mod & KMOD_SHIFT) ? (*focus + n - 1) % n : (*focus + 1) % n; return 0;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_SPACE: return plan.buttons[*focus].id;
    case SDL_SCANCODE_ESCAPE: return plan.escape_id;
    default: return 0;
  }
}
