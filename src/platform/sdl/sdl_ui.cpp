// The ImGui layer: context, font, event routing and the menu bar (drawn through sdl_imgui.h).
#include "platform/sdl/sdl_ui.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/menubar.h"
#include "platform/process.h"
#include "platform/sdl/sdl_imgui.h"

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr float kFontSize = 16.0f;

struct TUi {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* font = nullptr;
  bool ready = false;
  bool open_request = false;
  bool menu_open = false;
  bool frame_begun = false;
  // The bar's keyboard state: in use, the selected top-level item, and what the keys asked
  // for since the last frame.
  bool bar_active = false;
  int selected = -1;
  int pending_move = 0;
  bool pending_choose = false;
  bool pending_leave = false;
  bool popup_was_open = false;
  // The open top-level popup and the ids of its items that open a submenu (Right opens those
  // rather than moving along the bar).
  ImGuiWindow* top_popup = nullptr;
  std::vector<ImGuiID> submenu_ids;
  std::vector<SDL_Rect> item_rects;
};
// Never destroyed: a backend stopped by the exit handlers (an exit from inside the start-up)
// still shuts the bar down after this file's statics are gone.
TUi& g_ui = *new TUi;

// The Japanese ranges with the other non-kanji characters of the CP932 set (Greek, Cyrillic,
// punctuation, arrows, mathematical signs, circled numbers, box drawing, shapes and symbols:
// the "↑" and "…" of the status and menu texts). The ranges must outlive the font atlas.
const ImWchar* TextGlyphRanges() {
  static ImVector<ImWchar> ranges;
  if (ranges.empty()) {
    static const ImWchar kSymbols[] = {0x0370, 0x04FF, 0x2000, 0x23FF, 0x2460, 0x257F, 0x25A0, 0x26FF, 0};
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(ImGui::GetIO().Fonts->GetGlyphRangesJapanese());
    builder.AddRanges(kSymbols);
    builder.BuildRanges(&ranges);
  }
  return ranges.Data;
}

std::string Label(const PlatformMenuNode& n) {
  // ImGui shows its text as it stands; the access key stays visible as the menu shows it.
  return PlatformMenuPlainText(n.text) + "##" + std::to_string(n.id) + n.text;
}

void DrawItems(const std::vector<PlatformMenuNode>& items, const SdlUiMenuCallbacks& cb, bool top) {
  for (const PlatformMenuNode& n : items) {
    if (n.separator) {
      ImGui::Separator();
    } else if (n.popup) {
      if (top) g_ui.submenu_ids.push_back(ImGui::GetID(Label(n).c_str()));
      if (ImGui::BeginMenu(Label(n).c_str())) {
        DrawItems(n.children, cb, false);
        ImGui::EndMenu();
      }
    } else if (ImGui::MenuItem(Label(n).c_str(), n.accel.empty() ? nullptr : n.accel.c_str(), n.checked, !n.grayed)) {
      if (cb.on_choose) cb.on_choose(n.id);
    }
  }
}

// The bar's top-level items (separators have no place on a bar).
std::vector<const PlatformMenuNode*> BarItems(const PlatformMenuNode& root) {
  std::vector<const PlatformMenuNode*> out;
  for (const PlatformMenuNode& n : root.children)
    if (!n.separator) out.push_back(&n);
  return out;
}

// x of a row's first item: the bar's offset (the window itself has no padding).
float BarLeft() { return ImGui::GetStyle().ItemSpacing.x; }

// Row of each top-level item at a width. An item on the bar takes its text and twice the
// item spacing (half before, the rest after, its highlight reaching into both).
std::vector<int> BarRows(const std::vector<const PlatformMenuNode*>& items, int width) {
  ImFont* font = ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0];
  std::vector<int> advances;
  for (const PlatformMenuNode* n : items) {
    std::string text = PlatformMenuPlainText(n->text);
    float w = font ? font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, text.c_str()).x : 0;
    advances.push_back(static_cast<int>(std::ceil(w + 2 * ImGui::GetStyle().ItemSpacing.x)));
  }
  return PlatformMenuBarWrap(advances, static_cast<int>(BarLeft()), width);
}

