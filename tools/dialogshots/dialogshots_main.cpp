// dialogshots: "dialogshots --open" opens every dialog once (with ZOLVAK_DIALOG_SHOTS set the
// sdl backend saves each as dialog-<name>.png and cancels it); "dialogshots --sign A.png ..."
// prints a signature line per picture (its name and 16 x 16 mean grey cells); "dialogshots
// --compare REF A.png ..." checks the pictures against the stored lines: every cell within the
// tolerance and the mean difference small.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/env.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "script/error.h"
#include "shell/dialogs/info_dialogs.h"
#include "shell/dialogs/loadsave_dialog.h"
#include "shell/dialogs/settings_dialogs.h"
#include "shell/user_settings.h"

namespace {

// Shows the program's dialogs with fixed sample data and compares pictures of them with stored
// signatures. OpenAll sets up the window, the settings and the fake save slots, then runs the
// dialogs one after another. For signing and comparing, ReadGrey shrinks a PNG to a grid of mean
// greys and Signature turns that grid into hex text. Both modes key a picture by its base name, so
// the folder it lies in does not matter.
constexpr int kCells = 16;
constexpr int kCellTolerance = 24;   // grey levels per cell
// Catches a slight change over the whole picture: 4 levels off in every cell passes the cell limit
// but fails here.
constexpr double kMeanTolerance = 3.0;

std::string FakeTitle(int slot) {
  return slot % 3 == 1 ? std::string(Cp932Lit("第一章∵森の入口にて")) : std::string(Cp932Lit("駅前"));
}
// Every third slot has no date, so the dialog also meets blank ones.
std::string FakeDate(int slot) { return slot % 3 == 0 ? "" : "11/04/08 03:13:17"; }
bool FakeThumb(int, std::vector<uint8_t>* bgr, int* w, int* h) {
  *w = 96, *h = 72;
  // Rows are rounded up to 4 bytes. 96 * 3 = 288 needs no padding, so the loop below can step by 3
  // through the whole buffer and set the blue byte of each pixel.
  bgr->assign(static_cast<size_t>((96 * 3 + 3) & ~3) * 72, 0);
  for (size_t i = 0; i < bgr->size(); i += 3) (*bgr)[i] = 200;
  return true;
}
// Together with FakeDate this gives three cases: slot 1 exists with a date, slot 9 exists without
// one, and slot 3 does not exist.
bool FakeExists(int slot) { return slot % 3 != 0 || slot % 9 == 0; }

int OpenAll() {
  if (!PlatformInit(PlatformBackend::Sdl)) {
    std::fprintf(stderr, "dialogshots: no display\n");
    return 2;
  }
  if (!PlatformWindowCreate("dialogs", 640, 480)) return 2;
  PlatformSurfaceFill(0, 0, 640, 480, 0x204060);
  PlatformSurfacePresent();
  PlatformLocalTime t{2011, 4, 8, 3, 13, 17};
  PlatformLocalTimeFix(&t);  // the proposed file name shows a fixed date
  EnvReset();
  LoadUserSettings();
  TSettingDlgState& s = SettingDlgState();
  const char* names[] = {"あゆ", "ぼたん", "千尋", "日向"};
  for (int i = 0; i < 4; ++i) s.voice_names[i] = Cp932Lit(names[i]);
  s.labels[0] = Cp932Lit("ヒロイン");
  s.font_name = Cp932Lit("ＭＳ ゴシック");
  // Must be in place before LoadSaveDialog below, so that it shows these made-up slots.
  LoadSaveHooks() = {FakeTitle, FakeDate, FakeThumb, FakeExists};
  VolumeConfigDialog();
  SpeedConfigDialog();
  VoiceSetupDialog();
  SelFontDialog();
  ConfigAllDialog();
  ExtraSetupDialog();
  AboutDialog();
  RunModeForce(0);  // the development variant, taller than the window: it scrolls
  AboutDialog();
  RunModeForce(1);
  UserSupportDialog();
  ScreenOptionDialog();
  LoadSaveDialog(1, 102);
  std::string path;
  SaveByNameDialog(&path, 1, Cp932Lit("第一章"));
  PlatformShutdown();
  return 0;
}

bool ReadGrey(const std::string& path, std::vector<int>* cells) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  bool ok = png_image_begin_read_from_stdio(&img, f) != 0;
  std::vector<uint8_t> px;
  if (ok) {
    img.format = PNG_FORMAT_GRAY;
    px.resize(PNG_IMAGE_SIZE(img));
    ok = png_image_finish_read(&img, nullptr, px.data(), 0, nullptr) != 0;
  }
  std::fclose(f);
  // A side shorter than kCells would leave cells without pixels, and their count of 0 would be a
  // divisor below.
  if (!ok || img.width < kCells || img.height < kCells) return false;
  std::vector<long> sum(kCells * kCells, 0), count(kCells * kCells, 0);
  for (uint32_t y = 0; y < img.height; ++y)
    for (uint32_t x = 0; x < img.width; ++x) {
      // Scales the position to a cell: at height 480, rows 0 ... 29 fall in cell row 0 and row 479
      // in 15. Sizes that do not divide evenly give cells of unequal size, hence the count per
      // cell.
      size_t c = (y * kCells / img.height) * kCells + x * kCells / img.width;
      sum[c] += px[static_cast<size_t>(y) * img.width + x];
      ++count[c];
    }
  cells->resize(kCells * kCells);
  for (size_t i = 0; i < sum.size(); ++i) (*cells)[i] = static_cast<int>(sum[i] / count[i]);
  return true;
}

