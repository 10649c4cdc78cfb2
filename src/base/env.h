// The game's settings file: read-only key/value lines ("zolvak.env" unless the resources name
// another), read once at start-up from the game folder or the data sources. Every area asks for
// a key by name with its own default, or through the table of known keys and their defaults;
// frequently used keys have cached getters. Text is CP932.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct TEnvEntry {
  std::string key;
  std::string value;
};

// Reads the settings file (loose in the game folder first, else through Ffopen); 0.
int EnvLoad(const char* file_name);
// Parses an open settings text and appends its entries (the caller closes the stream).
void EnvLoadStream(FILE* f);
// 1 when the settings file can be found where EnvLoad looks for it.
int EnvFileExists(const char* file_name);
// The value of key converted by EnvAtoi, or def when the key is absent.
int EnvGetInt(const char* key, int def);
// Copies the value (or def) into buf, cut to len - 1 bytes and terminated; returns buf.
char* EnvGetStr(const char* key, char* buf, size_t len, const char* def);
// The entry of key, or null (first of equal keys).
const TEnvEntry* EnvFind(const char* key);
size_t EnvEntryCount();
// Forgets the entries and every cached value (tests).
void EnvReset();

// atoi as the scripts' runtime has it: leading white space, a sign, digits; no digits give 0;
// values beyond the 32-bit range saturate.
int EnvAtoi(const char* text);

// The known keys with their defaults.
struct TEnvKey {
  const char* key;
  bool is_text;
  int int_default;
  const char* text_default;  // UTF-8; handed out as CP932
  size_t buffer;             // size of the buffer its readers use (text keys)
  int (*computed_default)();  // when set, gives the integer default
};
const TEnvKey* EnvKeyTable(size_t* count);
const TEnvKey* EnvKeyFind(const char* key);
// Reads a known key with the table's default (an unknown key reads as 0 or "").
int EnvKeyInt(const char* key);
// Reads a known text key with the table's default, cut to the table's buffer size.
std::string EnvKeyStr(const char* key);

// Cached getters. Integers are read again while they equal their not-read-yet mark (-1; 0 for
// the client size; -999 for the indent offset); texts while they are empty.
const char* EnvRegGlobal();
const char* EnvRegLocal();
const char* EnvTitleBar();
const char* EnvAltGender();  // null when the value is "-"
int EnvClientWidth();
int EnvClientHeight();
int EnvSpaceIndent();
int EnvIndentOffset();
int EnvNamePopup();
int EnvPiruMenu();
int EnvKinsokuType();
int EnvEffectSpeed();
int EnvMojiSpeed();
int EnvAutoSpeed();
int EnvMusicVol();
int EnvVoiceVol();
int EnvSoundVol();
int EnvIsTalkMale();
int EnvIsTalkFemale();
int EnvIsPlayMusic();
int EnvIsPlaySound();
int EnvGenderFree();
int EnvVoiceSkipDef();
int EnvNoUpdateOnWait0();
int EnvIsVoiceContinue();
int EnvIsVoicePanning();
int EnvCtrlKeyDef();
// The first read that yields 1 also greys the save and load items of the main menu (through
// the menu hook below).
int EnvLoadSaveDisable();
// Greys one item of the main window's menu; the shell sets it once the menu exists (default:
// no menu, nothing to grey).
using TEnvMenuGrayFn = void (*)(uint32_t id);
void EnvSetMenuGrayHook(TEnvMenuGrayFn fn);
int EnvFontCacheSmart();
int EnvIgnoreScreenMode();
int EnvDetectWideMonitor();
int EnvCapsMode();

// Limits of the settings reader.
inline constexpr int kEnvMaxLines = 400;
inline constexpr size_t kEnvLineBuffer = 512;
inline constexpr size_t kEnvMaxGap = 99;  // separator bytes allowed between key and value
// Menu items greyed when loading and saving are disabled (save, save as, load, load by name).
inline constexpr uint32_t kEnvLoadSaveMenuItems[] = {40009, 40011, 40010, 40012};
