// Settings file reader, the table of known keys and the cached getters.
#include "base/env.h"

#include <climits>
#include <cstring>
#include <vector>

#include "base/archive.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/path.h"

namespace {

// Turns the settings text into an ordered list of key/value entries and answers lookups from it.
// EnvLoad opens the text, EnvLoadStream splits it into lines, and ParseLine appends one entry per
// usable line. Plain lookups take the caller's default, while EnvKeyInt and EnvKeyStr take theirs
// from kEnvKeys. The cached getters sit on top and keep their first real answer, all in the single
// EnvState behind St(). Load the settings before calling a cached getter, because a later load
// adds entries without refreshing cached values.
int DefaultIsWide();

constexpr const char* kTitleDefault = "ＺＯＬＶＡＫ　スクリプトエンジン";

// The values are positional and must follow the member order of TEnvKey; the last one,
// computed_default, stays null in both macros.
#define ENV_INT(k, d) {k, false, d, nullptr, 0, nullptr}
#define ENV_TEXT(k, d, n) {k, true, 0, d, n, nullptr}

// Every key the program reads, with the default its readers use.
const TEnvKey kEnvKeys[] = {
    ENV_TEXT("REG_GLOBAL", "ZOLVAK_SYSTEM", 512),
    ENV_TEXT("REG_LOCAL", "ZOLVAK_RUNTIME", 512),
    ENV_TEXT("TITLEBAR", kTitleDefault, 512),
    ENV_INT("CLIENT_WIDTH", 640),
    ENV_INT("CLIENT_HEIGHT", 480),
    ENV_INT("SPACEINDENT", 1),
    ENV_INT("INDENTOFFSET", 0),
    ENV_INT("NAMEPOPUP", 1),
    ENV_INT("PIRUMENU", 0),
    ENV_INT("UPAMENU", 0),
    ENV_INT("QENMENU", 0),
    ENV_INT("KINSOKU_TYPE", 0),
    ENV_INT("EFFECTSPEED", 1000),
    ENV_INT("MOJISPEED", 1000),
    ENV_INT("AUTOSPEED", 1000),
    ENV_INT("MUSICVOL", 650),
    ENV_INT("VOICEVOL", 1000),
    ENV_INT("SOUNDVOL", 650),
    ENV_INT("ISTALKMALE", 1),
    ENV_INT("ISTALKFEMALE", 1),
    ENV_INT("ISPLAYMUSIC", 1),
    ENV_INT("ISPLAYSOUND", 1),
    ENV_INT("GENDERFREE", 0),
    ENV_TEXT("ALTGENDER", "-", 512),
    ENV_INT("VOICESKIPDEF", 0),
    ENV_INT("NOUPDATEONWAIT0", 0),
    ENV_INT("ISVOICECONTINUE", 0),
    ENV_INT("ISVOICEPANNING", 0),
    ENV_INT("CTRLKEYDEF", 0),
    ENV_INT("LOADSAVEDISABLE", 0),
    ENV_INT("FONTCACHESMART", 0),
    ENV_INT("IGNORESCREENMODE", 0),
    ENV_INT("DETECTWIDEMONITOR", 1),
    ENV_INT("CAPSMODE", 0),
    ENV_INT("AGGSKIP", 0),
    ENV_INT("MAX_FPS", 1000),
    ENV_TEXT("CAPTURE_NAME", "Capture_", 260),
    ENV_TEXT("GYOUTOUKINSOKU",
             "ー、。，．」』）？！ぁぃぅぇぉっゃゅょゎァィゥェォャュョヮヵヶ゛゜ゝゞヽヾ〟・…：；‐】〕］｝〉》",
             256),
    ENV_TEXT("GYOUMATUKINSOKU", "「『（【‘“〔［｛〈《", 256),
    ENV_INT("FITTOSCREEN", 0),
    {"DEFAULTISWIDE", false, 0, nullptr, 0, DefaultIsWide},
    ENV_INT("DELETEREGISTORYATEXIST", 0),
    ENV_INT("SAVETOMYDOC", 0),
    ENV_TEXT("INSTFOL", "ZolvakGames", 260),
    ENV_TEXT("INSTTO", "ZolvakGames", 260),
    ENV_INT("NOCONFIG", 0),
    ENV_INT("USEEXTRASETUP", 0),
    ENV_TEXT("HELP_FILE", "none", 512),
    ENV_INT("NOSAVEAS", 0),
    ENV_INT("RETLASTSEL_ENABLE", 0),
    ENV_INT("FONTSEL", 0),
    ENV_INT("VOICESEL", 0),
    ENV_INT("JOYUSE", 0),
    ENV_INT("CAPTUREDISABLE", 0),
    ENV_INT("FNDISABLE", 0),
    ENV_INT("WIDEMODEMENU", 0),
    ENV_INT("MOVIEMETHOD", 1),
    ENV_INT("ERASEONSPACE", 0),
    ENV_INT("GUIEXITDLG", 0),
    ENV_TEXT("APPNAME", kTitleDefault, 128),
    ENV_TEXT("VERSION", "Build Fri Apr  8 03:13:17 2011", 128),
    ENV_TEXT("COPYRIGHT", "Copyright (C) ZOLVAK", 128),
    ENV_TEXT("URL", "", 512),
    ENV_TEXT("SUPPORTSTR", "", 512),
    ENV_TEXT("SUPPORTURL", "", 512),
    ENV_TEXT("FC_NAME", "", 260),
    ENV_TEXT("FC_NAME2", "", 260),
    ENV_INT("FC_WIDTH", 0),
    ENV_INT("FC_HEIGHT", 0),
    ENV_INT("FC_WIDTH2", 0),
    ENV_INT("FC_HEIGHT2", 0),
    ENV_INT("FC_PROPORTIONAL", 0),
    ENV_INT("FC_PROPORTIONAL2", 0),
    ENV_INT("QUICKLOAD_FAILSAFE", 2),
    ENV_INT("QUICKSAVE_FAILSAFE", 0),
};

#undef ENV_INT
#undef ENV_TEXT

// The cached integer getters: key, not-read-yet mark.
enum CachedInt {
  // The order must match the rows of kCachedInts, because the enumerator indexes both that table
  // and EnvState::ints.
  kCClientWidth, kCClientHeight, kCSpaceIndent, kCIndentOffset, kCNamePopup, kCPiruMenu,
  kCKinsokuType, kCEffectSpeed, kCMojiSpeed, kCAutoSpeed, kCMusicVol, kCVoiceVol, kCSoundVol,
  kCIsTalkMale, kCIsTalkFemale, kCIsPlayMusic, kCIsPlaySound, kCGenderFree, kCVoiceSkipDef,
  kCNoUpdateOnWait0, kCIsVoiceContinue, kCIsVoicePanning, kCCtrlKeyDef, kCLoadSaveDisable,
  kCFontCacheSmart, kCIgnoreScreenMode, kCDetectWideMonitor, kCCapsMode, kCachedIntCount
};

struct CachedIntDef {
  const char* key;
  // Doubles as the "not cached" state, so a setting equal to it is merely looked up again on each
  // call. INDENTOFFSET uses -999, which lets a setting of -1 be cached.
  int unread;
};

const CachedIntDef kCachedInts[kCachedIntCount] = {
    {"CLIENT_WIDTH", 0},     {"CLIENT_HEIGHT", 0},     {"SPACEINDENT", -1},
    {"INDENTOFFSET", -999},  {"NAMEPOPUP", -1},        {"PIRUMENU", -1},
    {"KINSOKU_TYPE", -1},    {"EFFECTSPEED", -1},      {"MOJISPEED", -1},
    {"AUTOSPEED", -1},       {"MUSICVOL", -1},         {"VOICEVOL", -1},
    {"SOUNDVOL", -1},        {"ISTALKMALE", -1},       {"ISTALKFEMALE", -1},
    {"ISPLAYMUSIC", -1},     {"ISPLAYSOUND", -1},      {"GENDERFREE", -1},
    {"VOICESKIPDEF", -1},    {"NOUPDATEONWAIT0", -1},  {"ISVOICECONTINUE", -1},
    {"ISVOICEPANNING", -1},  {"CTRLKEYDEF", -1},       {"LOADSAVEDISABLE", -1},
    {"FONTCACHESMART", -1},  {"IGNORESCREENMODE", -1}, {"DETECTWIDEMONITOR", -1},
    {"CAPSMODE", -1},
};

// Same order as kCachedTextKeys; each key named there must also be a text row of kEnvKeys, since
// CachedTextGet uses the row without a null check.
enum CachedText { kCRegGlobal, kCRegLocal, kCTitleBar, kCAltGender, kCachedTextCount };
const char* const kCachedTextKeys[kCachedTextCount] = {"REG_GLOBAL", "REG_LOCAL", "TITLEBAR",
                                                       "ALTGENDER"};

// All settings state.
struct EnvState {
  // Growing or clearing this vector invalidates the pointers EnvFind has handed out.
  std::vector<TEnvEntry> entries;  // file order
  int ints[kCachedIntCount];
  char texts[kCachedTextCount][kEnvLineBuffer];
  EnvState() { ResetCaches(); }
  // Leaves the entries alone; a zero first byte is enough to mark a text as unread.
  void ResetCaches() {
    for (int i = 0; i < kCachedIntCount; ++i) ints[i] = kCachedInts[i].unread;
    for (auto& t : texts) t[0] = 0;
  }
};

EnvState& St() {
  static EnvState state;
  return state;
}

// Writes through a reference into the cache slot, so the lookup and its default are worked out
// once unless the result equals the mark.
int CachedIntGet(CachedInt which) {
  int& v = St().ints[which];
  if (v == kCachedInts[which].unread) v = EnvKeyInt(kCachedInts[which].key);
  return v;
}

// The returned pointer is the cache buffer itself: it stays valid, but EnvReset empties the text
// behind it.
const char* CachedTextGet(CachedText which) {
  char* buf = St().texts[which];
  if (!buf[0]) {
    const char* key = kCachedTextKeys[which];
    const TEnvKey* k = EnvKeyFind(key);
    EnvGetStr(key, buf, kEnvLineBuffer, Cp932Lit(k->text_default));
  }
  return buf;
}

// Computed default of DEFAULTISWIDE, reached through EnvKeyInt. It reads the client size through
// the cached getters, so calling it also fills those two caches.
int DefaultIsWide() {
  // 1 for screens no wider than 1.35:1 (a height of 0 counts as wider than that).
  int64_t w = EnvClientWidth(), h = EnvClientHeight();
  if (h <= 0) return 0;
  // The division truncates: 640x480 gives 133 and yields 1, 1280x720 gives 177 and yields 0, and a
  // ratio of 1.355 still counts as 135.
  return w * 100 / h <= 135 ? 1 : 0;
}

// Takes an unsigned byte so that CP932 bytes from 0x80 up do not turn negative and pass as
// separators. NUL counts as one too.
bool IsSeparator(uint8_t c) { return c <= 0x20; }

// Reads one line as fgets into a 512-byte buffer would: at most 511 bytes, through '\n'.
// Returns false at the end of the stream with nothing read.
bool ReadLine(FILE* f, char (&buf)[kEnvLineBuffer]) {
  // ParseLine scans the whole buffer, so bytes left from a longer earlier line would otherwise be
  // taken for a value.
  memset(buf, 0, sizeof buf);
  size_t n = 0;
  // Keeps the last byte NUL. The rest of a longer line comes back from the next call as a line of
  // its own.
  while (n + 1 < sizeof buf) {
    int c = getc(f);
    if (c == EOF) break;
    buf[n++] = char(c);
    if (c == '\n') break;
  }
  return n > 0;
}

// Splits a line into its first two words and drops the rest: "TITLEBAR My|Game x" stores key
// "TITLEBAR" and value "My Game".
void ParseLine(char (&buf)[kEnvLineBuffer]) {
  if (memcmp(buf, "[EOF]", 5) == 0) return;
  uint8_t first = uint8_t(buf[0]);
  // An indented line is skipped just like an empty one or a '/' comment, so a key must start in
  // the first column.
  if (IsSeparator(first) || first == '/') return;
  for (char& c : buf)
    if (IsSeparator(uint8_t(c))) c = 0;
  // At least 1, because the first byte is known not to be a separator.
  size_t key_end = strlen(buf);
  size_t v = key_end;
  while (v < sizeof buf && buf[v] == 0) ++v;
  // A key without a value is not stored, so its default applies. A gap of 99 separators is
  // accepted, one of 100 is not.
  if (v >= sizeof buf || v - key_end > kEnvMaxGap) return;
  size_t v_end = v;
  while (v_end < sizeof buf && buf[v_end] != 0) ++v_end;
  TEnvEntry e;
  e.key.assign(buf, key_end);
  // A value ends at the first separator, so '|' is how the file writes a space. That byte can also
  // be the second half of a CP932 character, which a plain bytewise replacement would damage.
  e.value = Cp932ReplaceChar(std::string_view(buf + v, v_end - v), '|', ' ');
  St().entries.push_back(std::move(e));
}

// Host path of a loose settings file in the game folder, or "".
std::string LooseSettingsPath(const char* file_name) {
  std::string p = PathResolve(FsCurrentDir(), file_name);
  return (!p.empty() && FsIsFile(p)) ? p : std::string();
}

}  // namespace

