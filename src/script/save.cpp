// Save files and save points: slot names, the snapshot, the file writer and reader with its
// checks, and the load that puts a checked image in place.
#include "script/save.h"

#include <cstdio>
#include <cstring>

#include "base/archive.h"
#include "base/env.h"
#include "base/memory.h"
#include "base/registry.h"
#include "base/window.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/filedialog.h"
#include "platform/fs.h"
#include "script/bytecode.h"
#include "script/error.h"
#include "script/interp.h"
#include "script/object.h"
#include "script/save_root.h"
#include "script/sysfile.h"
#include "script/thread.h"
#include "script/variables.h"
#include "script/vm_clock.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"

namespace {

// Larger files are not read (far above any state a game keeps).
constexpr size_t kSaveFileMaxBytes = size_t{1} << 30;

// The state behind every function here. image is the snapshot that the next save writes, while
// pending is a checked image waiting for SaveFileLoad. They are kept apart so that a load request
// leaves the current snapshot usable until the load really happens.
struct SaveState {
  TSaveImage image;
  TSaveThumbnail thumb;
  bool allowed = false;
  bool points_enabled = false;
  bool just_loaded = false;
  bool has_pending = false;
  TSaveImage pending;
  // What the default hooks keep.
  std::vector<uint8_t> history = std::vector<uint8_t>(kSaveHistorySize);
  uint8_t sound[kSaveSoundSize] = {};
  int32_t open_screen = 0;
};
SaveState& S() {
  static SaveState s;
  return s;
}

// Writes the low byte first whatever the byte order of the machine: 0x01020304 becomes 04 03 02
// 01. The writer sends all its integers through here.
void Put32(std::string* out, uint32_t v) {
  char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
               static_cast<char>(v >> 24)};
  out->append(b, 4);
}
void PutI32(std::string* out, int32_t v) { Put32(out, static_cast<uint32_t>(v)); }

// The vector does not release what its values refer to, so each reference is given up by hand.
// Emptying the vector afterwards makes a second call harmless.
void ReleaseAll(std::vector<TValue>* values) {
  for (TValue& v : *values) ValueRelease(&v);
  values->clear();
}

// ---- default hooks ----
uint8_t* DefaultHistory() { return S().history.data(); }
int32_t DefaultMessageFlag() { return 0; }
void DefaultSoundSave(uint8_t* block) { std::memcpy(block, S().sound, kSaveSoundSize); }
void DefaultSoundRestore(const uint8_t* block) { std::memcpy(S().sound, block, kSaveSoundSize); }
int32_t NoFrontPage() { return 0; }
bool NoPageView(int32_t, TSavePageView*) { return false; }
int NoPagePut(int32_t, int32_t, int32_t, const uint8_t*, int32_t, int32_t, TSavePut) { return -1; }
int32_t NoEvent() { return 0; }
void Nothing() {}
void DefaultOpenScreen(int32_t id) { S().open_screen = id; }
void NoClickAreas(void*) {}

// Returns 0 with the chosen path, or 1 with *host_path untouched when the dialog was left without
// a choice. Mode 1 means save; every other mode is treated as load.
int DefaultSaveByNameDialog(int mode, const char*, std::string* host_path) {
  PlatformSaveDialogSpec spec;
  spec.caption = Cp932Lit(mode == 1 ? "データに名前を指定してセーブ" : "データの名前を指定してロード");
  spec.filter_name = Cp932Lit("ゲームデータ (*.sav)");
  spec.filter_glob = "*.sav";
  spec.default_ext = "sav";
  spec.overwrite_prompt = mode == 1;
  // The dialog of the load and save dialogs' area proposes a name made from the title and
  // the date; this one proposes a fixed name in the save folder.
  if (mode == 1) spec.proposed_path = SaveDataHostPath("savedata\\save.sav");
  std::string out;
  if (PlatformSaveFileDialog(spec, &out) != PlatformDialogResult::Chosen || out.empty()) return 1;
  *host_path = out;
  return 0;
}

// The hooks that this code calls itself (sound, message flag, history, open screen, system event)
// all get a function here, and the callers do not test for null. A replacement must therefore
// never be null either.
TSaveHooks MakeDefaults() {
  TSaveHooks h{};
  h.history_area = DefaultHistory;
  h.message_flag_get = DefaultMessageFlag;
  h.sound_save = DefaultSoundSave;
  h.sound_restore = DefaultSoundRestore;
  h.front_page = NoFrontPage;
  h.page_view = NoPageView;
  h.page_put = NoPagePut;
  h.sys_event_current = NoEvent;
  h.sys_event_clear = Nothing;
  h.open_screen_set = DefaultOpenScreen;
  h.movie_hide = Nothing;
  h.movie_show = Nothing;
  h.click_areas_free = NoClickAreas;
  h.save_by_name_dialog = DefaultSaveByNameDialog;
  return h;
}

TSaveHooks g_hooks = MakeDefaults();

// ---- snapshot ----

