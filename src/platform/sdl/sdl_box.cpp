// Message box styles to SDL box buttons.
#include "platform/sdl/sdl_box.h"

#include <SDL2/SDL_messagebox.h>

#include "platform/winmsg.h"

namespace {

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
