// The save commands: save points and their gates, slots, titles and dates, the file dialogs,
// thumbnails and the system screens.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "script/bytecode.h"
#include "script/dispatch.h"
#include "script/error.h"
#include "script/save.h"
#include "script/save_root.h"
#include "script/thread.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"

namespace {

// The click-area list that system_screen_enter set aside.
void* g_click_aside = nullptr;

// ---- thumbnails ----

// Reduces the rectangle (rx, ry, rw, rh) of a 24-bit page to ow x oh pixels by the four-sample
// rule: output pixel (x, y) takes the cell of (rw / ow) x (rh / oh) pixels whose corner is
// (rx + x * rw / ow, ry + y * rh / oh), and each channel is the mean of four samples in it.
// Samples outside the page read its nearest edge pixel. ow and oh are positive.
void ThumbReduce(const TSavePageView& v, int32_t rx, int32_t ry, int32_t rw, int32_t rh, int32_t ow, int32_t oh,
                 uint8_t* out) {
  // Each axis uses the fifths 1, 2, 3 and 4 once, so the samples never share a row or column in a
  // cell of at least 5 x 5. A 4 x 4 cell gives offsets (0,0), (3,1), (2,3), (1,2).
  static constexpr int kSample[4][2] = {{1, 1}, {4, 2}, {3, 4}, {2, 3}};  // fifths of the cell
  // The division rounds down. When enlarging, the cell size is 0 and all four samples fall on the
  // same pixel.
  int64_t cw = rw / ow, ch = rh / oh;
  // n must be positive, since a width of 0 would give index -1; callers check the page size first.
  auto clamp = [](int64_t a, int32_t n) -> int64_t { return a < 0 ? 0 : a >= n ? n - 1 : a; };
  for (int32_t y = 0; y < oh; ++y) {
    int64_t cy = ry + int64_t{y} * rh / oh;
    for (int32_t x = 0; x < ow; ++x) {
      // The corner is computed from the full width, not as x * cw, so the remainder is spread over
      // the output: with rw 100 and ow 30, column 29 starts at 96 instead of 87.
      int64_t cx = rx + int64_t{x} * rw / ow;
      unsigned sum[3] = {0, 0, 0};
      for (const auto& s : kSample) {
        int64_t px = clamp(cx + s[0] * cw / 5, v.width);
        int64_t py = clamp(cy + s[1] * ch / 5, v.height);
        const uint8_t* p = v.pixels + py * v.stride + px * 3;
        for (int c = 0; c < 3; ++c) sum[c] += p[c];
      }
      uint8_t* o = out + (size_t(y) * size_t(ow) + size_t(x)) * 3;
      // Four samples sum to at most 1020, so the shifted mean fits a byte.
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(sum[c] >> 2);
    }
  }
}

bool ThumbSizeOk(int32_t w, int32_t h) {
  return w > 0 && h > 0 && int64_t{w} * h * 3 <= kSaveThumbMaxBytes;
}

bool View24(int32_t page, TSavePageView* v) {
  return SaveHooks().page_view(page, v) && v->bgr24 && v->pixels && v->width > 0 && v->height > 0;
}

// Returns 0 on every path, so a script cannot tell failure from the result. A size of 0 or less
// drops the current thumbnail, while an oversized request or a bad page leaves the earlier one in
// place.
int32_t ThumbnailCapture(int32_t w, int32_t h, std::optional<int32_t> page) {
  TSaveThumbnail& t = SaveThumbnailCurrent();
  if (w <= 0 || h <= 0) {
    // No cells to divide the page into: no thumbnail.
    SaveThumbnailFree();
    return 0;
  }
  if (!ThumbSizeOk(w, h)) {
    VmReportError("thumbnail_capture: size %d x %d is too large", w, h);
    return 0;
  }
  TSavePageView v;
  // The front page is asked for only when the script gave no page.
  if (!View24(page ? *page : SaveHooks().front_page(), &v)) {
    VmReportError("thumbnail_capture: no such 24-bit page");
    return 0;
  }
  // A buffer of the same size is reused without clearing, because ThumbReduce writes every byte of
  // it.
  if (t.w != w || t.h != h) {
    t.bgr.assign(size_t(w) * size_t(h) * 3, 0);
    t.w = w;
    t.h = h;
  }
  ThumbReduce(v, 0, 0, v.width, v.height, w, h, t.bgr.data());
  return 0;
}

// Gives -1 both when there is no consistent thumbnail and when the hook reports that nothing was
// visible.
int32_t ThumbnailDraw(int32_t page, int32_t x, int32_t y) {
  const TSaveThumbnail& t = SaveThumbnailCurrent();
  if (t.w <= 0 || t.h <= 0 || t.bgr.size() != size_t(t.w) * size_t(t.h) * 3) return -1;
  return SaveHooks().page_put(page, x, y, t.bgr.data(), t.w, t.h, TSavePut::Draw) == 0 ? 0 : -1;
}

int32_t SaveThumbnailDraw(int32_t slot, int32_t page, int32_t x, int32_t y) {
  // The file's picture goes into a local, so the current thumbnail that the next save writes is
  // not changed.
  TSaveThumbnail t;
  if (!SaveSlotThumbnail(slot, &t)) return -1;
  return SaveHooks().page_put(page, x, y, t.bgr.data(), t.w, t.h, TSavePut::Draw) == 0 ? 0 : -1;
}

int32_t MakeThumbnail(int32_t src, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dst, int32_t tx, int32_t ty,
                      int32_t ow, int32_t oh) {
  TSavePageView sv, dv;
  bool have_src = SaveHooks().page_view(src, &sv), have_dst = SaveHooks().page_view(dst, &dv);
  if (!have_src || !have_dst) {
    VmReportError(Cp932Lit("make_thumbnail: 作成元ページが存在しません"));
    return 0;
  }
  if (!sv.bgr24 || !dv.bgr24 || !sv.pixels || sv.width <= 0 || sv.height <= 0) {
    VmReportError(Cp932Lit("make_thumbnail: 24Bitのみのサポートです"));
    return 0;
  }
  // An empty output has no cells to divide the source into: nothing is drawn.
  if (!ThumbSizeOk(ow, oh)) return 0;
  // The reduced picture is complete in its own buffer before page_put changes dst, so src and dst
  // may be the same page.
  std::vector<uint8_t> bgr(size_t(ow) * size_t(oh) * 3);
  ThumbReduce(sv, x, y, w, h, ow, oh, bgr.data());
  SaveHooks().page_put(dst, tx, ty, bgr.data(), ow, oh, TSavePut::Reduce);
  return 0;
}

// ---- save points and slots ----

int CmdSavePoint(int argc, int discard) {
  // The title is stored before the gates are tested, so it changes even when no snapshot is taken.
  // Clearing the whole field first keeps bytes of a longer earlier title out of the image; text is
  // cut at 127 bytes.
  if (argc >= 1) {
    const TValue* v = VmStackArg(0);
    if (v->type == kTypeString && v->str) {
      char* title = SaveImageCurrent().header.title;
      std::memset(title, 0, kSaveTitleSize);
      std::snprintf(title, kSaveTitleSize, "%s", StrText(v->str));
    }
  }
  if (SaveIsAllowed() && SavePointsEnabled()) {
    // Another thread may run this command; only when thread(0) itself runs it does its top frame
    // stand on the command and need moving back.
    TThread* t0 = ThreadFindById(0);
    SavePointTake(t0 != nullptr && VmCurrentThread() == t0);
  }
  // The base is taken before the result is pushed, because it must mark where the arguments begin.
  // With sp 12 and one argument it is 11.
  int32_t base = g_vm.frame->sp - argc;
  VmPushInt(0);
  VmStackCut(base, g_vm.frame->sp, discard);
  return 0;
}

// Returns 0 without writing when saving is not allowed. Writing the last save straight after a
// load is also skipped once: the flag is cleared here, so a second call with slot -1 does write.
// Numbered and quick slots are written regardless of that flag.
int32_t SaveSlot(int32_t slot) {
  if (!SaveIsAllowed()) return 0;
  bool last = slot < 0 || slot == kSaveSlotLast;
  bool ok = true;
  if (!last || !SaveJustLoaded()) ok = SaveFileWrite(SaveDataHostPath(SaveSlotFileName(slot)));
  SaveJustLoadedSet(false);
  return ok ? 0 : -1;
}

// A missing file gives -1 silently, a damaged one also reports why. SaveLoadStart may run only
// after a good check, since it changes interpreter state and the check does not.
int32_t LoadSlot(int32_t slot) {
  std::string path = SaveDataHostPath(SaveSlotFileName(slot));
  std::string why;
  switch (SaveLoadCheck(path, &why)) {
    case SaveLoadResult::Missing: return -1;
    case SaveLoadResult::Damaged:
      VmReportError("load_slot: save file [%s] is damaged and is not loaded: %s", SaveSlotFileName(slot).c_str(),
                    why.c_str());
      return -1;
    case SaveLoadResult::Started: break;
  }
  SaveLoadStart();
  return 0;
}

int32_t SaveDelete(int32_t slot) {
  // Always the numbered form of the number, whatever the slot would name when saving (a
  // negative number gives "zolvak_-001.sav", never the last save).
  FsRemove(SaveDataHostPath(SaveNumberedFileName(slot)));
  // The result is -1 whether or not a file was removed.
  return -1;
}

std::string SaveTitle(int32_t slot) { return SaveReadTitle(slot); }
std::string SaveDate(int32_t slot) { return SaveReadDate(slot); }

std::string DateTimeString() {
  PlatformLocalTime t = PlatformLocalTimeNow();
  char buf[64];
  // The order is month, day, year, with the year cut to two digits: 2007 shows as 07.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d", t.month, t.day, t.year % 100, t.hour, t.minute,
                t.second);
  return buf;
}