// Two hex digits per cell, 512 characters without a space, so that --compare can read the line
// back with >>. Values must lie in 0 ... 255 to fit two digits.
std::string Signature(const std::vector<int>& cells) {
  std::string s;
  char b[4];
  for (int v : cells) {
    std::snprintf(b, sizeof(b), "%02x", v);
    s += b;
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--open") return OpenAll();
  if (mode == "--sign") {
    for (int i = 2; i < argc; ++i) {
      std::vector<int> cells;
      // Signing stops at the first unreadable picture, whereas --compare counts it as bad and goes
      // on.
      if (!ReadGrey(argv[i], &cells)) return std::fprintf(stderr, "cannot read %s\n", argv[i]), 1;
      std::printf("%s %s\n", FsBaseName(argv[i]).c_str(), Signature(cells).c_str());
    }
    return 0;
  }
  if (mode == "--compare" && argc > 2) {
    std::map<std::string, std::string> ref;
    // If this file cannot be opened the map stays empty, and each readable picture is reported as
    // having no stored signature.
    std::ifstream in(argv[2]);
    std::string name, sig;
    while (in >> name >> sig) ref[name] = sig;
    int bad = 0;
    for (int i = 3; i < argc; ++i) {
      std::string base = FsBaseName(argv[i]);
      std::vector<int> cells;
      if (!ReadGrey(argv[i], &cells)) {
        std::printf("%s: cannot read\n", base.c_str());
        ++bad;
        continue;
      }
      auto it = ref.find(base);
      // The length check keeps substr and stoi below within the text. The message prints the fresh
      // signature, ready to be stored.
      if (it == ref.end() || it->second.size() != cells.size() * 2) {
        std::printf("%s: no stored signature (%s)\n", base.c_str(), Signature(cells).c_str());
        ++bad;
        continue;
      }
      int worst = 0;
      double total = 0;
      for (size_t c = 0; c < cells.size(); ++c) {
        int want = std::stoi(it->second.substr(c * 2, 2), nullptr, 16);
        int d = std::abs(want - cells[c]);
        worst = std::max(worst, d);
        total += d;
      }
      double mean = total / static_cast<double>(cells.size());
      // Both limits must hold: one cell off by 30 fails although the mean is only about 0.12.
      bool ok = worst <= kCellTolerance && mean <= kMeanTolerance;
      std::printf("%s: %s (worst cell %d, mean %.2f)\n", base.c_str(), ok ? "ok" : "differs", worst, mean);
      if (!ok) ++bad;
    }
    // 1 means that at least one picture differed, was unreadable or had no signature; wrong usage
    // gives 2.
    return bad ? 1 : 0;
  }
  std::fprintf(stderr, "usage: dialogshots --open | --sign A.png... | --compare REF A.png...\n");
  return 2;
}