bool FrameToSave(const TFrame& f, TSaveFrame* out) {
  // Code addresses differ from one load of an object to the next, so a frame is stored as the
  // object's name plus offsets into its code. FrameFromSave turns them back into pointers.
  TObject* obj = ObjectFindByCode(f.code);
  if (!obj) return false;
  const uint8_t* begin = obj->code;
  const uint8_t* end = obj->code + obj->code_size;
  // A null pointer or one outside the object becomes 0, which the loader reads as none. With code
  // at 0x1000 and size 0x200, 0x1010 gives 16 and 0x1200 gives 0.
  auto offset = [&](const uint8_t* p) -> int32_t {
    return p && p >= begin && p < end ? static_cast<int32_t>(p - begin) : 0;
  };
  *out = TSaveFrame{};
  std::snprintf(out->name, sizeof out->name, "%s", obj->name);
  out->code = static_cast<int32_t>(f.code - begin);
  out->local_base = f.local_base;
  out->sp = f.sp;
  out->discard = f.discard;
  out->line = f.line;
  for (int k = 0; k < 3; ++k) out->resume[k] = offset(f.resume[k]);
  out->skip = offset(f.skip_point);
  out->end = offset(f.end_handler);
  return true;
}

// All three tables of a snapshot must be copied with the same map, so that an array held by both a
// global and a stack slot stays one array. On failure the values copied so far remain in dst and
// are released with the image that owns it.
bool CopyTable(const TValue* src, int32_t n, std::vector<TValue>* dst, TSaveCopyMap* copies) {
  dst->reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    TValue v{};
    if (!ValueCopyForSave(&v, &src[i], copies)) return false;
    dst->push_back(v);
  }
  return true;
}

// ---- file reading ----

struct Cursor {
  const uint8_t* p;
  size_t size;
  size_t at = 0;
  bool Take(uint64_t n, const uint8_t** out) {
    // Compares with what is left instead of computing at + n, which could wrap for a huge n. Since
    // at never exceeds size, the subtraction cannot wrap, and a refused request leaves the
    // position where it was.
    if (n > size - at) return false;
    *out = p + at;
    at += static_cast<size_t>(n);
    return true;
  }
};

// The quick-save file index of a count that may have run past either end.
int32_t QuickIndex(int64_t n) {
  // The C++ remainder keeps the sign of n, so a negative one is moved up by the count. With eight
  // files, 9 gives 1, and -3 gives -3 and then 5.
  int64_t k = n % kSaveQuickCount;
  if (k < 0) k += kSaveQuickCount;
  return static_cast<int32_t>(k);
}

// Returns false so that a check can refuse and give its reason in one statement. why may be null
// when the caller does not want the text.
bool Refuse(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// Values read before a failing record stay in *out; the image that owns the vector releases them.
// The caller must already have checked that n records lie within the data.
bool ReadTable(TSavePoolReader* reader, const uint8_t* records, int32_t n, uint8_t scope,
               std::vector<TValue>* out) {
  out->reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    TValue v{};
    if (!reader->Read(&v, records + size_t(i) * kValueRecordSize, scope)) return false;
    out->push_back(v);
  }
  return true;
}

// The code position of a stored offset in obj: null for none (0), false when outside.
bool CodeAt(const TObject* obj, int32_t off, bool zero_is_none, uint8_t** out) {
  // The position where a frame continues may be the first byte of the code, so it is passed with
  // zero_is_none false. For code of 100 bytes, offset 99 is accepted and 100 is refused.
  if (zero_is_none && off == 0) {
    *out = nullptr;
    return true;
  }
  if (off < 0 || off >= obj->code_size) return false;
  *out = obj->code + off;
  return true;
}

// Resume points: stored offsets that are not positive mean none.
bool ResumeAt(const TObject* obj, int32_t off, uint8_t** out) {
  // A negative resume offset is quietly taken as none, unlike a negative skip or end position,
  // which refuses the whole frame.
  if (off <= 0) {
    *out = nullptr;
    return true;
  }
  return CodeAt(obj, off, true, out);
}

// A frame record as a live frame of obj; false when a position lies outside its code.
bool FrameFromSave(const TObject* obj, const TSaveFrame& sf, TFrame* out) {
  // The frame is built in a local, so *out is unchanged when any position is refused. The stack
  // positions are copied unchecked here because SaveImageParse has already tested them against the
  // stack.
  TFrame f{};
  bool ok = CodeAt(obj, sf.code, false, &f.code);
  for (int r = 0; r < 3 && ok; ++r) ok = ResumeAt(obj, sf.resume[r], &f.resume[r]);
  ok = ok && CodeAt(obj, sf.skip, true, &f.skip_point) && CodeAt(obj, sf.end, true, &f.end_handler);
  if (!ok) return false;
  f.local_base = sf.local_base;
  f.sp = sf.sp;
  f.discard = sf.discard;
  f.line = sf.line;
  *out = f;
  return true;
}

std::string FrameWhy(size_t k) { return "frame " + std::to_string(k) + ": "; }