int EnvAtoi(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool neg = false;
  // Consumes one sign at most; "+-5" then finds no digit and gives 0.
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // The cap is 2^31, one above INT_MAX, so "-2147483648" still converts exactly while
    // "2147483648" becomes INT_MAX. The next multiplication by ten stays far inside 64 bits.
    if (v > int64_t(INT_MAX) + 1) v = int64_t(INT_MAX) + 1;  // saturated; keep it from growing
  }
  if (neg) v = -v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return int(v);
}

void EnvLoadStream(FILE* f) {
  if (!f) return;
  char buf[kEnvLineBuffer];
  // Blank and comment lines count towards the limit as well.
  for (int line = 0; line < kEnvMaxLines; ++line) {
    if (!ReadLine(f, buf)) break;
    // Only a marker at the start of a line ends the reading; whatever follows it in the stream is
    // ignored.
    if (memcmp(buf, "[EOF]", 5) == 0) break;
    ParseLine(buf);
  }
}

// A loose file hides one of the same name in the data sources. Entries of an earlier load are kept
// and come first, so their values win for equal keys.
int EnvLoad(const char* file_name) {
  if (!file_name) return 0;
  FILE* f = nullptr;
  std::string loose = LooseSettingsPath(file_name);
  if (!loose.empty()) f = FsOpen(loose, "rb");
  // Ffopen returns only with an open stream, which the unconditional fclose below relies on.
  if (!f) f = Ffopen(file_name, "rt");
  EnvLoadStream(f);
  fclose(f);
  return 0;
}