// The text is the title in the save image, as last set by save_point or brought in with a loaded
// image.
std::string MessageTextGet() { return SaveImageCurrent().header.title; }

int32_t SaveDialog() {
  std::string path;
  // Cancelling returns before the just-loaded flag is touched; once a path is chosen, the flag is
  // cleared even if the write fails.
  if (SaveHooks().save_by_name_dialog(1, SaveImageCurrent().header.title, &path) != 0) return -1;
  bool ok = SaveFileWrite(path);
  SaveJustLoadedSet(false);
  return ok ? 0 : -1;
}

int32_t LoadDialog() {
  std::string path;
  if (SaveHooks().save_by_name_dialog(0, "", &path) != 0) return -1;
  std::string why;
  SaveLoadResult r = SaveLoadByName(path, &why);
  if (r == SaveLoadResult::Damaged)
    VmReportError("load_dialog: [%s] is not a good save file: %s", path.c_str(), why.c_str());
  // Cancelled, missing and damaged all give -1; only damaged reports an error.
  return r == SaveLoadResult::Started ? 0 : -1;
}

// ---- gates ----

int32_t SavePointEnable() {
  SavePointsSetEnabled(true);
  return 0;
}
int32_t SavePointDisable() {
  // The old state is read before it is changed and returned, so a script can enable save points
  // again only if they were enabled before.
  bool was = SavePointsEnabled();
  SavePointsSetEnabled(false);
  return was ? 1 : 0;
}
int32_t SaveEnable() {
  SaveSetAllowed(true);
  VmHooks().menu_refresh();
  return 0;
}
int32_t SaveDisable() {
  bool was = SaveIsAllowed();
  // The flag changes before the menu refresh, so a refresh that reads it sees the new state.
  SaveSetAllowed(false);
  VmHooks().menu_refresh();
  return was ? 1 : 0;
}
int32_t SaveDisabled() { return SaveIsAllowed() ? 0 : 1; }