// The frames of an image as live frames, loading their objects (after the run's reset); false
// (with why) when an object cannot be had or a position lies outside its code.
bool FramesResolve(const TSaveImage& image, std::vector<TFrame>* out, std::string* why) {
  out->clear();
  for (size_t k = 0; k < image.frames.size(); ++k) {
    const TSaveFrame& sf = image.frames[k];
    // This may load the object, so it belongs after the run's reset; FramesCheck is the
    // counterpart that loads nothing. The name comes from the file and was checked to be
    // terminated by SaveImageParse.
    TObject* obj = ObjectLoadQuiet(sf.name);
    if (!obj) return Refuse(why, FrameWhy(k) + "script object [" + sf.name + "] cannot be loaded");
    TFrame f{};
    if (!FrameFromSave(obj, sf, &f))
      return Refuse(why, FrameWhy(k) + "a code position lies outside [" + sf.name + "]");
    out->push_back(f);
  }
  return true;
}

// The frames' objects as the check before a load request sees them, loading none (the run goes
// on when the load is refused): an object already loaded must hold every position; one not
// loaded yet must be among the data files, and is loaded and checked after the reset.
bool FramesCheck(const TSaveImage& image, std::string* why) {
  for (size_t k = 0; k < image.frames.size(); ++k) {
    const TSaveFrame& sf = image.frames[k];
    TFrame f{};
    if (const TObject* obj = ObjectFind(sf.name)) {
      // The resulting frame is thrown away; the call serves as the range test for the positions.
      if (!FrameFromSave(obj, sf, &f))
        return Refuse(why, FrameWhy(k) + "a code position lies outside [" + sf.name + "]");
    } else if (!ArcExists(ObjectNameRules(sf.name).c_str())) {
      return Refuse(why, FrameWhy(k) + "script object [" + sf.name + "] cannot be found");
    }
  }
  return true;
}

// Reads just the start of the file, up to the end of the title, so that showing a slot does not
// read its whole state. A file cut off after the magic still succeeds, and head is then shorter:
// callers must check its length.
bool ReadSlotHead(int32_t slot, std::string* head, int64_t* mtime_ns) {
  std::string path = SaveDataHostPath(SaveSlotFileName(slot));
  FILE* f = FsOpen(path, "rb");
  if (!f) return false;
  char buf[kSaveOffDepth];
  size_t got = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  if (got < sizeof kSaveMagic || std::memcmp(buf, kSaveMagic, sizeof kSaveMagic) != 0) return false;
  head->assign(buf, got);
  if (mtime_ns) {
    FsEntry e;
    if (!FsStat(path, &e)) return false;
    *mtime_ns = e.mtime_ns;
  }
  return true;
}

}  // namespace

TSaveHooks& SaveHooks() { return g_hooks; }
void SaveHooksReset() { g_hooks = MakeDefaults(); }
int32_t SaveOpenScreenDefault() { return S().open_screen; }

// ---- TSaveImage ----

TSaveImage::~TSaveImage() { ClearSnapshot(); }

// The members start out empty, so the assignment finds nothing to release in the new object and
// simply takes over the other one's contents.
TSaveImage::TSaveImage(TSaveImage&& o) noexcept { *this = std::move(o); }

// An image owns the references its values hold. The target's old ones are released first, and the
// source must end up empty, or its destructor would release values that now belong to the target.
TSaveImage& TSaveImage::operator=(TSaveImage&& o) noexcept {
  if (this == &o) return *this;
  ClearSnapshot();
  header = std::move(o.header);
  o.header = TSaveHeader{};
  frames = std::move(o.frames);
  globals = std::move(o.globals);
  thread_vars = std::move(o.thread_vars);
  stack = std::move(o.stack);
  o.frames.clear();
  o.globals.clear();
  o.thread_vars.clear();
  o.stack.clear();
  thumb_w = o.thumb_w;
  thumb_h = o.thumb_h;
  thumb = std::move(o.thumb);
  return *this;
}

// Drops the values and frames but keeps the header and the thumbnail. An image without frames is
// how SaveImageBytes recognizes that there is nothing to save.
void TSaveImage::ClearSnapshot() {
  ReleaseAll(&globals);
  ReleaseAll(&thread_vars);
  ReleaseAll(&stack);
  frames.clear();
}

// ---- slot names ----

std::string SaveSlotFileName(int32_t slot, int32_t quick_num) {
  // Numbered slots come first; negative slots and kSaveSlotLast share one file, and the remaining
  // ones count back through the quick saves. With QuickNum 3, slot kSaveQuickBase names quick save
  // 3 and the slot after it quick save 2.
  if (slot >= 0 && slot <= kSaveSlotNumberedMax) return SaveNumberedFileName(slot);
  if (slot < 0 || slot == kSaveSlotLast) return kSaveLastName;
  // Worked out in 64 bits because QuickNum comes from the registry and may be close to the limits
  // of a 32-bit integer.
  int64_t n = int64_t{quick_num} - slot + kSaveQuickBase;
  // The remainder keeps its sign: slots above QuickNum + 10011 name files of their own
  // ("zolvak_quick-1.sav" ...) instead of one of the eight quick saves. A stored QuickNum
  // that is negative is taken into 0 ... 7 as the quick save does.
  if (quick_num < 0) return SaveQuickFileName(QuickIndex(n));
  return SaveQuickFileName(static_cast<int32_t>(n % kSaveQuickCount));
}

std::string SaveSlotFileName(int32_t slot) { return SaveSlotFileName(slot, SaveQuickNum()); }

