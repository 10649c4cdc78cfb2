// The settings dialogs: sound, speed, per-voice, font, the tabbed configuration dialog with its
// four pages and the extra settings. Each edits the user settings (shell/user_settings.h) on a
// dialog model (platform/dialog.h) that the backend shows; the menu handler and the dialog
// commands open them. Also the state they keep (voice-owner names, labels, the chosen font) and
// the script commands that feed it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog.h"

constexpr int kDlgIdReset = 1000;  // "初期化"
constexpr int kVoiceOwners = 30;
constexpr int kVoiceLabels = 15;
constexpr size_t kVoiceNameMax = 127;  // bytes of a voice-owner name or label
constexpr size_t kFaceNameMax = 31;    // bytes of a face name

// One font family as the font list sees it.
struct TFontFamily {
  std::string full_name;  // CP932
  int charset = 128;      // 128 = Shift-JIS
  int pitch_and_family = 0;  // low two bits: 1 fixed, 2 variable
  bool raster = false;
  bool device = false;
};

// The font the samples are painted with.
struct TSampleFont {
  int height = 24, width = 12, weight = 400, charset = 128, pitch = 1;
  std::string face;
};

struct TSettingDlgState {
  std::string voice_names[kVoiceOwners];
  std::string labels[kVoiceLabels];
  std::string font_name;  // the chosen font
  int font_proportional = 0;
  std::string allowed_face;  // always admitted by the font filter
  TSampleFont sample;
};
TSettingDlgState& SettingDlgState();
void SettingDlgReset();

// Services the dialogs take from other areas (defaults work without them).
struct TDisplayMode {
  int width, height, bits, frequency;
};
struct TSettingDlgHooks {
  std::vector<TFontFamily> (*font_families)();  // default: the Japanese faces the font map knows
  std::vector<TDisplayMode> (*display_modes)();  // default: the desktop size, 32 bits
  bool (*is_nt6_or_later)();                     // default: the engine's IsNt6OrLater
  void (*rescale_music)(int volume);             // default: SoundRescaleMusic (the preview)
};
TSettingDlgHooks& SettingDlgHooks();

// The font list of the font dialogs: the families that pass `SelFontEnumProc`, and the index of
// the chosen font in it (-1 none).
bool SelFontEnumProc(const TFontFamily& family);
std::vector<std::string> SelFontList(int* selected);
// Builds the sample font from a face and the proportional flag.
void SelFontBuildSample(const std::string& face);
// Paints the sample face's name and the sample text in the sample font as the dialog's preview
// picture at (x, y) pixels.
void SelFontPaintSample(DlgModel& d, int x, int y);

// The openers: each calls the before-modal hook, runs its dialog and applies the result.
// They answer the dialog's end code (1 OK, 2 Cancel).
int VolumeConfigDialog();
int SpeedConfigDialog();
int VoiceSetupDialog();
int SelFontDialog();
int ConfigAllDialog();
int ExtraSetupDialog();

// The combo entries of the screen pages: frequency, depth, strategy (kind), width, height.
struct TScreenEntry {
  std::string text;  // CP932
  int freq, bits, kind, width, height;
};
// The entries of the tabbed dialog's screen page; *selected gets the entry of the stored mode.
std::vector<TScreenEntry> SubScreenOptionEntries(int* selected);

// True when the entry is the stored full-screen mode.
bool ScreenEntryIsStored(const TScreenEntry& e);
// Appends the display modes that are not listed yet and are at least min_w x min_h with 15 bits
// (without wide-monitor detection only modes of the game size); *selected gets the stored one.
void ScreenAppendModes(std::vector<TScreenEntry>* list, int min_w, int min_h, int* selected);
// Makes the entry the full-screen mode: stores it, leaves full screen and sets the display up.
void ScreenApplyMode(const TScreenEntry& e);

// Registers the dialog commands.
void SettingDialogCommandsRegister();
