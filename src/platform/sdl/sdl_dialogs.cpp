// Dialog models drawn with Dear ImGui over the last frame (see sdl_dialogs.h).
#include "platform/sdl/sdl_dialogs.h"

#include <imgui.h>
#include <backends/imgui_impl_sdl.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/dialog.h"
#include "platform/fs.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/sdl/sdl_imgui.h"

namespace {

struct SdlDialogState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* frame = nullptr;
  SDL_Texture* font = nullptr;
  bool imgui_ready = false;
  ImGuiContext* context = nullptr;  // the dialogs' own, beside the menu bar's
};
SdlDialogState g_sd;

// Makes the dialogs' context current for the life of the object and gives the previous one
// (the menu bar's) back afterwards.
struct ContextScope {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  explicit ContextScope(ImGuiContext* c) { ImGui::SetCurrentContext(c); }
  ~ContextScope() { ImGui::SetCurrentContext(previous); }
};

// One dialog unit in pixels (the dialog font is about 14 pixels high).
constexpr float kUnitX = 1.6f, kUnitY = 1.75f;
constexpr int kShotFrames = 3;

bool ImGuiStart() {
  if (g_sd.imgui_ready) return true;
  IMGUI_CHECKVERSION();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  g_sd.context = ImGui::CreateContext();
  ContextScope scope(g_sd.context);
  scope.previous = previous;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsLight();
  if (!SdlImGuiAddFont(io.Fonts,
                       {"/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
                        "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                        "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"},
                       14.0f, io.Fonts->GetGlyphRangesJapanese())) {
    std::fprintf(stderr, "dialogs: no Japanese font found; labels may not show\n");
    io.Fonts->AddFontDefault();
  }
  g_sd.font = SdlImGuiFontTexture(g_sd.renderer, io.Fonts);
  if (!g_sd.font) return false;
  ImGui_ImplSDL2_InitForSDLRenderer(g_sd.window);
  g_sd.imgui_ready = true;
  return true;
}

void ImGuiStop() {
  if (!g_sd.imgui_ready) return;
  {
    ContextScope scope(g_sd.context);
    ImGui_ImplSDL2_Shutdown();
  }
  ImGui::DestroyContext(g_sd.context);
  g_sd.context = nullptr;
  if (g_sd.font) SDL_DestroyTexture(g_sd.font);
  g_sd.font = nullptr;
  g_sd.imgui_ready = false;
}

std::string U(const std::string& cp932) { return Cp932ToUtf8(cp932); }

ImVec2 At(const DlgControl& c, float dy) { return ImVec2(c.x * kUnitX + 8, c.y * kUnitY + 28 + dy); }
constexpr float kPageTop = 24;  // tab pages start below the tab bar

struct PreviewTexture {
  SDL_Texture* tex = nullptr;
  int version = -1;
  ~PreviewTexture() {
    if (tex) SDL_DestroyTexture(tex);
  }
  SDL_Texture* For(const DlgModel& d) {
    if (d.preview.empty() || d.preview_w <= 0 || d.preview_h <= 0) return nullptr;
    if (tex && version == d.preview_version) return tex;
    if (tex) SDL_DestroyTexture(tex);
    tex = SDL_CreateTexture(g_sd.renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STATIC, d.preview_w, d.preview_h);
    int pitch = (d.preview_w * 3 + 3) & ~3;
    // A picture smaller than its stated size is not shown.
    if (tex && (d.preview.size() < static_cast<size_t>(pitch) * d.preview_h ||
                SDL_UpdateTexture(tex, nullptr, d.preview.data(), pitch) != 0)) {
      SDL_DestroyTexture(tex);
      tex = nullptr;
    }
    version = d.preview_version;
    return tex;
  }
};

void DrawControls(DlgModel& d, DlgModel& owner, bool first_frame, PreviewTexture& preview, float dy);

void DrawControl(DlgModel& d, DlgModel& owner, DlgControl& c, bool first_frame, PreviewTexture& preview, float dy) {
  if (!c.present || !c.visible) return;
  ImGui::PushID(c.id ? c.id : static_cast<int>(&c - d.controls.data()) + 100000);
  ImGui::SetCursorPos(At(c, dy));
  ImGui::BeginDisabled(!c.enabled);
  std::string label = U(c.label);
  float w = c.w * kUnitX;
  switch (c.kind) {
    case DlgKind::Button:
      if (ImGui::Button(label.c_str(), ImVec2(w, c.h * kUnitY))) DlgUserCommand(owner, c.id);
      break;
    case DlgKind::Check: {
      bool v = c.value != 0;
      if (ImGui::Checkbox(label.c_str(), &v)) DlgUserSet(d, c.id, v ? 1 : 0);
      break;
    }
    case DlgKind::Radio:
      if (ImGui::RadioButton(label.c_str(), c.value != 0)) DlgUserSet(d, c.id, 1);
      break;
    case DlgKind::Trackbar: {
      int v = c.value;
      ImGui::SetNextItemWidth(w * 0.7f);
      if (ImGui::SliderInt(label.c_str(), &v, c.min, c.max)) DlgUserSet(d, c.id, v);
      break;
    }
    case DlgKind::Static:
      if (c.link && !label.empty()) {
        ImGui::TextColored(ImVec4(0, 0, 1, 1), "%s", label.c_str());
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) DlgUserCommand(owner, c.id);
      } else {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + w);
        ImGui::TextUnformatted(label.c_str());
        ImGui::PopTextWrapPos();
      }
      break;
    case DlgKind::Edit: {
      std::string text = U(c.text);
      std::vector<char> buf(std::max<size_t>(c.text_max ? c.text_max * 2 + 1 : 1024, text.size() + 1), 0);
      std::copy(text.begin(), text.end(), buf.begin());
      ImGui::SetNextItemWidth(label.empty() ? w : w * 0.78f);  // room for the label at the right
      if (ImGui::InputText(label.empty() ? "##edit" : label.c_str(), buf.data(), buf.size()))
        DlgUserSetText(d, c.id, Utf8ToCp932(buf.data()));
      break;
    }
    case DlgKind::Combo: {
      ImGui::SetNextItemWidth(w);
      std::string shown = c.value >= 0 && c.value < static_cast<int>(c.items.size()) ? U(c.items[c.value]) : "";
      if (ImGui::BeginCombo("##combo", shown.c_str())) {
        for (size_t i = 0; i < c.items.size(); ++i)
          if (ImGui::Selectable(U(c.items[i]).c_str(), static_cast<int>(i) == c.value))
            DlgUserSet(d, c.id, static_cast<int>(i));
        ImGui::EndCombo();
      }
      break;
    }
    case DlgKind::Tab:
      if (ImGui::BeginTabBar("##tabs")) {
        int selected = c.value;
        for (size_t i = 0; i < c.items.size(); ++i) {
          ImGuiTabItemFlags flags = first_frame && static_cast<int>(i) == selected ? ImGuiTabItemFlags_SetSelected : 0;
          if (ImGui::BeginTabItem(U(c.items[i]).c_str(), nullptr, flags)) {
            if (static_cast<int>(i) != c.value && !first_frame) DlgUserSet(d, c.id, static_cast<int>(i));
            if (i < d.pages.size()) DrawControls(d.pages[i], owner, first_frame, preview, dy + kPageTop);
            ImGui::EndTabItem();
          }
        }
        ImGui::EndTabBar();
      }
      break;
    case DlgKind::List: {
      const DlgList& l = d.list;
      ImGuiTableFlags flags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY;
      if (!l.columns.empty() && ImGui::BeginTable("##list", static_cast<int>(l.columns.size()), flags,
                                                  ImVec2(w, c.h * kUnitY))) {
        for (size_t i = 0; i < l.columns.size(); ++i)
          ImGui::TableSetupColumn(U(l.columns[i]).c_str(), ImGuiTableColumnFlags_WidthFixed,
                                  i < l.widths.size() ? static_cast<float>(l.widths[i]) * 0.75f : 80.0f);
        ImGui::TableHeadersRow();
        for (size_t r = 0; r < l.rows.size(); ++r) {
          ImGui::TableNextRow();
          for (size_t k = 0; k < l.columns.size(); ++k) {
            ImGui::TableSetColumnIndex(static_cast<int>(k));
            std::string cell = k < l.rows[r].size() ? U(l.rows[r][k]) : "";
            if (k == 0) {
              std::string id = cell + "##row" + std::to_string(r);
              if (ImGui::Selectable(id.c_str(), static_cast<int>(r) == c.value,
                                    ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick)) {
                DlgUserSet(d, c.id, static_cast<int>(r));
                if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) DlgUserCommand(owner, c.id);
              }
            } else {
              ImGui::TextUnformatted(cell.c_str());
            }
          }
        }
        ImGui::EndTable();
      }
      break;
    }
    case DlgKind::Preview:
      if (SDL_Texture* t = preview.For(d)) {
        ImGui::SetCursorPos(ImVec2(static_cast<float>(d.preview_x), static_cast<float>(d.preview_y) + 28));
        ImGui::Image(reinterpret_cast<ImTextureID>(t), ImVec2(static_cast<float>(d.preview_w), static_cast<float>(d.preview_h)));
      }
      break;
    case DlgKind::Group: ImGui::TextUnformatted(label.c_str()); break;
  }
  ImGui::EndDisabled();
  ImGui::PopID();
}