std::string SaveNumberedFileName(int32_t n) {
  char buf[64];
  // The number is padded to four digits, so slot 7 becomes zolvak_0007.sav. The result is a name
  // below the save root, to be passed through SaveDataHostPath before a file is opened.
  std::snprintf(buf, sizeof buf, "savedata\\zolvak_%04d.sav", static_cast<int>(n));
  return buf;
}

std::string SaveQuickFileName(int32_t k) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "savedata\\zolvak_quick%d.sav", static_cast<int>(k));
  return buf;
}

int32_t SaveQuickNum() { return RegReadAppInt(EnvRegGlobal(), EnvRegLocal(), "QuickNum", 0); }
void SaveQuickNumSet(int32_t value) { RegWriteAppInt(EnvRegGlobal(), EnvRegLocal(), "QuickNum", value); }

// ---- snapshot ----

TSaveImage& SaveImageCurrent() { return S().image; }
TSaveThumbnail& SaveThumbnailCurrent() { return S().thumb; }

// Strings are shared by adding a reference, while arrays are duplicated, so that later writes to a
// live array's elements do not reach the snapshot. copies maps each live array to its duplicate.
bool ValueCopyForSave(TValue* dst, const TValue* src, TSaveCopyMap* copies) {
  *dst = *src;
  if (src->type == kTypeString) {
    StringBlockAddRef(src->str);
    return true;
  }
  if (!ValueIsBlock(src->type)) return true;
  // When two variables hold the same array, the first makes the duplicate and the second finds it
  // here and adds a reference. Without this they would come back from a load as two separate
  // arrays.
  auto it = copies->find(src->arr);
  if (it != copies->end()) {
    it->second->refs++;
    dst->arr = it->second;
    return true;
  }
  const TArrayBlock* a = src->arr;
  TArrayBlock* c = ArrayBlockNew(src->type, a->d1, a->d2, a->d3);
  // dst still holds the bits of src at this point, including a pointer to the live array that was
  // never counted. It is emptied so that a later release cannot drop a reference it does not own.
  if (!c) {
    *dst = TValue{};
    return false;
  }
  // The elements follow directly after the block's header, so one block past a is the first
  // element.
  const TArrayElem* from = reinterpret_cast<const TArrayElem*>(a + 1);
  TArrayElem* to = ArrayElems(c);
  for (int32_t i = 0; i < c->count; ++i) {
    if (src->type != kTypeStringArray) {
      to[i].bits = from[i].bits;
    } else if (from[i].s) {
      TStringBlock* s = StringBlockNew(StrText(from[i].s), from[i].s->length);
      if (s) {
        // The new array's own element is released before it is replaced, or its reference would be
        // lost. A null source string skips this and leaves the element as ArrayBlockNew made it.
        StringBlockRelease(to[i].s);
        to[i].s = s;
      }
    }
  }
  copies->emplace(a, c);
  dst->arr = c;
  return true;
}

// Builds the whole snapshot in a local image and installs it at the very end, so a failure halfway
// leaves the previous save point intact and still writable.
bool SavePointTake(bool at_command) {
  TThread* t0 = ThreadFindById(0);
  if (!t0) return false;
  TSaveImage img;
  // The title lives in the current image, which this snapshot will replace, so it has to be
  // carried over.
  std::memcpy(img.header.title, S().image.header.title, sizeof img.header.title);
  // depth is the index of the top frame, not a count: depth 0 means one frame.
  img.frames.resize(static_cast<size_t>(t0->depth) + 1);
  for (int32_t k = 0; k <= t0->depth; ++k) {
    if (!FrameToSave(t0->frames[k], &img.frames[static_cast<size_t>(k)])) {
      VmReportError("save_point: frame %d of thread(0) lies in no loaded script object", k);
      return false;
    }
  }
  // The stack pointer of the top frame is the number of slots in use. SaveImageParse insists on
  // the same equality when the file is read back.
  int32_t s = t0->frames[t0->depth].sp;
  TSaveCopyMap copies;
  if (!CopyTable(g_vm.global.recs, g_vm.global.recs ? g_vm.global.count : 0, &img.globals, &copies) ||
      !CopyTable(t0->vars.recs, t0->vars.recs ? t0->vars.count : 0, &img.thread_vars, &copies) ||
      !CopyTable(t0->stack, s, &img.stack, &copies)) {
    VmReportError("save_point: out of memory for the snapshot");
    return false;
  }
  g_hooks.sound_save(img.header.sound);
  img.header.message_flag = g_hooks.message_flag_get();
  std::memcpy(img.header.history.data(), g_hooks.history_area(), kSaveHistorySize);
  // The loaded game runs the save_point command itself again.
  if (at_command && img.frames.back().code >= static_cast<int32_t>(kCommandRewind))
    img.frames.back().code -= static_cast<int32_t>(kCommandRewind);
  // The move assignment releases the old snapshot's values and empties img, so nothing is released
  // twice when img goes out of scope.
  S().image = std::move(img);
  return true;
}

// ---- writing ----