// Checks in the same order as EnvLoad but asks ArcExists, since Ffopen would hold a missing file
// behind its Retry/Cancel box.
int EnvFileExists(const char* file_name) {
  if (!file_name || !*file_name) return 0;
  if (!LooseSettingsPath(file_name).empty()) return 1;
  return ArcExists(file_name);
}

// Linear search with an exact, case-sensitive match. The pointer holds until the next load or
// EnvReset.
const TEnvEntry* EnvFind(const char* key) {
  if (!key) return nullptr;
  for (const TEnvEntry& e : St().entries)
    if (e.key == key) return &e;
  return nullptr;
}

size_t EnvEntryCount() { return St().entries.size(); }

// Both parts go together; otherwise the cached getters would keep answering from dropped entries.
// The menu hook stays installed.
void EnvReset() {
  St().entries.clear();
  St().ResetCaches();
}

// The default covers only an absent key: a present value without digits, such as "abc", gives 0.
int EnvGetInt(const char* key, int def) {
  const TEnvEntry* e = EnvFind(key);
  return e ? EnvAtoi(e->value.c_str()) : def;
}

char* EnvGetStr(const char* key, char* buf, size_t len, const char* def) {
  if (!buf || len == 0) return buf;
  const TEnvEntry* e = EnvFind(key);
  const char* src = e ? e->value.c_str() : (def ? def : "");
  // Leaves room for the terminator: with len 4, "Capture_" is stored as "Cap".
  size_t n = strnlen(src, len - 1);
  memmove(buf, src, n);
  buf[n] = 0;
  return buf;
}