// ---- system screens ----

int32_t SystemScreenEnter() {
  TSaveHooks& h = SaveHooks();
  // The event id must be read before sys_event_clear. Without an event the screen gets id 9999,
  // because 0 stands for no open screen.
  int32_t event = h.sys_event_current();
  h.open_screen_set(event != 0 ? event : 9999);
  h.sys_event_clear();
  h.movie_hide();
  if (TThread* t = VmCurrentThread()) {
    if (!g_click_aside) {
      g_click_aside = t->click_areas;
    } else {
      // Entered again without leaving: the list set aside first stays aside.
      h.click_areas_free(t->click_areas);
    }
    // Ownership has passed to g_click_aside or the list was freed, so the thread must not keep the
    // pointer; the system screen starts with an empty list.
    t->click_areas = nullptr;
  }
  return 0;
}

int32_t SystemScreenLeave() {
  TSaveHooks& h = SaveHooks();
  h.open_screen_set(0);
  h.movie_show();
  h.sys_event_clear();
  if (TThread* t = VmCurrentThread()) {
    // The screen's own list is freed before the pointer is overwritten with the one set aside.
    // Clearing g_click_aside then leaves the thread as sole owner; otherwise
    // SaveClickAreasFreeAside would later free a list still in use.
    h.click_areas_free(t->click_areas);
    t->click_areas = g_click_aside;
    g_click_aside = nullptr;
  }
  return 0;
}

}  // namespace