bool SaveImageBytes(const TSaveImage& img, const TSaveThumbnail& thumb, std::string* out) {
  if (img.frames.empty() || img.frames.size() > size_t{kSaveMaxFrames}) return false;
  // These are plain copies without references of their own. They are valid only while img lives
  // and must not be released here.
  std::vector<TValue> all;
  all.reserve(img.globals.size() + img.thread_vars.size() + img.stack.size());
  all.insert(all.end(), img.globals.begin(), img.globals.end());
  all.insert(all.end(), img.thread_vars.begin(), img.thread_vars.end());
  all.insert(all.end(), img.stack.begin(), img.stack.end());
  // Keeps the byte size of the value records within a signed 32-bit integer. The test comes before
  // the cast of the count to int32_t below.
  if (all.size() > 0x7FFFFFFFu / kValueRecordSize) return false;
  std::string records, pool;
  if (!SavePoolBuild(all.data(), static_cast<int32_t>(all.size()), &records, &pool)) return false;
  int32_t w = 0, h = 0;
  // A thumbnail whose pixel data does not match its size is left out and stored as 0 by 0. A
  // picture of 160 by 120 must have exactly 57600 bytes.
  if (thumb.w > 0 && thumb.h > 0 && thumb.bgr.size() == size_t(thumb.w) * size_t(thumb.h) * 3) {
    w = thumb.w;
    h = thumb.h;
  }
  // *out is untouched until here, so a refused image leaves it alone. From here on the order of
  // the fields is the file format: it must agree with the kSaveOff and kSaveFrame offsets that
  // SaveImageParse reads from.
  out->clear();
  out->append(kSaveMagic, sizeof kSaveMagic);
  char title[kSaveTitleSize] = {};
  // One byte less than the field is copied, so the last one stays zero and the title is always
  // terminated.
  std::memcpy(title, img.header.title, kSaveTitleSize - 1);
  out->append(title, kSaveTitleSize);
  // Stores the index of the top frame, so the reader adds one to get the count.
  PutI32(out, static_cast<int32_t>(img.frames.size()) - 1);
  PutI32(out, w);
  PutI32(out, h);
  PutI32(out, static_cast<int32_t>(img.globals.size()));
  PutI32(out, static_cast<int32_t>(img.thread_vars.size()));
  PutI32(out, static_cast<int32_t>(img.stack.size()));
  PutI32(out, static_cast<int32_t>(pool.size()));
  out->append(reinterpret_cast<const char*>(img.header.sound), kSaveSoundSize);
  out->append(kSaveReservedSize, '\0');
  PutI32(out, img.header.message_flag);
  out->append(reinterpret_cast<const char*>(img.header.history.data()), kSaveHistorySize);
  if (w != 0) out->append(reinterpret_cast<const char*>(thumb.bgr.data()), thumb.bgr.size());
  for (const TSaveFrame& f : img.frames) {
    char name[kSaveFrameNameSize] = {};
    std::memcpy(name, f.name, kSaveFrameNameSize - 1);
    out->append(name, kSaveFrameNameSize);
    for (int32_t v : {f.code, f.local_base, f.sp, f.discard, f.line, f.resume[0], f.resume[1], f.resume[2],
                      f.skip, f.end})
      PutI32(out, v);
  }
  *out += records;
  *out += pool;
  return true;
}

bool SaveImageBytes(std::string* out) { return SaveImageBytes(S().image, S().thumb, out); }

// Writes the current snapshot, not the state of this moment: what is saved is the last save point
// passed.
bool SaveFileWrite(const std::string& host_path) {
  // Disabled saving counts as success, so SaveQuickSave still moves on to its next number. The
  // eternal variables are not written on this way out.
  if (EnvLoadSaveDisable() == 1) return true;
  std::string bytes;
  if (!SaveImageBytes(&bytes)) {
    // No save point passed yet (or a value that cannot be written): nothing to save.
    VmReportError("save: no save point has been passed, nothing is written to [%s]", host_path.c_str());
    SysFileWrite();
    return false;
  }
  FsMakeDirs(SaveDataHostPath(kSaveFolder));
  std::string error;
  // An atomic write keeps an existing save whole when the new one cannot be completed.
  bool ok = FsWriteFileAtomic(host_path, bytes, &error);
  if (!ok) {
    std::fprintf(stderr, "save: %s\n", error.c_str());
    ErrorBoxText(Cp932Lit("ファイルの書き込みでエラーが発生しました"));
  }
  // The eternal variables are written whether or not the save itself could be.
  SysFileWrite();
  return ok;
}

// ---- reading ----