const TEnvKey* EnvKeyTable(size_t* count) {
  if (count) *count = sizeof kEnvKeys / sizeof kEnvKeys[0];
  return kEnvKeys;
}

const TEnvKey* EnvKeyFind(const char* key) {
  if (!key) return nullptr;
  for (const TEnvKey& k : kEnvKeys)
    if (strcmp(k.key, key) == 0) return &k;
  return nullptr;
}

int EnvKeyInt(const char* key) {
  const TEnvKey* k = EnvKeyFind(key);
  // A text key is still converted when the file has it, but its absence gives 0 because the row
  // has no integer default.
  if (!k || k->is_text) return EnvGetInt(key, 0);
  // A computed default is only worked out when the key is absent.
  if (k->computed_default && !EnvFind(key)) return k->computed_default();
  return EnvGetInt(key, k->int_default);
}

std::string EnvKeyStr(const char* key) {
  const TEnvKey* k = EnvKeyFind(key);
  // Unknown and integer keys return the stored text uncut; only text rows have a buffer size to
  // cut to.
  if (!k || !k->is_text) {
    const TEnvEntry* e = EnvFind(key);
    return e ? e->value : std::string();
  }
  std::vector<char> buf(k->buffer);
  EnvGetStr(key, buf.data(), buf.size(), Cp932Lit(k->text_default));
  return buf.data();
}