int RowCount(const std::vector<int>& rows) { return rows.empty() ? 1 : rows.back() + 1; }

// Keys the bar keeps for itself while in use: along the bar from the top-level popup (or
// from a highlighted command), and choosing or leaving a highlighted command.
bool BarTakesKey(const SDL_KeyboardEvent& k) {
  // The keys that open the bar leave it again, popup and all.
  if (k.keysym.scancode == SDL_SCANCODE_LALT || k.keysym.scancode == SDL_SCANCODE_RALT ||
      k.keysym.scancode == SDL_SCANCODE_F10) {
    g_ui.pending_leave = true;
    return true;
  }
  if (k.keysym.mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_ALT)) return false;
  ImGuiContext& g = *GImGui;
  bool in_popup = g.OpenPopupStack.Size > 0;
  bool at_top = in_popup && g.NavWindow && g.NavWindow == g_ui.top_popup;
  bool on_submenu = std::find(g_ui.submenu_ids.begin(), g_ui.submenu_ids.end(), g.NavId) != g_ui.submenu_ids.end();
  switch (k.keysym.scancode) {
    case SDL_SCANCODE_LEFT:
      if (in_popup && !at_top) return false;
      --g_ui.pending_move;
      return true;
    case SDL_SCANCODE_RIGHT:
      if (in_popup && (!at_top || on_submenu)) return false;
      ++g_ui.pending_move;
      return true;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_DOWN:
      if (in_popup) return false;
      g_ui.pending_choose = true;
      return true;
    case SDL_SCANCODE_ESCAPE:
      if (in_popup) return false;
      g_ui.pending_leave = true;
      return true;
    default: return false;
  }
}

}  // namespace

bool SdlUiInit(SDL_Window* window, SDL_Renderer* renderer) {
  SdlUiShutdown();
  g_ui.window = window;
  g_ui.renderer = renderer;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing is written next to the game
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  ImGui::StyleColorsLight();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 0;
  style.FramePadding = ImVec2(6, 3);
  if (!SdlImGuiAddFont(io.Fonts, {kFontPath}, kFontSize, TextGlyphRanges())) {
    std::fprintf(stderr, "SDL: cannot load the menu font %s\n", kFontPath);
    io.Fonts->AddFontDefault();
  }
  if (!ImGui_ImplSDL2_InitForSDLRenderer(window) || !(g_ui.font = SdlImGuiFontTexture(renderer, io.Fonts))) {
    std::fprintf(stderr, "SDL: cannot start the menu and dialog layer\n");
    SdlUiShutdown();
    return false;
  }
  g_ui.ready = true;
  return true;
}

