// Dialog models drawn with Dear ImGui over the last frame (see sdl_dialogs.h).
#include "platform/sdl/sdl_dialogs.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_sdl.h>
#include <png.h>

#include <algorithm>
#include <cfloat>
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

// Runs modal dialogs on the attached window. SdlDialogsAttach registers Present, which loops over
// events, timer and drawing until the model's end_code is no longer -1; what the user does goes
// back to the model through the DlgUser calls. SdlDialogsModal runs a similar loop for drawing
// supplied by its caller. Both use the renderer, game frame, font and context in g_sd, so they
// show nothing before an attach. SdlDialogTextProblems checks the same layout without a window,
// and the notice keeps a window, renderer and context of its own in g_notice.
struct SdlDialogState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* frame = nullptr;
  SDL_Texture* font = nullptr;
  bool imgui_ready = false;
  ImGuiContext* context = nullptr;  // the dialogs' own, beside the menu bar's
};
// ImGuiStop destroys only the font texture and the context. The window, renderer and frame are
// borrowed from the caller of SdlDialogsAttach and must stay valid while a dialog runs.
SdlDialogState g_sd;

// Makes the dialogs' context current for the life of the object and gives the previous one
// (the menu bar's) back afterwards.
struct ContextScope {
  // Member initializers run before the constructor body, so this holds the context from before the
  // switch. Scopes can therefore nest, each undoing its own change.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  explicit ContextScope(ImGuiContext* c) { ImGui::SetCurrentContext(c); }
  ~ContextScope() { ImGui::SetCurrentContext(previous); }
};

// The dialog font (the templates' 9 points, 12 pixels) and one dialog unit in pixels.
constexpr float kFontPx = 12.0f;
constexpr float kUnitX = 1.6f, kUnitY = 1.75f;
constexpr float kLeft = 8, kTop = 28;  // the client area in the ImGui window
constexpr float kPageTop = 24;  // tab pages start below the tab bar
// Frames drawn before a shot is taken. ImGui applies some things, such as a requested tab
// selection, one frame late, so the first frame may not show the settled dialog.
constexpr int kShotFrames = 3;

// Tabs are drawn a little tighter than buttons, so that the eleven pages of the load dialog
// stand in one row.
constexpr float kTabPadX = 3, kTabGap = 2;

// The spacing the dialogs are drawn with (and measured with).
void DialogStyle(ImGuiStyle* st) {
  // The drawing contexts and the text check both get their spacing here, and ControlTexts and
  // ListColumnWidths compute with it. A value set in only one of those places would make the check
  // measure something other than what is drawn.
  st->FramePadding = ImVec2(4, 2);
  st->ItemInnerSpacing = ImVec2(4, 4);
  st->CellPadding = ImVec2(4, 2);
}

// Every character the dialogs' CP932 texts can hold: the Japanese ranges and the whole
// two-byte repertoire (♂, ♀, "…", "～" and the other symbols included).
const ImWchar* DialogGlyphRanges(ImFontAtlas* atlas) {
  // Built once and kept for the life of the program, because an ImGui atlas stores only the
  // pointer to its ranges and reads them when it is built.
  static ImVector<ImWchar> ranges;
  if (!ranges.empty()) return ranges.Data;
  ImFontGlyphRangesBuilder b;
  b.AddRanges(atlas->GetGlyphRangesJapanese());
  std::string all;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    // Lead bytes of two-byte characters are 0x81 to 0x9F and 0xE0 to 0xFC; the gap between them
    // holds the single-byte katakana. 0x7F is likewise no trail byte.
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const char ch[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      all += Cp932ToUtf8(std::string_view(ch, 2));
    }
  }
  b.AddText(all.c_str());
  b.BuildRanges(&ranges);
  return ranges.Data;
}