const char* EnvRegGlobal() { return CachedTextGet(kCRegGlobal); }
const char* EnvRegLocal() { return CachedTextGet(kCRegLocal); }
const char* EnvTitleBar() { return CachedTextGet(kCTitleBar); }
// "-" is also the table default, so an absent key gives null as well.
const char* EnvAltGender() {
  const char* v = CachedTextGet(kCAltGender);
  return strcmp(v, "-") == 0 ? nullptr : v;
}

int EnvClientWidth() { return CachedIntGet(kCClientWidth); }
int EnvClientHeight() { return CachedIntGet(kCClientHeight); }
int EnvSpaceIndent() { return CachedIntGet(kCSpaceIndent); }
int EnvIndentOffset() { return CachedIntGet(kCIndentOffset); }
int EnvNamePopup() { return CachedIntGet(kCNamePopup); }
int EnvPiruMenu() { return CachedIntGet(kCPiruMenu); }
int EnvKinsokuType() { return CachedIntGet(kCKinsokuType); }
int EnvEffectSpeed() { return CachedIntGet(kCEffectSpeed); }
int EnvMojiSpeed() { return CachedIntGet(kCMojiSpeed); }
int EnvAutoSpeed() { return CachedIntGet(kCAutoSpeed); }
int EnvMusicVol() { return CachedIntGet(kCMusicVol); }
int EnvVoiceVol() { return CachedIntGet(kCVoiceVol); }
int EnvSoundVol() { return CachedIntGet(kCSoundVol); }
int EnvIsTalkMale() { return CachedIntGet(kCIsTalkMale); }
int EnvIsTalkFemale() { return CachedIntGet(kCIsTalkFemale); }
int EnvIsPlayMusic() { return CachedIntGet(kCIsPlayMusic); }
int EnvIsPlaySound() { return CachedIntGet(kCIsPlaySound); }
int EnvGenderFree() { return CachedIntGet(kCGenderFree); }
int EnvVoiceSkipDef() { return CachedIntGet(kCVoiceSkipDef); }
int EnvNoUpdateOnWait0() { return CachedIntGet(kCNoUpdateOnWait0); }
int EnvIsVoiceContinue() { return CachedIntGet(kCIsVoiceContinue); }
int EnvIsVoicePanning() { return CachedIntGet(kCIsVoicePanning); }
int EnvCtrlKeyDef() { return CachedIntGet(kCCtrlKeyDef); }
int EnvFontCacheSmart() { return CachedIntGet(kCFontCacheSmart); }
int EnvIgnoreScreenMode() { return CachedIntGet(kCIgnoreScreenMode); }
int EnvDetectWideMonitor() { return CachedIntGet(kCDetectWideMonitor); }
int EnvCapsMode() { return CachedIntGet(kCCapsMode); }

namespace {
// Stands in for a missing hook so that the call in EnvLoadSaveDisable needs no null test.
void NoMenuGray(uint32_t) {}
TEnvMenuGrayFn g_menu_gray = NoMenuGray;
}  // namespace

// Install the hook before the first EnvLoadSaveDisable call, as the greying is not repeated for a
// hook set later. Null restores the do-nothing one.
void EnvSetMenuGrayHook(TEnvMenuGrayFn fn) { g_menu_gray = fn ? fn : NoMenuGray; }

int EnvLoadSaveDisable() {
  // Must be taken before CachedIntGet, which overwrites the mark. It limits the greying to the
  // read that fills the cache; after EnvReset it can happen again.
  bool unread = St().ints[kCLoadSaveDisable] == kCachedInts[kCLoadSaveDisable].unread;
  int v = CachedIntGet(kCLoadSaveDisable);
  if (unread && v == 1)
    for (uint32_t id : kEnvLoadSaveMenuItems) g_menu_gray(id);
  return v;
}