void SdlUiShutdown() {
  if (ImGui::GetCurrentContext()) {
    if (g_ui.ready) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  if (g_ui.font) SDL_DestroyTexture(g_ui.font);
  g_ui = TUi{};
}

bool SdlUiReady() { return g_ui.ready; }

bool SdlUiProcessEvent(const SDL_Event& e) {
  if (!g_ui.ready) return false;
  if (g_ui.menu_open && e.type == SDL_KEYDOWN && BarTakesKey(e.key)) return true;
  if (g_ui.menu_open && e.type == SDL_MOUSEBUTTONDOWN && ImGui::GetCurrentContext()->OpenPopupStack.Size == 0)
    g_ui.pending_leave = true;  // a click leaves a highlighted command (or chooses it, below)
  ImGui_ImplSDL2_ProcessEvent(&e);
  ImGuiIO& io = ImGui::GetIO();
  switch (e.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: return io.WantCaptureMouse || g_ui.menu_open;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING: return g_ui.menu_open || io.WantTextInput;
    default: return false;
  }
}

void SdlUiBeginFrame() {
  if (!g_ui.ready || g_ui.frame_begun) return;
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  g_ui.frame_begun = true;
}

void SdlUiEndFrame() {
  if (!g_ui.ready || !g_ui.frame_begun) return;
  ImGui::Render();
  SdlImGuiRender(g_ui.renderer, ImGui::GetDrawData(), true);
  g_ui.frame_begun = false;
}

void SdlUiDrawMenuBar(const PlatformMenuNode& root, int width, const SdlUiMenuCallbacks& cb) {
  if (!g_ui.ready || !g_ui.frame_begun) return;
  const std::vector<const PlatformMenuNode*> items = BarItems(root);
  const std::vector<int> rows = BarRows(items, width);
  const float line = static_cast<float>(PlatformMenuBarHeight());
  const float height = line * static_cast<float>(RowCount(rows));
  const int count = static_cast<int>(items.size());

  // What the keys asked for: which item is selected and whether its popup opens.
  bool reopen = false, choose = false;
  const bool leave = g_ui.pending_leave;
  if (leave) g_ui.bar_active = false, g_ui.selected = -1;
  if (g_ui.open_request && count > 0) g_ui.bar_active = true, g_ui.selected = 0, reopen = true;
  if (g_ui.pending_move != 0 && g_ui.bar_active && count > 0) {
    int from = g_ui.selected >= 0 && g_ui.selected < count ? g_ui.selected : 0;
    g_ui.selected = ((from + g_ui.pending_move) % count + count) % count;
    reopen = true;
  }
  if (g_ui.pending_choose && g_ui.bar_active && g_ui.selected >= 0 && g_ui.selected < count) {
    if (items[g_ui.selected]->popup) reopen = true;
    else choose = true;
  }
  g_ui.open_request = false;
  g_ui.pending_move = 0;
  g_ui.pending_choose = g_ui.pending_leave = false;
  if (g_ui.selected >= count) g_ui.selected = -1;

  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), height));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                           ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_MenuBar |
                           ImGuiWindowFlags_NoBackground;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  bool any_open = false;
  int open_index = -1;
  std::vector<SDL_Rect> rects;
  if (ImGui::Begin("##zolvak_menu_bar", nullptr, flags)) {
    if (ImGui::BeginMenuBar()) {
      // A move onto a command closes the popup that was open; onto a popup, it replaces it.
      if ((reopen || leave) && ImGui::GetCurrentContext()->OpenPopupStack.Size > 0) ImGui::ClosePopupToLevel(0, true);
      // The bar's own clip and background cover every row, not only the first.
      ImGui::PushClipRect(ImVec2(0, 0), ImVec2(static_cast<float>(width), height), false);
      ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(0, line), ImVec2(static_cast<float>(width), height),
                                                ImGui::GetColorU32(ImGuiCol_MenuBarBg));
      const float top = ImGui::GetCursorScreenPos().y;
      int row = 0;
      for (int i = 0; i < count; ++i) {
        const PlatformMenuNode& n = *items[i];
        if (rows[i] != row) {
          row = rows[i];
          ImGui::SetCursorScreenPos(ImVec2(BarLeft(), top + line * static_cast<float>(row)));
        }
        const std::string label = Label(n);
        bool drawn_rect = false;
        if (n.popup) {
          if (reopen && i == g_ui.selected) ImGui::OpenPopup(label.c_str());
          const float x0 = ImGui::GetCursorScreenPos().x;
          if (ImGui::BeginMenu(label.c_str())) {
            any_open = true;
            open_index = i;
            g_ui.top_popup = ImGui::GetCurrentWindow();
            g_ui.submenu_ids.clear();
            DrawItems(n.children, cb, true);
            ImGui::EndMenu();
            // The popup's window took the last item: the bar's rectangle from the layout.
            const float x1 = ImGui::GetCursorScreenPos().x;
            rects.push_back(SDL_Rect{static_cast<int>(x0), static_cast<int>(top + line * static_cast<float>(row)),
                                     static_cast<int>(x1 - x0), static_cast<int>(line)});
            drawn_rect = true;
          }
        } else {
          bool highlighted = g_ui.bar_active && i == g_ui.selected;
          bool pressed = ImGui::MenuItem(label.c_str(), nullptr, n.checked || highlighted, !n.grayed);
          if (choose && i == g_ui.selected && !n.grayed) pressed = true;
          if (pressed) {
            g_ui.bar_active = false;
            g_ui.selected = -1;
            if (cb.on_choose) cb.on_choose(n.id);
          }
        }
        if (!drawn_rect) {
          ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
          rects.push_back(SDL_Rect{static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)),
                                   static_cast<int>(std::ceil(b.x) - std::floor(a.x)),
                                   static_cast<int>(std::ceil(b.y) - std::floor(a.y))});
        }
      }
      ImGui::PopClipRect();
      ImGui::EndMenuBar();
    }
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
  g_ui.item_rects = std::move(rects);
  if (any_open) {
    // Opened with the mouse too: the keyboard goes on from the open item.
    g_ui.bar_active = true;
    g_ui.selected = open_index;
  } else {
    g_ui.top_popup = nullptr;
    g_ui.submenu_ids.clear();
    // Every popup closed (an item chosen, Escape, a click outside) leaves the bar, unless the
    // keys have just moved onto a command of the bar.
    bool on_command = reopen && g_ui.selected >= 0 && !items[g_ui.selected]->popup;
    if (g_ui.popup_was_open && !on_command) g_ui.bar_active = false, g_ui.selected = -1;
  }
  g_ui.popup_was_open = any_open;
  bool open = any_open || g_ui.bar_active;
  if (open != g_ui.menu_open) {
    g_ui.menu_open = open;
    if (open && cb.on_open) cb.on_open();
    if (!open && cb.on_close) cb.on_close();
  }
}