bool SaveImageParse(const uint8_t* data, size_t size, TSaveImage* out, std::string* why) {
  // This one test covers every fixed-offset read of the header below; the parts of variable size
  // are bounded by the cursor instead.
  if (size < kSaveImageSize) return Refuse(why, "shorter than the save image");
  if (std::memcmp(data, kSaveMagic, sizeof kSaveMagic) != 0) return Refuse(why, "not a save file (magic)");
  TSaveImage img;
  std::memcpy(img.header.title, data + kSaveOffTitle, kSaveTitleSize);
  img.header.title[kSaveTitleSize - 1] = '\0';
  int32_t d = CodeI32(data + kSaveOffDepth);
  int32_t w = CodeI32(data + kSaveOffThumbW);
  int32_t h = CodeI32(data + kSaveOffThumbH);
  int32_t g = CodeI32(data + kSaveOffGlobals);
  int32_t t = CodeI32(data + kSaveOffThreadVars);
  int32_t s = CodeI32(data + kSaveOffStack);
  int32_t p = CodeI32(data + kSaveOffPool);
  // d is the top frame's index, so d + 1 frames stay within kSaveMaxFrames, the same limit the
  // writer keeps.
  if (d < 0 || d >= kSaveMaxFrames) return Refuse(why, "frame count out of range");
  // Both sides must be zero or both positive, because later code looks at the width alone to
  // decide whether there is a thumbnail.
  if (w < 0 || h < 0 || (w == 0) != (h == 0)) return Refuse(why, "thumbnail size out of range");
  // Negative counts must be refused before the casts to unsigned below, which would turn them into
  // enormous sizes.
  if (g < 0 || t < 0 || s < 0 || p < 0) return Refuse(why, "negative count");
  std::memcpy(img.header.sound, data + kSaveOffSound, kSaveSoundSize);
  img.header.message_flag = CodeI32(data + kSaveOffMessageFlag);
  std::memcpy(img.header.history.data(), data + kSaveOffHistory, kSaveHistorySize);

  Cursor c{data, size, kSaveImageSize};
  const uint8_t* thumb = nullptr;
  // Even the largest sides fit: (2^31 - 1) squared times 3 is about 1.38e19, below the 64-bit
  // limit of about 1.84e19.
  uint64_t thumb_bytes = uint64_t(uint32_t(w)) * uint32_t(h) * 3;
  if (thumb_bytes > uint64_t(kSaveThumbMaxBytes) || !c.Take(thumb_bytes, &thumb))
    return Refuse(why, "thumbnail beyond the end of the file");
  const uint8_t* frames = nullptr;
  if (!c.Take(uint64_t(d + 1) * kSaveFrameSize, &frames)) return Refuse(why, "frames beyond the end of the file");
  const uint8_t* records = nullptr;
  // Added in 64 bits, since three counts near 2^31 would overflow 32. Taking the records from the
  // cursor before any table is filled also limits the memory reserved to what the file really
  // holds.
  uint64_t nrec = uint64_t(g) + uint64_t(t) + uint64_t(s);
  if (!c.Take(nrec * kValueRecordSize, &records)) return Refuse(why, "value records beyond the end of the file");
  const uint8_t* pool = nullptr;
  if (!c.Take(uint64_t(p), &pool)) return Refuse(why, "pool beyond the end of the file");

  img.frames.resize(size_t(d) + 1);
  for (int32_t k = 0; k <= d; ++k) {
    const uint8_t* r = frames + size_t(k) * kSaveFrameSize;
    TSaveFrame& f = img.frames[size_t(k)];
    // The name is later used as a C string, so it needs a NUL within its field, and an empty one
    // could name no object.
    if (std::memchr(r, 0, kSaveFrameNameSize) == nullptr || r[0] == 0)
      return Refuse(why, "frame " + std::to_string(k) + ": object name missing or not terminated");
    std::memcpy(f.name, r, kSaveFrameNameSize);
    f.code = CodeI32(r + kSaveFrameCode);
    f.local_base = CodeI32(r + kSaveFrameLocalBase);
    f.sp = CodeI32(r + kSaveFrameSp);
    f.discard = CodeI32(r + kSaveFrameDiscard);
    f.line = CodeI32(r + kSaveFrameLine);
    for (int i = 0; i < 3; ++i) f.resume[i] = CodeI32(r + kSaveFrameResume + 4 * i);
    f.skip = CodeI32(r + kSaveFrameSkip);
    f.end = CodeI32(r + kSaveFrameEnd);
    // Every frame lies within the saved stack, its locals above the bottom slot.
    if (f.local_base < 1 || f.sp < f.local_base || f.sp > s)
      return Refuse(why, "frame " + std::to_string(k) + ": stack positions out of range");
    // Upper limits depend on the object's code and are left to FrameFromSave. Resume offsets are
    // not tested here because a negative one simply means none.
    if (f.code < 0 || f.skip < 0 || f.end < 0)
      return Refuse(why, "frame " + std::to_string(k) + ": negative code position");
  }
  if (img.frames.back().sp != s) return Refuse(why, "stack count differs from the top frame");

  // One reader serves all three tables, in the order in which SaveImageBytes joined them: globals,
  // thread variables, stack.
  TSavePoolReader reader(pool, size_t(p));
  if (!ReadTable(&reader, records, g, kScopeGlobal, &img.globals) ||
      !ReadTable(&reader, records + size_t(g) * kValueRecordSize, t, kScopeThread, &img.thread_vars) ||
      !ReadTable(&reader, records + (size_t(g) + size_t(t)) * kValueRecordSize, s, kScopeLocal, &img.stack))
    return Refuse(why, "a value record does not fit the pool");
  if (w != 0) {
    img.thumb_w = w;
    img.thumb_h = h;
    img.thumb.assign(thumb, thumb + thumb_bytes);
  }
  *out = std::move(img);
  return true;
}

bool SaveImageCheckObjects(const TSaveImage& image, std::string* why) { return FramesCheck(image, why); }

// ---- loading ----