// Checks only the magic and the thumbnail size, not the rest of the save. *out may already hold a
// new width and height when this returns false, so use it only on true.
bool SaveSlotThumbnail(int32_t slot, TSaveThumbnail* out) {
  std::string path = SaveDataHostPath(SaveSlotFileName(slot));
  FILE* f = FsOpen(path, "rb");
  if (!f) return false;
  std::vector<uint8_t> head(kSaveImageSize);
  bool ok = std::fread(head.data(), 1, head.size(), f) == head.size() &&
            std::memcmp(head.data(), kSaveMagic, sizeof kSaveMagic) == 0;
  if (ok) {
    out->w = CodeI32(head.data() + kSaveOffThumbW);
    out->h = CodeI32(head.data() + kSaveOffThumbH);
    ok = ThumbSizeOk(out->w, out->h);
    // The file must hold the whole thumbnail before room is made for it.
    FsEntry e;
    // A 160 x 120 thumbnail takes 57,600 bytes, so the file must have at least 99,552.
    ok = ok && FsStat(path, &e) && e.size >= kSaveImageSize + uint64_t(out->w) * uint64_t(out->h) * 3;
    if (ok) {
      out->bgr.resize(size_t(out->w) * size_t(out->h) * 3);
      // The first read stopped at the end of the image, which is where the thumbnail begins, so no
      // seek is needed.
      ok = std::fread(out->bgr.data(), 1, out->bgr.size(), f) == out->bgr.size();
    }
  }
  std::fclose(f);
  return ok;
}

void SaveClickAreasFreeAside() {
  // Clearing the pointer afterwards makes a repeated call harmless.
  if (g_click_aside) SaveHooks().click_areas_free(g_click_aside);
  g_click_aside = nullptr;
}

void SaveCommandsRegister() {
  // Registered as Direct because it takes argc and reads its optional title from the stack itself;
  // the others are typed functions.
  VmCommandRegister(0xF8004993u, VmCommandKind::Direct, CmdSavePoint);
  VmCommandRegisterTyped<SaveSlot>(0x89018DD1u);
  VmCommandRegisterTyped<LoadSlot>(0x3A3CA0F1u);
  VmCommandRegisterTyped<SaveDelete>(0x168EFCB7u);
  VmCommandRegisterTyped<SaveTitle>(0x65075141u);
  VmCommandRegisterTyped<SaveDate>(0xA549E852u);
  VmCommandRegisterTyped<DateTimeString>(0x8CD709F9u);
  VmCommandRegisterTyped<MessageTextGet>(0x4C99B0EAu);
  VmCommandRegisterTyped<SaveDialog>(0x8F874E29u);
  VmCommandRegisterTyped<LoadDialog>(0x3CBA6309u);
  VmCommandRegisterTyped<ThumbnailCapture>(0x9143DC9Eu);
  VmCommandRegisterTyped<SaveThumbnailDraw>(0x78A6A112u);
  VmCommandRegisterTyped<ThumbnailDraw>(0x89CE8C53u);
  VmCommandRegisterTyped<MakeThumbnail>(0xE91B0504u);
  VmCommandRegisterTyped<SavePointEnable>(0x1BB47604u);
  VmCommandRegisterTyped<SavePointDisable>(0x7C3B36C5u);
  VmCommandRegisterTyped<SaveEnable>(0x4D849AA6u);
  VmCommandRegisterTyped<SaveDisable>(0x44B5C4EDu);
  VmCommandRegisterTyped<SaveDisabled>(0x4FFAB7C4u);
  VmCommandRegisterTyped<SystemScreenEnter>(0xC438BA98u);
  VmCommandRegisterTyped<SystemScreenLeave>(0x3378635Du);
}
