// Screen capture to BMP, the capture dialog and the front-buffer commands.
#include "graphics/capture.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/registry.h"
#include "base/window.h"
#include "graphics/capture_format.h"
#include "graphics/dirty_grid.h"
#include "graphics/grp_error.h"
#include "graphics/media_hooks.h"
#include "graphics/page.h"
#include "graphics/present.h"
#include "graphics/page_marks.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/filedialog.h"
#include "platform/fs.h"
#include "platform/window.h"

namespace {

// Saves the shown picture to disk and switches which page is shown. CaptureScreenDialog drives a
// save: it gathers folder and prefix, lets CaptureProposedName build the file name, and hands the
// player's choice to CaptureWriteBmp, whose result decides whether the folder is remembered. The
// cached prefix is the only state kept in this file's own variables. set_frontbuffer stands apart
// from that path: it moves one count from the old front page's dirty grid to the new one's.
constexpr const char* kCapFolderValue = "CapFolder";
constexpr size_t kCapFolderMax = 259;
constexpr size_t kTitleMax = 260;

// Guards g_prefix: once set, a changed CAPTURE_NAME goes unnoticed until CaptureStateReset. A
// separate flag is needed because an empty prefix is a valid cached value.
bool g_prefix_read = false;
std::string g_prefix;

// Stores the low 16 bits, low byte first, so 24 becomes 18 00 in hex. Both at and at + 1 must lie
// inside the vector.
void Put16(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  (*out)[at] = uint8_t(v);
  (*out)[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  Put16(out, at, v);
  Put16(out, at + 2, v >> 16);
}

std::string TwoDigits(int v) {
  char buf[16];
  // The double modulo keeps the result in 0 to 99 even for negative input: 2031 gives "31", -1
  // gives "99".
  std::snprintf(buf, sizeof(buf), "%02d", ((v % 100) + 100) % 100);
  return buf;
}

// The capture folder: the registry value, or "savedata" in the current folder.
std::string CaptureFolder() {
  std::string def = FsJoin(FsCurrentDir(), "savedata");
  char buf[kCapFolderMax + 1];
  RegReadAppStr(EnvRegGlobal(), EnvRegLocal(), kCapFolderValue, def.c_str(), buf, sizeof(buf));
  return buf;
}

std::string Prefix() {
  if (GrpRunMode() == 1) {
    if (!g_prefix_read) {
      char buf[kRegMaxValue + 1];
      EnvGetStr("CAPTURE_NAME", buf, sizeof(buf), kCaptureNameDefault);
      g_prefix = buf;
      g_prefix_read = true;
    }
    return g_prefix;
  }
  // Outside run mode 1 the title is read afresh for each capture, so the name follows title
  // changes.
  std::string title = PlatformWindowTitle();
  if (title.size() > kTitleMax - 1) title.resize(kTitleMax - 1);
  return title;
}

}  // namespace

int CaptureWriteBmp(const std::string& host_path) {
  TPage* front = FrontBufferGet();
  // The row copy below takes 3 bytes per pixel, which an 8-bit page does not have.
  if (!front || front->eight_bit) return 1;
  TRect r;
  PresentVisibleRect(&r);
  // Only the part that lies on the page is written; nothing visible is no capture.
  if (PageClipRect(front, &r)) return 1;
  const uint32_t w = uint32_t(r.w), h = uint32_t(r.h);
  // Bytes per stored row including padding: a width of 5 needs 15 bytes and takes 16.
  const uint64_t row = uint64_t(PageStrideFor(int32_t(w), false));
  constexpr int kInfo = kBmpFileHeaderSize;
  std::vector<uint8_t> head(kCapturePixelOffset, 0);
  head[0] = 'B';
  head[1] = 'M';
  // For 640 x 480 this is 54 + 480 * 1920 + 2 = 921656.
  Put32(&head, kCaptureFileSizeField, uint32_t(kCapturePixelOffset + h * row + kCaptureTrailerSize));
  Put32(&head, kBmpPixelOffsetField, kCapturePixelOffset);
  Put32(&head, kInfo, kBmpInfoSize);
  Put32(&head, kInfo + kBmpInfoWidth, w);
  Put32(&head, kInfo + kBmpInfoHeight, h);
  Put16(&head, kInfo + kCaptureInfoPlanes, kCapturePlanes);
  Put16(&head, kInfo + kBmpInfoBitCount, kCaptureBitCount);
  Put32(&head, kInfo + kBmpInfoCompression, kBmpCompressionNone);
  // Opened only after the checks above, so a refused capture leaves an existing file untouched.
  FILE* f = FsOpen(host_path, "wb");
  if (!f) return 1;
  bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
  // Zeroed once; the copy overwrites only the pixel bytes, so the padding at the end stays zero in
  // each row.
  std::vector<uint8_t> line(row, 0);
  // Starts at the lowest visible row because the file stores rows bottom-up. y must be signed:
  // with r.y = 0 the loop ends when y reaches -1.
  for (int64_t y = int64_t(r.y) + r.h - 1; ok && y >= r.y; --y) {
    const uint8_t* src = PageRow(front, int32_t(y)) + int64_t(r.x) * 3;
    std::copy(src, src + size_t(w) * 3, line.begin());
    ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  }
  const uint8_t trailer[kCaptureTrailerSize] = {0, 0};
  ok = ok && std::fwrite(trailer, 1, sizeof(trailer), f) == sizeof(trailer);
  // fclose stands first so that the file is closed even after a failed write; buffered data may
  // also fail only here.
  ok = std::fclose(f) == 0 && ok;
  // A file cut short is not a capture: it goes rather than stay behind half written.
  if (!ok) {
    FsRemove(host_path);
    return 1;
  }
  return 0;
}

std::string CaptureProposedName(const std::string& prefix_cp932) {
  // The prefix comes from the settings or the window title: only the characters that keep the
  // name one plain file name inside the folder are taken over.
  std::string prefix;
  for (size_t i = 0; i < prefix_cp932.size();) {
    // Steps by whole characters, since the second byte of a CP932 pair can equal a backslash (83
    // 5C is one character). Replacing that byte would corrupt the text, hence the n == 1 test
    // below.
    size_t n = Cp932CharLen(prefix_cp932, i);
    uint8_t c = uint8_t(prefix_cp932[i]);
    if (n == 1 && (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':'))
      prefix += '_';
    else
      prefix.append(prefix_cp932, i, n);
    i += n;
  }
  if (prefix == "." || prefix == "..") prefix = "_";
  PlatformLocalTime t = PlatformLocalTimeNow();
  char buf[kTitleMax + 128];
  // The fixed part adds 31 bytes, so a title prefix of at most 259 bytes fits the 388-byte buffer.
  // The TwoDigits temporaries live until the call ends, which keeps their c_str pointers valid.
  std::snprintf(buf, sizeof(buf), Cp932Lit("%s(%s年%s月%s日 %s時%s分%s秒).bmp"), prefix.c_str(),
                TwoDigits(t.year).c_str(), TwoDigits(t.month).c_str(), TwoDigits(t.day).c_str(),
                TwoDigits(t.hour).c_str(), TwoDigits(t.minute).c_str(), TwoDigits(t.second).c_str());
  return buf;
}

int CaptureScreenDialog() {
  TGraphicsMediaHooks& hooks = GraphicsMediaHooks();
  std::string folder = CaptureFolder();
  TPage* front = FrontBufferGet();
  int result = -1;
  std::string chosen;
  if (front && !front->eight_bit) {
    std::string name = CaptureProposedName(Prefix());
    // A folder that is gone (or was never made) is not offered; the current one is.
    std::string start = FsIsDir(folder) ? folder : FsCurrentDir();
    hooks.ime_enable();
    CallModalHook();
    PlatformSaveDialogSpec spec;
    spec.caption = Cp932Lit("画面の保存(キャプチャ)");
    spec.filter_name = "BMP Files (*.BMP)";
    spec.filter_glob = "*.bmp";
    spec.default_ext = "bmp";
    // The name is built in CP932, while host paths are UTF-8, so it is converted before joining.
    spec.proposed_path = FsJoin(start, Cp932ToUtf8(name));
    spec.overwrite_prompt = true;
    PlatformDialogResult r = PlatformSaveFileDialog(spec, &chosen);
    if (r == PlatformDialogResult::Chosen) {
      if (!PlatformDialogPathFits(chosen)) ErrorBoxText(Cp932Lit("ファイル名が長すぎます"));
      else if (CaptureWriteBmp(chosen) == 0) result = 0;
    } else if (r == PlatformDialogResult::Failed) {
      ErrorBoxText(Cp932Lit("エラーです"));
    }
  }
  // Runs on every path, including cancel and a missing front page where no dialog was opened.
  hooks.ime_disable();
  hooks.input_init();
  // Only a written capture updates the folder; a cancelled or failed one keeps the old value.
  if (result == 0) {
    // Trailing slashes are trimmed, but a lone "/" stays because the loop needs more than one
    // character.
    std::string dir = FsDirName(chosen);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    RegWriteAppStr(EnvRegGlobal(), EnvRegLocal(), kCapFolderValue, dir.c_str());
  }
  return result;
}

void CaptureStateReset() {
  g_prefix_read = false;
  g_prefix.clear();
}

int get_frontbuffer() { return PageHandle(FrontBufferGet()); }

// Returns the handle of the page shown before the call; an unknown handle is reported and changes
// nothing.
int set_frontbuffer(int page) {
  TPage* previous = FrontBufferGet();
  TPage* next = PageFromHandle(page);
  if (!next) {
    GrpReportError("%s", Cp932Lit("set_frontbuffer : ページが存在しません"));
    return PageHandle(previous);
  }
  // Released before the new page is counted, so setting the same page again leaves its count
  // unchanged. A count of 0 frees nothing here: FrameCompose drops unused grids later. Grids with
  // keep set are not counted.
  if (TDirtyGrid* g = DirtyGridFind(previous); g && !g->keep) g->sprite_count--;
  // Must come before DirtyGridCreateScreen, which builds its grid for whatever page
  // PresentFrontPage returns.
  PresentSetFrontPage(next);
  GraphicsMediaHooks().full_screen_reapply();
  if (TDirtyGrid* g = DirtyGridFind(next)) {
    if (!g->keep) g->sprite_count++;
  } else {
    // The new grid starts with a count of 1, matching the increment an existing grid gets.
    DirtyGridCreateScreen(1);
  }
  // Comes after the grid exists, because a fresh grid has no marked cells and the mark would
  // otherwise find no grid to land in.
  PageMarkDirty(next, TRect{0, 0, next->width, next->height});
  return PageHandle(previous);
}