SaveLoadResult SaveLoadCheck(const std::string& host_path, std::string* why) {
  std::string data;
  // A missing file is told apart from a damaged one and leaves why unset. Started here means that
  // the image passed its checks and is pending; the machine's state is not changed yet.
  if (!FsIsFile(host_path)) return SaveLoadResult::Missing;
  if (!FsReadFile(host_path, &data, kSaveFileMaxBytes)) {
    std::fprintf(stderr, "save: %s cannot be read\n", host_path.c_str());
    Refuse(why, "cannot be read");
    return SaveLoadResult::Damaged;
  }
  std::string reason;
  if (SaveLoadCheckBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &reason))
    return SaveLoadResult::Started;
  std::fprintf(stderr, "save: %s is not loaded: %s\n", host_path.c_str(), reason.c_str());
  if (why) *why = reason;
  return SaveLoadResult::Damaged;
}

// The pending image is replaced only after both checks pass, so a refused file does not disturb an
// earlier request or the running game.
bool SaveLoadCheckBytes(const uint8_t* data, size_t size, std::string* why) {
  TSaveImage img;
  if (!SaveImageParse(data, size, &img, why) || !SaveImageCheckObjects(img, why)) return false;
  S().pending = std::move(img);
  S().has_pending = true;
  return true;
}

// Prepares the switch to a load without touching threads or variables; SaveFileLoad puts the
// pending image in place later.
void SaveLoadStart() {
  VmSetState(kVmLoad);
  SaveState& st = S();
  st.just_loaded = true;
  st.allowed = true;
  st.points_enabled = true;
  g_hooks.open_screen_set(0);
  g_hooks.sys_event_clear();
  SaveClickAreasFreeAside();
  VmHooks().movie_close();
}

// Works in two halves: first everything that can fail (finding objects, allocating), then the
// moves into the machine. Returns 1 when the game was put in place and 0 when it was not.
int SaveFileLoad() {
  SaveState& st = S();
  TSaveImage img;
  bool have = st.has_pending;
  if (have) img = std::move(st.pending);
  // The request is used up whatever happens next, so a failed load is not tried again by a later
  // call.
  st.has_pending = false;
  std::vector<TFrame> frames;
  std::string why;
  TThread* t0 = ThreadFindById(0);
  if (have && (!t0 || !FramesResolve(img, &frames, &why))) {
    VmReportError("load: the save cannot be resumed: %s", why.c_str());
    have = false;
  }
  TVarTable vars{};
  TValue* stack = nullptr;
  int32_t s = have ? static_cast<int32_t>(img.stack.size()) : 0;
  if (have) {
    int32_t t = static_cast<int32_t>(img.thread_vars.size());
    stack = static_cast<TValue*>(MemAlloc(sizeof(TValue) * (size_t(s) + kStackInitialCapacity)));
    // vars starts zeroed, so the cleanup below can free both blocks no matter which of the two
    // allocations failed.
    if (!stack || !VarTableInit(&vars, t + kVarTableInitialCapacity)) {
      MemFree(stack);
      VarTableFree(&vars);
      have = false;
    }
  }
  int32_t g = have ? static_cast<int32_t>(img.globals.size()) : 0;
  if (have && g_vm.global.capacity < g + kVarTableInitialCapacity) {
    TVarTable globals{};
    // The larger table is made before the old one is freed, so running out of memory here leaves
    // the existing globals in place.
    if (!VarTableInit(&globals, g + kVarTableInitialCapacity)) {
      MemFree(stack);
      VarTableFree(&vars);
      have = false;
    } else {
      VarTableFree(&g_vm.global);
      g_vm.global = globals;
    }
  }
  if (have) {
    // Nothing can fail from here on: the image moves into thread(0) and the globals.
    VarTableClear(&g_vm.global);
    // The values are moved bit by bit without adding references, so ownership passes to the table.
    // The vector is then emptied without releasing; ClearSnapshot would otherwise release values
    // that the machine is using.
    for (int32_t i = 0; i < g; ++i) g_vm.global.recs[i] = img.globals[size_t(i)];
    g_vm.global.count = g;
    img.globals.clear();
    for (size_t i = 0; i < img.thread_vars.size(); ++i) vars.recs[i] = img.thread_vars[i];
    vars.count = static_cast<int32_t>(img.thread_vars.size());
    img.thread_vars.clear();
    // Clears the spare slots above the saved values too, so none of them holds leftover bits that
    // could be taken for a reference.
    std::memset(stack, 0, sizeof(TValue) * (size_t(s) + kStackInitialCapacity));
    for (int32_t i = 0; i < s; ++i) stack[i] = img.stack[size_t(i)];
    img.stack.clear();
    // thread(0) as the reset left it: its old stack values and variables go.
    for (int32_t k = 0; k < t0->frames[t0->depth].sp && k < t0->stack_capacity; ++k) ValueRelease(&t0->stack[k]);
    MemFree(t0->stack);
    VarTableFree(&t0->vars);
    t0->stack = stack;
    t0->stack_capacity = s + kStackInitialCapacity;
    t0->vars = vars;
    t0->depth = static_cast<int32_t>(frames.size()) - 1;
    // The frames' code pointers were resolved above, against objects that are loaded in this run.
    for (size_t k = 0; k < frames.size(); ++k) t0->frames[k] = frames[k];
    ThreadSwitch(t0);
    VmSetReadFlag();
    img.frames.clear();
    // The thumbnail of the file becomes the current one.
    if (img.thumb_w != 0) {
      // A file without a thumbnail skips this and leaves the current one as it was.
      st.thumb.w = img.thumb_w;
      st.thumb.h = img.thumb_h;
      st.thumb.bgr = std::move(img.thumb);
    }
    img.thumb_w = img.thumb_h = 0;
    img.thumb.clear();
    // What remains is mainly the header, which SaveSoundRestore and SaveMessageFlag read
    // afterwards. Having no frames, this image cannot be written to a file until the next save
    // point is taken.
    st.image = std::move(img);
    // Must follow the move above, since the history is read from st.image, which now holds the
    // loaded header.
    std::memcpy(g_hooks.history_area(), st.image.header.history.data(), kSaveHistorySize);
  } else {
    // After a failed load the old snapshot no longer belongs to the run, so it is dropped; its
    // header stays.
    st.image.ClearSnapshot();
  }
  st.allowed = true;
  st.points_enabled = true;
  VmHooks().menu_refresh();
  return have ? 1 : 0;
}