void DrawControls(DlgModel& d, DlgModel& owner, bool first_frame, PreviewTexture& preview, float dy) {
  for (size_t i = 0; i < d.controls.size(); ++i) DrawControl(d, owner, d.controls[i], first_frame, preview, dy);
}

bool SaveShot(const std::string& path) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(g_sd.renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  if (SDL_RenderReadPixels(g_sd.renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3) != 0) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool ok = false;
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, rgb.data() + static_cast<size_t>(y) * w * 3);
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 && ok;
}

bool Present(DlgModel& d) {
  if (!g_sd.window || !g_sd.renderer || !ImGuiStart()) return false;
  ContextScope scope(g_sd.context);
  std::string shots = PlatformGetEnv("ZOLVAK_DIALOG_SHOTS");
  // A run on the virtual clock (a fixed number of frames) or driven by an input script has nobody
  // to answer: the dialog is answered as the headless backend answers it.
  if ((PlatformClockIsVirtual() || PlatformInputScriptActive()) && shots.empty()) return false;
  PreviewTexture preview;
  uint32_t last_timer = SDL_GetTicks();
  int frame_no = 0;
  std::string caption = U(d.caption) + "###dialog";
  while (d.end_code == -1) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
        DlgUserCommand(d, kDlgIdCancel);
        continue;
      }
      if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_RIGHT) {
        DlgUserRightClick(d);  // a right click anywhere is Cancel
        continue;
      }
      ImGui_ImplSDL2_ProcessEvent(&e);
    }
    // A termination signal ends the dialog; the message pump takes the end request after it.
    if (PlatformTermSignalTake()) {
      PlatformTermSignalRaise();
      DlgUserCommand(d, kDlgIdCancel);
      if (d.end_code == -1) d.end_code = kDlgIdCancel;
    }
    if (d.end_code != -1) break;
    if (d.on_timer && (d.timer_ms <= 0 || SDL_GetTicks() - last_timer >= static_cast<uint32_t>(d.timer_ms))) {
      last_timer = SDL_GetTicks();
      d.on_timer(d);
    }
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    ImVec2 size(d.width * kUnitX + 16, d.height * kUnitY + 36);
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    bool open = true;
    if (ImGui::Begin(caption.c_str(), &open, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
      DrawControls(d, d, frame_no == 0, preview, 0);
    }
    ImGui::End();
    if (!open) DlgUserCommand(d, kDlgIdCancel);
    ImGui::Render();
    SDL_SetRenderDrawColor(g_sd.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_sd.renderer);
    if (g_sd.frame) SDL_RenderCopy(g_sd.renderer, g_sd.frame, nullptr, nullptr);
    SdlImGuiRender(g_sd.renderer, ImGui::GetDrawData(), false);
    ++frame_no;
    if (!shots.empty() && frame_no >= kShotFrames) {
      std::string path = FsJoin(shots, "dialog-" + d.name + ".png");
      if (!SaveShot(path)) std::fprintf(stderr, "dialogs: cannot save %s\n", path.c_str());
      DlgUserCommand(d, kDlgIdCancel);
    }
    SDL_RenderPresent(g_sd.renderer);
    if (d.end_code == -1) SDL_Delay(10);
  }
  // Show the game's frame again.
  SDL_RenderClear(g_sd.renderer);
  if (g_sd.frame) SDL_RenderCopy(g_sd.renderer, g_sd.frame, nullptr, nullptr);
  SDL_RenderPresent(g_sd.renderer);
  return true;
}

}  // namespace

