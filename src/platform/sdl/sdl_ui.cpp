// The ImGui layer: context, font, event routing, the menu bar and our SDL_RenderGeometry
// renderer of ImGui's draw lists.
#include "platform/sdl/sdl_ui.h"

#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/menubar.h"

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
};
TUi g_ui;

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

bool MakeFontTexture() {
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  if (!pixels) return false;
  g_ui.font = SDL_CreateTexture(g_ui.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!g_ui.font) return false;
  SDL_UpdateTexture(g_ui.font, nullptr, pixels, w * 4);
  SDL_SetTextureBlendMode(g_ui.font, SDL_BLENDMODE_BLEND);
  io.Fonts->SetTexID(static_cast<ImTextureID>(g_ui.font));
  return true;
}

// ImGui's draw lists through SDL_RenderGeometryRaw, clipped per command.
void RenderDrawData(ImDrawData* data) {
  if (!data || data->CmdListsCount == 0) return;
  float sx = data->FramebufferScale.x, sy = data->FramebufferScale.y;
  SDL_Rect old_clip;
  SDL_bool had_clip = SDL_RenderIsClipEnabled(g_ui.renderer);
  SDL_RenderGetClipRect(g_ui.renderer, &old_clip);
  float old_sx = 1, old_sy = 1;
  SDL_RenderGetScale(g_ui.renderer, &old_sx, &old_sy);
  SDL_RenderSetScale(g_ui.renderer, sx, sy);
  ImVec2 origin = data->DisplayPos;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    const ImDrawVert* verts = list->VtxBuffer.Data;
    const ImDrawIdx* idx = list->IdxBuffer.Data;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) {
        cmd.UserCallback(list, &cmd);
        continue;
      }
      SDL_Rect clip{static_cast<int>(cmd.ClipRect.x - origin.x), static_cast<int>(cmd.ClipRect.y - origin.y),
                    static_cast<int>(cmd.ClipRect.z - cmd.ClipRect.x), static_cast<int>(cmd.ClipRect.w - cmd.ClipRect.y)};
      if (clip.w <= 0 || clip.h <= 0) continue;
      SDL_RenderSetClipRect(g_ui.renderer, &clip);
      const ImDrawVert* v = verts + cmd.VtxOffset;
      const int stride = static_cast<int>(sizeof(ImDrawVert));
      SDL_RenderGeometryRaw(g_ui.renderer, static_cast<SDL_Texture*>(cmd.GetTexID()),
                            reinterpret_cast<const float*>(reinterpret_cast<const char*>(v) + offsetof(ImDrawVert, pos)),
                            stride,
                            reinterpret_cast<const SDL_Color*>(reinterpret_cast<const char*>(v) + offsetof(ImDrawVert, col)),
                            stride,
                            reinterpret_cast<const float*>(reinterpret_cast<const char*>(v) + offsetof(ImDrawVert, uv)),
                            stride, static_cast<int>(list->VtxBuffer.Size - cmd.VtxOffset), idx + cmd.IdxOffset,
                            static_cast<int>(cmd.ElemCount), static_cast<int>(sizeof(ImDrawIdx)));
    }
  }
  SDL_RenderSetScale(g_ui.renderer, old_sx, old_sy);
  SDL_RenderSetClipRect(g_ui.renderer, had_clip ? &old_clip : nullptr);
}

std::string Label(const PlatformMenuNode& n) {
  // ImGui shows its text as it stands; the access key stays visible as the menu shows it.
  return PlatformMenuPlainText(n.text) + "##" + std::to_string(n.id) + n.text;
}

void DrawItems(const std::vector<PlatformMenuNode>& items, const SdlUiMenuCallbacks& cb) {
  for (const PlatformMenuNode& n : items) {
    if (n.separator) {
      ImGui::Separator();
    } else if (n.popup) {
      if (ImGui::BeginMenu(Label(n).c_str())) {
        DrawItems(n.children, cb);
        ImGui::EndMenu();
      }
    } else if (ImGui::MenuItem(Label(n).c_str(), n.accel.empty() ? nullptr : n.accel.c_str(), n.checked, !n.grayed)) {
      if (cb.on_choose) cb.on_choose(n.id);
    }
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
  if (!io.Fonts->AddFontFromFileTTF(kFontPath, kFontSize, nullptr, TextGlyphRanges())) {
    std::fprintf(stderr, "SDL: cannot load the menu font %s\n", kFontPath);
    io.Fonts->AddFontDefault();
  }
  if (!ImGui_ImplSDL2_InitForSDLRenderer(window) || !MakeFontTexture()) {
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
  RenderDrawData(ImGui::GetDrawData());
  g_ui.frame_begun = false;
}

void SdlUiDrawMenuBar(const PlatformMenuNode& root, int width, const SdlUiMenuCallbacks& cb) {
  if (!g_ui.ready || !g_ui.frame_begun) return;
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(PlatformMenuBarHeight())));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                           ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_MenuBar |
                           ImGuiWindowFlags_NoBackground;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  bool any_open = false;
  if (ImGui::Begin("##zolvak_menu_bar", nullptr, flags)) {
    if (ImGui::BeginMenuBar()) {
      bool first = true;
      for (const PlatformMenuNode& n : root.children) {
        if (n.separator) continue;
        if (n.popup) {
          if (first && g_ui.open_request) ImGui::OpenPopup(Label(n).c_str());
          first = false;
          if (ImGui::BeginMenu(Label(n).c_str())) {
            any_open = true;
            DrawItems(n.children, cb);
            ImGui::EndMenu();
          }
        } else if (ImGui::MenuItem(Label(n).c_str(), nullptr, n.checked, !n.grayed)) {
          if (cb.on_choose) cb.on_choose(n.id);
        }
      }
      ImGui::EndMenuBar();
    }
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
  g_ui.open_request = false;
  if (any_open != g_ui.menu_open) {
    g_ui.menu_open = any_open;
    if (any_open && cb.on_open) cb.on_open();
    if (!any_open && cb.on_close) cb.on_close();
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

void SdlUiMenuOpenRequest() { g_ui.open_request = true; }
bool SdlUiMenuIsOpen() { return g_ui.menu_open; }

void SdlUiRunModal(const std::function<void()>& background, const std::function<bool()>& frame) {
  if (!g_ui.ready) return;
  for (bool open = true; open;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) ImGui_ImplSDL2_ProcessEvent(&e);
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