// The dialog font with the given glyphs (by default every CP932 character); ranges must
// outlive the atlas.
ImFont* DialogFontAdd(ImFontAtlas* atlas, const ImWchar* ranges = nullptr) {
  return SdlImGuiAddFont(atlas,
                         {"/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
                          "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                          "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"},
                         kFontPx, ranges ? ranges : DialogGlyphRanges(atlas));
}

// A new ImGui context of the dialogs' kind (no settings or log files, the light style), made
// current; the caller's scope gives the previous one back.
ImGuiContext* NewContext() {
  IMGUI_CHECKVERSION();
  ImGuiContext* c = ImGui::CreateContext();
  ImGui::SetCurrentContext(c);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsLight();
  return c;
}

bool ImGuiStart() {
  // Does the setup once and returns at once on later calls. imgui_ready is set only after the
  // context, the font texture and the SDL backend all exist, so ImGuiStop can rely on all three.
  if (g_sd.imgui_ready) return true;
  ContextScope scope(nullptr);  // gives back the context current before the new one
  g_sd.context = NewContext();
  ImGuiIO& io = ImGui::GetIO();
  DialogStyle(&ImGui::GetStyle());
  if (!DialogFontAdd(io.Fonts)) {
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
    // The SDL backend keeps its data in the current context, so the dialogs' context has to be
    // current for the shutdown, and the shutdown has to come before the context is destroyed.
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

// Maps a control's dialog units to pixels in the ImGui window. A control at 10, 20 with dy 0 lands
// at 10 * 1.6 + 8 = 24 and 20 * 1.75 + 28 = 63; dy moves the controls of a tab page down.
ImVec2 At(const DlgControl& c, float dy) { return ImVec2(c.x * kUnitX + kLeft, c.y * kUnitY + kTop + dy); }

// The preview of one model at a time (a tab page has its own).
struct PreviewTexture {
  SDL_Texture* tex = nullptr;
  int version = -1;
  const DlgModel* model = nullptr;
  ~PreviewTexture() {
    if (tex) SDL_DestroyTexture(tex);
  }
  // Returns the cached texture while the model's address and preview_version both match, else
  // builds a new one; null means there is nothing to draw. The struct owns the texture, so the
  // result is good only until the next rebuild or the end of the struct. Code that changes the
  // pixels must also change preview_version, or the old picture stays.
  SDL_Texture* For(const DlgModel& d) {
    if (d.preview.empty() || d.preview_w <= 0 || d.preview_h <= 0) return nullptr;
    if (tex && version == d.preview_version && model == &d) return tex;
    model = &d;
    if (tex) SDL_DestroyTexture(tex);
    tex = SDL_CreateTexture(g_sd.renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STATIC, d.preview_w, d.preview_h);
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives
    // 16.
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

// ---- Layout shared by the drawing and the text check ----------------------------------------

float TextWidth(const ImFont* font, const std::string& utf8) {
  return font->CalcTextSizeA(kFontPx, FLT_MAX, 0.0f, utf8.c_str()).x;
}
float FrameHeight(const ImGuiStyle& st) { return kFontPx + st.FramePadding.y * 2; }

// The lines of a text (ImGui draws "\n" as a line break).
std::vector<std::string> Lines(const std::string& utf8) {
  // Starts with one empty line so that back() is valid from the first character. An empty text
  // thus gives one empty line, and a trailing line break gives an empty last one.
  std::vector<std::string> out(1);
  for (char ch : utf8) {
    if (ch == '\n') out.emplace_back();
    else out.back() += ch;
  }
  return out;
}

// Content widths of the list's columns inside a table of table_w pixels. Each column asks for
// its stated width in the templates' font, scaled to ours, and never less than its widest
// text; when they do not fit, the columns with room to spare give it up in proportion. *fits
// is false when even the widest texts do not fit (the table then scrolls sideways).
std::vector<float> ListColumnWidths(const ImFont* font, const ImGuiStyle& st, const DlgList& l, float table_w,
                                    bool* fits) {
  // need is the width of a column's widest text, header included, and want is never below it. U
  // converts each cell from CP932 first, since the font measures UTF-8.
  const size_t n = l.columns.size();
  std::vector<float> want(n), need(n);
  for (size_t k = 0; k < n; ++k) {
    need[k] = TextWidth(font, U(l.columns[k]));
    for (const auto& row : l.rows)
      if (k < row.size()) need[k] = std::max(need[k], TextWidth(font, U(row[k])));
    want[k] = std::max(need[k], (k < l.widths.size() ? static_cast<float>(l.widths[k]) : 80.0f) * kFontPx / 12.0f);
  }
  // Takes off the vertical scrollbar, then for each column its padding on both sides and one pixel
  // of border. With 3 columns in 300 pixels and a 14 pixel scrollbar, 300 - 14 - 3 * 9 - 2 leaves
  // 257.
  float room = table_w - st.ScrollbarSize - static_cast<float>(n) * (st.CellPadding.x * 2 + 1) - 2;
  float sum = 0, slack = 0;
  for (size_t k = 0; k < n; ++k) sum += want[k], slack += want[k] - need[k];
  *fits = sum - slack <= room;
  // With no slack there is nothing to give up, and the division below would be by zero.
  if (sum <= room || slack <= 0) return want;
  // Wants of 100 and 100, needs of 40 and 90 and a room of 170 give sum 200 and slack 70, so give
  // is 30 / 70. The columns shrink to about 74.3 and 95.7, which fill the 170 exactly. The cap at
  // 1 stops each column at its need.
  float give = std::min(1.0f, (sum - room) / slack);
  for (size_t k = 0; k < n; ++k) want[k] -= (want[k] - need[k]) * give;
  return want;
}

// One text of a control: the size it needs as drawn and the room the control gives it, in pixels.
struct TextRoom {
  std::string text;  // UTF-8
  float text_w = 0, text_h = 0, room_w = 0, room_h = 0;
};

// The texts of a control as drawn; *ink_w and *ink_h get the size its drawing covers (for the
// overlap test).
std::vector<TextRoom> ControlTexts(const ImFont* font, const ImGuiStyle& st, const DlgModel& d, const DlgControl& c,
                                   float* ink_w, float* ink_h) {
  std::vector<TextRoom> out;
  const float w = c.w * kUnitX, h = c.h * kUnitY, frame = FrameHeight(st);
  const std::string label = U(c.label);
  // Appends one text with its room and returns the width it needs. extra_w stands for what is
  // drawn beside the text, such as padding, a check square or a combo's arrow.
  auto add = [&](const std::string& text, float room_w, float room_h, float extra_w = 0) {
    TextRoom t;
    t.text = text;
    t.text_w = TextWidth(font, text) + extra_w;
    t.text_h = kFontPx;
    t.room_w = room_w, t.room_h = room_h;
    out.push_back(t);
    return t.text_w;
  };
  *ink_w = w, *ink_h = std::min(h, frame);
  switch (c.kind) {
    case DlgKind::Button: add(label, w, h, st.FramePadding.x * 2); break;
    case DlgKind::Check:
    case DlgKind::Radio: {
      // ImGui draws the square as high as a frame: 12 + 2 * 2 = 16 pixels, so the label needs 16 +
      // 4 pixels besides its own width.
      float square = frame;
      *ink_w = add(label, w, h, square + st.ItemInnerSpacing.x);
      *ink_h = frame;
      out.back().text_h = frame;
      break;
    }
    // DrawControl gives the slider 70% of the width, so its label has the other 30% less the gap.
    // The 0.22 for an edit's label pairs with 0.78 there in the same way; change the two sides
    // together.
    case DlgKind::Trackbar: add(label, w * 0.3f - st.ItemInnerSpacing.x, h); break;
    case DlgKind::Edit:
      if (!label.empty()) add(label, w * 0.22f - st.ItemInnerSpacing.x, h);
      break;
    case DlgKind::Combo:
      // Every item is measured, not just the chosen one, as each can become the shown text. The
      // extra is the padding on both sides plus the square arrow button.
      for (const std::string& item : c.items) add(U(item), w, h, st.FramePadding.x * 2 + frame);
      break;
    case DlgKind::Static:
    case DlgKind::Group: {
      std::vector<std::string> lines = Lines(label);
      float widest = 0;
      for (const std::string& line : lines) widest = std::max(widest, add(line, w, h));
      *ink_w = widest;
      *ink_h = label.empty() ? 0 : kFontPx * static_cast<float>(lines.size());
      // Each line is checked against the control's height with the height of the whole block, so
      // three lines need 36 pixels even though each is 12 high.
      for (TextRoom& t : out) t.text_h = *ink_h;
      break;
    }
    case DlgKind::Tab: {
      float total = 0;
      // Adds up the row of tabs: texts of 30 and 40 pixels give 30 + 6 + 2 + 40 + 6 = 84. The
      // items are joined into one text so that CheckModel still tests all their glyphs.
      for (size_t i = 0; i < c.items.size(); ++i)
        total += TextWidth(font, U(c.items[i])) + kTabPadX * 2 + (i ? kTabGap : 0);
      TextRoom t;
      for (const std::string& item : c.items) t.text += U(item) + " | ";
      t.text_w = total, t.text_h = frame, t.room_w = w, t.room_h = h;
      out.push_back(t);
      break;
    }
    case DlgKind::List: {
      bool fits = true;
      std::vector<float> widths = ListColumnWidths(font, st, d.list, w, &fits);
      for (size_t k = 0; k < d.list.columns.size(); ++k) {
        add(U(d.list.columns[k]), widths[k], h);
        for (const auto& row : d.list.rows)
          if (k < row.size()) add(U(row[k]), widths[k], h);
      }
      if (!fits) {
        TextRoom t;
        t.text = "(the columns)";
        // One pixel more than the room is enough to pass the half-pixel tolerance in CheckModel,
        // so the list is reported.
        t.text_w = w + 1, t.room_w = w;
        out.push_back(t);
      }
      *ink_h = h;
      break;
    }
    case DlgKind::Preview: *ink_w = *ink_h = 0; break;
  }
  return out;
}

// Declared ahead because a tab control draws its page through DrawControls, which calls
// DrawControl again.
void DrawControls(DlgModel& d, DlgModel& owner, bool first_frame, PreviewTexture& preview, float dy);

// Draws one control and passes on what the user did with it. Values and texts go to d, the model
// that holds the control, which may be a tab page; commands go to owner, the outermost dialog. The
// two are the same model outside tab pages.
void DrawControl(DlgModel& d, DlgModel& owner, DlgControl& c, bool first_frame, PreviewTexture& preview, float dy) {
  if (!c.present || !c.visible) return;
  // Several controls may have id 0, so those take their place in the list plus 100000 instead: the
  // fourth gets 100003. This keeps fixed labels such as "##edit" distinct between controls.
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
        // The wrap position is an x in the window, not a width, hence the cursor's x is added.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + w);
        ImGui::TextUnformatted(label.c_str());
        ImGui::PopTextWrapPos();
      }
      break;
    case DlgKind::Edit: {
      std::string text = U(c.text);
      // The buffer holds at least the current text and its terminator, whatever text_max says:
      // text_max 20 asks for 41 bytes, but a text of 50 bytes gets 51. The copy below depends on
      // this.
      std::vector<char> buf(std::max<size_t>(c.text_max ? c.text_max * 2 + 1 : 1024, text.size() + 1), 0);
      std::copy(text.begin(), text.end(), buf.begin());
      ImGui::SetNextItemWidth(label.empty() ? w : w * 0.78f);  // room for the label at the right
      if (ImGui::InputText(label.empty() ? "##edit" : label.c_str(), buf.data(), buf.size()))
        DlgUserSetText(d, c.id, Utf8ToCp932(buf.data()));
      break;
    }
    case DlgKind::Combo: {
      ImGui::SetNextItemWidth(w);
      // A value outside the list, such as -1 for no choice, shows an empty box instead of reading
      // past the items.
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
      ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(kTabPadX, ImGui::GetStyle().FramePadding.y));
      ImGui::PushStyleVar(ImGuiStyleVar_ItemInnerSpacing, ImVec2(kTabGap, ImGui::GetStyle().ItemInnerSpacing.y));
      if (ImGui::BeginTabBar("##tabs", ImGuiTabBarFlags_FittingPolicyScroll)) {
        int selected = c.value;
        for (size_t i = 0; i < c.items.size(); ++i) {
          // ImGui keeps the selected tab itself, so the model's value is handed over only on the
          // first frame. Asking for it on later frames would undo the user's clicks.
          ImGuiTabItemFlags flags = first_frame && static_cast<int>(i) == selected ? ImGuiTabItemFlags_SetSelected : 0;
          bool open = ImGui::BeginTabItem(U(c.items[i]).c_str(), nullptr, flags);
          if (open) {
            ImGui::PopStyleVar(2);  // the page's controls have the dialog's spacing
            // On the first frame the open page may not yet be the requested one, so it is not
            // stored as the user's choice.
            if (static_cast<int>(i) != c.value && !first_frame) DlgUserSet(d, c.id, static_cast<int>(i));
            if (i < d.pages.size()) DrawControls(d.pages[i], owner, first_frame, preview, dy + kPageTop);
            // Pushes the tab spacing again after the page, so that the next tab is drawn with it
            // and the final PopStyleVar(2) finds its two entries.
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(kTabPadX, ImGui::GetStyle().FramePadding.y));
            ImGui::PushStyleVar(ImGuiStyleVar_ItemInnerSpacing, ImVec2(kTabGap, ImGui::GetStyle().ItemInnerSpacing.y));
            ImGui::EndTabItem();
          }
        }
        ImGui::EndTabBar();
      }
      ImGui::PopStyleVar(2);
      break;
    case DlgKind::List: {
      const DlgList& l = d.list;
      bool fits = true;
      std::vector<float> widths = ListColumnWidths(ImGui::GetFont(), ImGui::GetStyle(), l, w, &fits);
      ImGuiTableFlags flags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY;
      if (!fits) flags |= ImGuiTableFlags_ScrollX;
      // ImGui requires at least one column, so a list without columns draws nothing.
      if (!l.columns.empty() && ImGui::BeginTable("##list", static_cast<int>(l.columns.size()), flags,
                                                  ImVec2(w, c.h * kUnitY))) {
        for (size_t i = 0; i < l.columns.size(); ++i)
          ImGui::TableSetupColumn(U(l.columns[i]).c_str(), ImGuiTableColumnFlags_WidthFixed, widths[i]);
        ImGui::TableHeadersRow();
        for (size_t r = 0; r < l.rows.size(); ++r) {
          ImGui::TableNextRow();
          for (size_t k = 0; k < l.columns.size(); ++k) {
            ImGui::TableSetColumnIndex(static_cast<int>(k));
            std::string cell = k < l.rows[r].size() ? U(l.rows[r][k]) : "";
            if (k == 0) {
              // ImGui hides what follows "##" but counts it in the id, so rows with equal first
              // cells stay separate.
              std::string id = cell + "##row" + std::to_string(r);
              if (ImGui::Selectable(id.c_str(), static_cast<int>(r) == c.value,
                                    ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick)) {
                // The row is stored before the double click's command is sent, so a handler
                // reading the value finds the row that was clicked.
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
        // The preview's place and size are in pixels already, so the dialog unit scales do not
        // apply.
        ImGui::SetCursorPos(ImVec2(static_cast<float>(d.preview_x), static_cast<float>(d.preview_y) + kTop + dy));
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
  // Reads back what has been drawn on the renderer, so it has to run after drawing and before
  // SDL_RenderPresent, which leaves the back buffer undefined.
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(g_sd.renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  if (SDL_RenderReadPixels(g_sd.renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3) != 0) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool ok = false;
  // libpng reports errors by jumping back here with a nonzero result. The writing is then skipped,
  // ok stays false, and the cleanup below still runs.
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
  // fclose stands first so that the file is closed even when ok is false; its result also catches
  // data that failed to be flushed.
  return std::fclose(f) == 0 && ok;
}

bool Present(DlgModel& d) {
  // Runs one dialog until its end_code is set. A false return means nothing was shown and the
  // model was left untouched; true means the dialog ran to its end.
  if (!g_sd.window || !g_sd.renderer || !ImGuiStart()) return false;
  ContextScope scope(g_sd.context);
  std::string shots = PlatformGetEnv("ZOLVAK_DIALOG_SHOTS");
  // A run on the virtual clock (a fixed number of frames) or driven by an input script has nobody
  // to answer: the dialog is answered as the headless backend answers it.
  if ((PlatformClockIsVirtual() || PlatformInputScriptActive()) && shots.empty()) return false;
  PreviewTexture preview;
  uint32_t last_timer = SDL_GetTicks();
  int frame_no = 0;
  // ImGui makes the window's id only from "###" onward, so the window stays the same one whatever
  // the caption is.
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
      // A Cancel handler may leave the dialog open, but a termination has to end it, so the end
      // code is then forced.
      if (d.end_code == -1) d.end_code = kDlgIdCancel;
    }
    // Event handlers may have ended the dialog; leaving here keeps its timer from running and its
    // controls from being drawn once more.
    if (d.end_code != -1) break;
    // A timer_ms of 0 or less fires on each frame. The unsigned subtraction gives the right
    // elapsed time even when the tick counter wraps.
    if (d.on_timer && (d.timer_ms <= 0 || SDL_GetTicks() - last_timer >= static_cast<uint32_t>(d.timer_ms))) {
      last_timer = SDL_GetTicks();
      d.on_timer(d);
    }
    // The backend's call fills in the display size, time and mouse state that ImGui::NewFrame and
    // the size computation below use, so it comes first.
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // A dialog taller or wider than the window is shown at the window's size and scrolls.
    ImVec2 size(std::min(d.width * kUnitX + 16, io.DisplaySize.x), std::min(d.height * kUnitY + 36, io.DisplaySize.y));
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    bool open = true;
    if (ImGui::Begin(caption.c_str(), &open, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
      DrawControls(d, d, frame_no == 0, preview, 0);
    }
    // ImGui wants End after every Begin, also when Begin returned false, so it stands outside the
    // condition.
    ImGui::End();
    if (!open) DlgUserCommand(d, kDlgIdCancel);
    ImGui::Render();
    SDL_SetRenderDrawColor(g_sd.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_sd.renderer);
    if (g_sd.frame) SDL_RenderCopy(g_sd.renderer, g_sd.frame, nullptr, nullptr);
    SdlImGuiRender(g_sd.renderer, ImGui::GetDrawData(), false);
    ++frame_no;
    // Cancel normally ends the dialog here. If its handler keeps the dialog open, the condition
    // holds again on the next frame and the shot is written anew.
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

// Calls the steps in a fixed order on each frame: before, event for each waiting event, then frame
// between NewFrame and Render. steps.frame must be set, as it is called without a test; the other
// three may be empty. The box closes when frame returns false, after that last frame has been
// presented.
bool SdlDialogsModal(const std::string& shot, const SdlDialogsModalSteps& steps) {
  if (!g_sd.window || !g_sd.renderer || !ImGuiStart()) return false;
  // A context of its own over the dialogs' font atlas: a box may be asked for from inside a
  // dialog's frame (a button's handler), where the dialogs' context is in the middle of a frame.
  ImFontAtlas* fonts = nullptr;
  {
    ContextScope dialogs(g_sd.context);
    fonts = ImGui::GetIO().Fonts;
  }
  // A context made with a shared atlas does not own it, so destroying this one leaves the dialogs'
  // fonts in place.
  ImGuiContext* own = ImGui::CreateContext(fonts);
  ContextScope scope(own);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsLight();
  DialogStyle(&ImGui::GetStyle());
  ImGui_ImplSDL2_InitForSDLRenderer(g_sd.window);
  // Declared after scope, so it is destroyed before it: the backend shuts down while its own
  // context is still current, and only then does scope restore the previous context.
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
    // An event for which steps.event returns true is taken by the caller and does not reach ImGui.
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
    // The equality makes this a single shot, at frame_no 2. A box that closes sooner leaves none.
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
  // The font texture belongs to the renderer it was made with, so a change of renderer drops the
  // whole ImGui setup and the next dialog builds it again. Call this while the old renderer still
  // exists, since destroying a renderer frees its textures too.
  if (renderer != g_sd.renderer) ImGuiStop();
  g_sd.window = window;
  g_sd.renderer = renderer;
  g_sd.frame = frame;
  PlatformDialogSetPresenter(window && renderer ? Present : nullptr);
}

namespace {

const ImFont* MeasureFont() {
  // The atlas is kept for the life of the program and tried only once, so a missing font gives
  // null on later calls as well. Build works out the glyphs in memory and needs no renderer.
  static ImFontAtlas* atlas = nullptr;
  static ImFont* font = nullptr;
  if (!atlas) {
    atlas = new ImFontAtlas();
    font = DialogFontAdd(atlas);
    if (font && !atlas->Build()) font = nullptr;
  }
  return font;
}

struct Box {
  float x0, y0, x1, y1;
  // The strict comparisons let boxes touch: one ending at x 10 and another starting at x 10 do not
  // overlap.
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

std::string Describe(const DlgModel& d, const DlgControl& c) {
  char id[32];
  std::snprintf(id, sizeof(id), " control %d", c.id);
  return d.name + id + " \"" + U(c.label) + "\"";
}

// Adds a line to problems for each control outside its model, text too large for its room, missing
// glyph and pair of overlapping drawings, then does the same for the tab pages.
void CheckModel(const ImFont* font, const ImGuiStyle& st, const DlgModel& d, std::vector<std::string>* problems) {
  std::vector<std::pair<Box, const DlgControl*>> drawn;
  for (const DlgControl& c : d.controls) {
    if (!c.present || !c.visible) continue;
    if (c.kind != DlgKind::Preview && (c.x < 0 || c.y < 0 || c.x + c.w > d.width || c.y + c.h > d.height))
      if (c.kind != DlgKind::Combo || c.y + 14 > d.height)  // a combo's height holds its drop list
        problems->push_back(Describe(d, c) + ": outside the dialog");
    float ink_w = 0, ink_h = 0;
    for (const TextRoom& t : ControlTexts(font, st, d, c, &ink_w, &ink_h)) {
      char b[128];
      // The half pixel absorbs rounding in the scaled sizes.
      if (t.text_w > t.room_w + 0.5f || t.text_h > t.room_h + 0.5f) {
        std::snprintf(b, sizeof(b), ": \"%s\" needs %.0f x %.0f pixels, has %.0f x %.0f", t.text.c_str(), t.text_w,
                      t.text_h, t.room_w, t.room_h);
        problems->push_back(Describe(d, c) + b);
      }
      const char* p = t.text.c_str();
      while (*p) {
        unsigned int ch = 0;
        p += ImTextCharFromUtf8(&ch, p, nullptr);
        // Characters below 0x20, such as line breaks, have no glyph to look for. The lookup
        // without fallback matters: the plain one would return a substitute glyph and hide the
        // gap.
        if (ch >= 0x20 && !font->FindGlyphNoFallback(static_cast<ImWchar>(ch))) {
          std::snprintf(b, sizeof(b), ": no glyph for U+%04X", ch);
          problems->push_back(Describe(d, c) + b);
        }
      }
    }
    // Controls that hold others are left out of the overlap test.
    if (c.kind == DlgKind::Tab || c.kind == DlgKind::Preview || ink_w <= 0 || ink_h <= 0) continue;
    // Uses the size of the drawing, not the control's stated size, so templates whose rectangles
    // overlap only in empty parts are not reported.
    Box box{c.x * kUnitX, c.y * kUnitY, c.x * kUnitX + ink_w, c.y * kUnitY + ink_h};
    for (const auto& [other, oc] : drawn)
      if (box.Overlaps(other) && c.kind != DlgKind::List && oc->kind != DlgKind::List)
        problems->push_back(Describe(d, c) + ": drawn over" + Describe(d, *oc).substr(d.name.size()));
    drawn.push_back({box, &c});
  }
  // Each page starts with an empty list of drawn boxes, so its controls are not compared with
  // those of the dialog around it or of other pages.
  for (const DlgModel& page : d.pages) CheckModel(font, st, page, problems);
}

}  // namespace

std::vector<std::string> SdlDialogTextProblems(const DlgModel& d) {
  const ImFont* font = MeasureFont();
  if (!font) return {"no dialog font"};
  // A plain ImGuiStyle needs no ImGui context, which lets the check run with no dialog open.
  ImGuiStyle st;
  DialogStyle(&st);
  std::vector<std::string> problems;
  CheckModel(font, st, d, &problems);
  return problems;
}

// ---- The notice window ----------------------------------------------------------------------

namespace {

// window is null while no notice is shown, and SdlNoticeShow and SdlNoticeIsShown go by that.
// ranges lives here because the context's atlas keeps a pointer into it.
struct SdlNotice {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* font = nullptr;
  ImGuiContext* context = nullptr;
  ImVector<ImWchar> ranges;  // the glyphs of the notice's texts only
  std::string caption, text;
};
SdlNotice g_notice;

void NoticePaint() {
  ContextScope scope(g_notice.context);
  ImGuiIO& io = ImGui::GetIO();
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(g_notice.renderer, &w, &h);
  // This context has no SDL backend, so the size and the time step that ImGui needs for a frame
  // are set by hand. The step must be above zero; its exact length does not matter for a still
  // text.
  io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
  io.DeltaTime = 1.0f / 60.0f;
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::Begin("##notice", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
  ImVec2 size = ImGui::CalcTextSize(g_notice.text.c_str());
  // Centers the text by halving the space left over: a text 100 wide in 260 pixels starts at x 80.
  ImGui::SetCursorPos(ImVec2((io.DisplaySize.x - size.x) * 0.5f, (io.DisplaySize.y - size.y) * 0.5f));
  ImGui::TextUnformatted(g_notice.text.c_str());
  ImGui::End();
  ImGui::Render();
  SDL_SetRenderDrawColor(g_notice.renderer, 240, 240, 240, 255);
  SDL_RenderClear(g_notice.renderer);
  SdlImGuiRender(g_notice.renderer, ImGui::GetDrawData(), false);
  SDL_RenderPresent(g_notice.renderer);
}

}  // namespace

bool SdlNoticeShow(const std::string& caption_utf8, const std::string& text_utf8) {
  // A changed caption or text closes the notice and builds it anew, since the font holds only the
  // glyphs of the old text. The same texts just repaint the open window.
  if (g_notice.window && (caption_utf8 != g_notice.caption || text_utf8 != g_notice.text)) SdlNoticeClose();
  if (!g_notice.window) {
    // The template's 163 x 31 units.
    const int w = static_cast<int>(163 * kUnitX), h = static_cast<int>(31 * kUnitY);
    g_notice.window = SDL_CreateWindow(caption_utf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                       SDL_WINDOW_SHOWN);
    if (!g_notice.window) return false;
    g_notice.renderer = SDL_CreateRenderer(g_notice.window, -1, 0);
    // A second try with the software renderer, for systems where the default choice cannot be
    // created.
    if (!g_notice.renderer) g_notice.renderer = SDL_CreateRenderer(g_notice.window, -1, SDL_RENDERER_SOFTWARE);
    if (!g_notice.renderer) {
      SdlNoticeClose();
      return false;
    }
    g_notice.caption = caption_utf8;
    g_notice.text = text_utf8;
    // Remembers the context current now, so that the new one made by NewContext does not stay
    // current on any way out of this block, the failing one included.
    ContextScope scope(nullptr);
    g_notice.context = NewContext();
    ImGuiIO& io = ImGui::GetIO();
    ImFontGlyphRangesBuilder b;
    b.AddRanges(io.Fonts->GetGlyphRangesDefault());
    b.AddText(text_utf8.c_str());
    b.BuildRanges(&g_notice.ranges);
    if (!DialogFontAdd(io.Fonts, g_notice.ranges.Data)) io.Fonts->AddFontDefault();
    g_notice.font = SdlImGuiFontTexture(g_notice.renderer, io.Fonts);
    if (!g_notice.font) {
      SdlNoticeClose();
      return false;
    }
  }
  NoticePaint();
  return true;
}

// Also cleans up a half-built notice, as each part is tested first. The order matters: the context
// and its atlas go before ranges is cleared, and the texture goes before its renderer, which would
// otherwise free it first.
void SdlNoticeClose() {
  if (g_notice.context) ImGui::DestroyContext(g_notice.context);
  if (g_notice.font) SDL_DestroyTexture(g_notice.font);
  if (g_notice.renderer) SDL_DestroyRenderer(g_notice.renderer);
  if (g_notice.window) SDL_DestroyWindow(g_notice.window);
  g_notice.context = nullptr;
  g_notice.font = nullptr;
  g_notice.renderer = nullptr;
  g_notice.window = nullptr;
  g_notice.ranges.clear();
  g_notice.caption.clear();
  g_notice.text.clear();
}

bool SdlNoticeIsShown() { return g_notice.window != nullptr; }