bool SdlDialogsModal(const std::string& shot, const SdlDialogsModalSteps& steps) {
  if (!g_sd.window || !g_sd.renderer || !ImGuiStart()) return false;
  // A context of its own over the dialogs' font atlas: a box may be asked for from inside a
  // dialog's frame (a button's handler), where the dialogs' context is in the middle of a frame.
  ImFontAtlas* fonts = nullptr;
  {
    ContextScope dialogs(g_sd.context);
    fonts = ImGui::GetIO().Fonts;
  }
  ImGuiContext* own = ImGui::CreateContext(fonts);
  ContextScope scope(own);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsLight();
  ImGui_ImplSDL2_InitForSDLRenderer(g_sd.window);
  struct OwnContext {
    ImGuiContext* context;
    ~OwnContext() {
      ImGui_ImplSDL2_Shutdown();
      ImGui::DestroyContext(context);
    }
  } own_context{own};
  const std::string shots = PlatformGetEnv("ZOLVAK_DIALOG_SHOTS");
  for (int frame_no = 0;; ++frame_no) {
    if (steps.before) steps.before();
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (!steps.event || !steps.event(e)) ImGui_ImplSDL2_ProcessEvent(&e);
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const bool open = steps.frame();
    ImGui::Render();
    SDL_SetRenderDrawColor(g_sd.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_sd.renderer);
    if (g_sd.frame) SDL_RenderCopy(g_sd.renderer, g_sd.frame, nullptr, nullptr);
    SdlImGuiRender(g_sd.renderer, ImGui::GetDrawData(), false);
    if (open && !shots.empty() && frame_no + 1 == kShotFrames) {
      std::string path = FsJoin(shots, shot + ".png");
      if (!SaveShot(path)) std::fprintf(stderr, "dialogs: cannot save %s\n", path.c_str());
      if (steps.on_shot) steps.on_shot();
    }
    SDL_RenderPresent(g_sd.renderer);
    if (!open) break;
    SDL_Delay(10);
  }
  SDL_RenderClear(g_sd.renderer);
  if (g_sd.frame) SDL_RenderCopy(g_sd.renderer, g_sd.frame, nullptr, nullptr);
  SDL_RenderPresent(g_sd.renderer);
  return true;
}

void SdlDialogsAttach(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* frame) {
  if (renderer != g_sd.renderer) ImGuiStop();
  g_sd.window = window;
  g_sd.renderer = renderer;
  g_sd.frame = frame;
  PlatformDialogSetPresenter(window && renderer ? Present : nullptr);
}
