// The save module's hooks over graphics pages, the movie window, the click areas and the sound
// model's block.
#include "shell/save_wiring.h"

#include <cstring>
#include <vector>

#include "graphics/movie.h"
#include "graphics/page.h"
#include "graphics/pixel_ops.h"
#include "graphics/present.h"
#include "graphics/page_marks.h"
#include "script/save.h"
#include "shell/dialogs/loadsave_dialog.h"
#include "shell/input_click_areas.h"
#include "sound/sound.h"
#include "text/console.h"
#include "text/history.h"

namespace {

int32_t FrontPage() { return PageHandle(FrontBufferGet()); }

bool PageView(int32_t page, TSavePageView* out) {
  TPage* p = PageFromHandle(page);
  if (!p) return false;
  out->width = p->width;
  out->height = p->height;
  out->stride = p->stride;
  out->bgr24 = p->eight_bit == 0;
  out->pixels = p->pixels;
  return true;
}

// The picture goes into a temporary 24-bit page, which is copied clipped onto the target.
int PagePut(int32_t page, int32_t x, int32_t y, const uint8_t* bgr, int32_t w, int32_t h, TSavePut how) {
  TPage* dst = PageFromHandle(page);
  if (!dst || dst->eight_bit || w <= 0 || h <= 0) return -1;
  TPage* tmp = PageCreate24Raw(w, h);
  if (!tmp) return -1;
  for (int32_t row = 0; row < h; ++row)
    std::memcpy(PageRow(tmp, row), bgr + size_t(row) * size_t(w) * 3, size_t(w) * 3);
  TRect sr{0, 0, w, h}, dr{x, y, w, h};
  int r = -1;
  if (PageClipCopy(tmp, &sr, dst, &dr) == 0) {
    GrpCopy(tmp, sr, dst, dr);
    if (how == TSavePut::Reduce && dst->alpha) PageFillRect(dst->alpha, dr, 0);
    if (how == TSavePut::Draw) PageMarkDirty(dst, dr);
    r = 0;
  }
  PageFree(tmp, 1);
  return r;
}

// The sound model writes its block at its offset in a whole header; the save image keeps the
// block alone.
static_assert(kSaveSoundSize == kSoundSaveBytes, "the save image's sound block is the model's");
void SoundBlockSave(uint8_t* block) {
  std::vector<uint8_t> header(kSoundSaveEnd, 0);
  std::memcpy(header.data() + kSoundSaveOffset, block, kSoundSaveBytes);
  SoundSave(header.data(), header.size());
  std::memcpy(block, header.data() + kSoundSaveOffset, kSoundSaveBytes);
}
void SoundBlockRestore(const uint8_t* block) {
  std::vector<uint8_t> header(kSoundSaveEnd, 0);
  std::memcpy(header.data() + kSoundSaveOffset, block, kSoundSaveBytes);
  SoundRestore(header.data(), header.size());
}

// The file-name dialog of the load and save dialogs: 0 with the chosen host path.
int ByNameDialog(int mode, const char* title, std::string* host_path) {
  return SaveByNameDialog(host_path, mode, title);
}

// A click-area list set aside by the system screens.
void ClickAreasFree(void* list) { delete static_cast<std::vector<TClickArea>*>(list); }

}  // namespace

void SaveHooksInstall() {
  TSaveHooks& h = SaveHooks();
  h.front_page = FrontPage;
  h.page_view = PageView;
  h.page_put = PagePut;
  h.movie_hide = MovieHide;
  h.movie_show = MovieShow;
  h.click_areas_free = ClickAreasFree;
  h.history_area = HistoryBufferArea;
  h.message_flag_get = MessageFlagGet;
  h.save_by_name_dialog = ByNameDialog;
  h.sound_save = SoundBlockSave;
  h.sound_restore = SoundBlockRestore;
}