void SaveSoundRestore() { g_hooks.sound_restore(S().image.header.sound); }
int SaveMessageFlag() { return S().image.header.message_flag; }

// ---- the shell's actions ----

bool SaveQuickSave() {
  // The next file in the ring: after number 7 comes 0, overwriting the oldest of the eight.
  const int32_t k = QuickIndex(int64_t{SaveQuickNum()} + 1);
  if (!SaveFileWrite(SaveDataHostPath(SaveQuickFileName(k)))) return false;
  S().just_loaded = false;
  // Stored only after the file was written, so a failed save leaves QuickNum pointing at the
  // previous quick save, which SaveQuickLoad can still find.
  SaveQuickNumSet(k);
  return true;
}

SaveLoadResult SaveQuickLoad(std::string* why) {
  // The stored number is brought into range first, so a registry value outside 0 to 7 still names
  // one of the quick saves.
  return SaveLoadByName(SaveDataHostPath(SaveQuickFileName(QuickIndex(SaveQuickNum()))), why);
}

SaveLoadResult SaveLoadByName(const std::string& host_path, std::string* why) {
  SaveLoadResult r = SaveLoadCheck(host_path, why);
  // The state changes only for an accepted file; after any other result the game runs on as
  // before.
  if (r == SaveLoadResult::Started) {
    VmSetState(kVmLoad);
    S().just_loaded = true;
  }
  return r;
}

// ---- flags ----

bool SaveIsAllowed() { return S().allowed; }
void SaveSetAllowed(bool on) { S().allowed = on; }
bool SavePointsEnabled() { return S().points_enabled; }
void SavePointsSetEnabled(bool on) { S().points_enabled = on; }
bool SaveJustLoaded() { return S().just_loaded; }
void SaveJustLoadedSet(bool on) { S().just_loaded = on; }
// Both switches stay off until something turns them on again, as SaveFileLoad does at its end. The
// snapshot itself is kept.
void SaveRunReset() {
  S().allowed = false;
  S().points_enabled = false;
  // A system screen still open when the run ends keeps a list of a thread the reset frees:
  // it must not come back to the next run's thread at the next screen's leave.
  SaveClickAreasFreeAside();
}

// ---- slot queries ----

std::string SaveReadTitle(int32_t slot) {
  // A missing file, one without the magic and one that ends before the title all give an empty
  // string.
  std::string head;
  if (!ReadSlotHead(slot, &head, nullptr) || head.size() < kSaveOffTitle) return "";
  std::string title = head.substr(kSaveOffTitle, kSaveTitleSize);
  size_t nul = title.find('\0');
  if (nul != std::string::npos) title.resize(nul);
  // Applies when the field holds no NUL at all: the text is cut to the length a terminated title
  // could have.
  if (title.size() > kSaveTitleSize - 1) title.resize(kSaveTitleSize - 1);
  return title;
}

// The date shown is the file's modification time in local time, not something stored in the save,
// so copying a file can change it. The year has two digits: 2031 is shown as 31.
std::string SaveReadDate(int32_t slot) {
  std::string head;
  int64_t ns = 0;
  if (!ReadSlotHead(slot, &head, &ns)) return "";
  PlatformLocalTime t = PlatformLocalTimeOf(ns);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d", t.year % 100, t.month, t.day, t.hour, t.minute,
                t.second);
  return buf;
}

// ---- release ----

void SaveSnapshotClear() { S().image.ClearSnapshot(); }

void SaveThumbnailFree() {
  S().thumb = TSaveThumbnail{};
}

// Returns everything in SaveState to its starting values, including what the default hooks keep.
// The installed hooks themselves stay; SaveHooksReset puts those back.
void SaveStateReset() {
  SaveState& st = S();
  st.image = TSaveImage{};
  st.pending = TSaveImage{};
  st.has_pending = false;
  st.thumb = TSaveThumbnail{};
  st.allowed = st.points_enabled = st.just_loaded = false;
  st.history.assign(kSaveHistorySize, 0);
  std::memset(st.sound, 0, sizeof st.sound);
  st.open_screen = 0;
  SaveClickAreasFreeAside();
}