void SdlUiDrawStatusStrip(const std::string& text_utf8, int y, int width, int height) {
  if (!g_ui.ready || !g_ui.frame_begun || width <= 0 || height <= 0) return;
  ImGui::SetNextWindowPos(ImVec2(0, static_cast<float>(y)));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
  // The strip keeps the pointer over it (as the menu bar does): a click there is not the game's.
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                           ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus |
                           ImGuiWindowFlags_NoNav;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  if (ImGui::Begin("##zolvak_status_strip", nullptr, flags)) {
    // One line, centred in the strip; a longer text is cut at the right edge.
    float line = ImGui::GetTextLineHeight();
    ImGui::SetCursorPosY(std::max(0.0f, (static_cast<float>(height) - line) / 2));
    ImGui::TextUnformatted(text_utf8.c_str(), text_utf8.c_str() + text_utf8.size());
  }
  ImGui::End();
  ImGui::PopStyleVar(3);
}

int SdlUiMenuBarRows(const PlatformMenuNode& root, int width) {
  if (!g_ui.ready) return 1;
  return RowCount(BarRows(BarItems(root), width));
}

std::vector<SDL_Rect> SdlUiMenuBarItemRects() { return g_ui.item_rects; }
int SdlUiMenuBarSelected() { return g_ui.bar_active ? g_ui.selected : -1; }

void SdlUiMenuOpenRequest() { g_ui.open_request = true; }
bool SdlUiMenuIsOpen() { return g_ui.menu_open; }

void SdlUiRunModal(const std::function<void()>& background, const std::function<bool()>& frame) {
  if (!g_ui.ready) return;
  for (bool open = true; open;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) ImGui_ImplSDL2_ProcessEvent(&e);
    // A termination signal ends the modal; the message pump takes the end request after it.
    if (PlatformTermSignalTake()) {
      PlatformTermSignalRaise();
      break;
    }
    SDL_SetRenderDrawColor(g_ui.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_ui.renderer);
    if (background) background();
    SdlUiBeginFrame();
    open = frame();
    SdlUiEndFrame();
    SDL_RenderPresent(g_ui.renderer);
    SDL_Delay(10);
  }
}
