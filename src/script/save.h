// Save files and save points. A game is saved at save points: when the script passes one
// (save_point), the state of thread(0) (frames, thread variables, value stack), the globals,
// the sound state, the message history and a title are copied into the save image in memory;
// saving to a slot writes that image with the current thumbnail to a file, and loading a file
// puts it back and resumes thread(0) at the save point, which then runs again. A save file is
// written through a temporary file and a rename, so a failed or cut-off write keeps the old
// save; a file is read and checked whole into a fresh image before anything live changes.
// The script commands live in save_commands.cpp; the run loop calls SaveFileLoad after the
// reset that follows a load request, the shell calls the quick save and quick load and the
// shutdown frees the snapshot. The services of higher areas (message history, sound block,
// pages, system events, movies, click areas, the file dialog) come through TSaveHooks.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/save_format.h"
#include "script/value.h"

// A 24-bit page as the thumbnail code reads it (rows of B, G, R bytes).
struct TSavePageView {
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  bool bgr24 = false;  // false: an 8-bit page, which the thumbnails do not take
  const uint8_t* pixels = nullptr;
};

// What a picture copied onto a page does besides the copy.
enum class TSavePut {
  Draw,   // thumbnail_draw, save_thumbnail_draw: the rectangle is marked dirty
  Reduce  // make_thumbnail: the alpha page's rectangle is made opaque, nothing marked dirty
};

struct TSaveHooks {
  // The live 40,000-byte message history (text). Default: an area of this module.
  uint8_t* (*history_area)();
  // The message-state word (text). Default: 0.
  int32_t (*message_flag_get)();
  // The 1,688-byte sound block (sound): written into / read from a save image. Default: a
  // block of this module (zeros until something is restored into it).
  void (*sound_save)(uint8_t* block);
  void (*sound_restore)(const uint8_t* block);
  // Pages (graphics). The front page's id (default 0: none); a page seen as pixels (default:
  // no page); a w x h B, G, R picture copied onto a page at (x, y), clipped, then as `how`
  // says: 0 when something was visible, -1 when not or when there is no such 24-bit page
  // (default -1).
  int32_t (*front_page)();
  bool (*page_view)(int32_t page, TSavePageView* out);
  int (*page_put)(int32_t page, int32_t x, int32_t y, const uint8_t* bgr, int32_t w, int32_t h,
                  TSavePut how);
  // System events (shell): the event being handled, clearing it, the open system screen.
  // Defaults: none, nothing, kept here (SaveOpenScreenDefault).
  int32_t (*sys_event_current)();
  void (*sys_event_clear)();
  void (*open_screen_set)(int32_t id);
  // The movie window (graphics): hide and show around a system screen. Default: nothing.
  void (*movie_hide)();
  void (*movie_show)();
  // Frees a thread's click-area list (shell input). Default: nothing (no list is made yet).
  void (*click_areas_free)(void* list);
  // The file dialog for saving under a name (mode 1) or loading by name (mode 0): 0 with the
  // chosen host path, 1 when cancelled or failed. Default: the platform's save dialog.
  int (*save_by_name_dialog)(int mode, const char* title, std::string* host_path);
};

TSaveHooks& SaveHooks();
void SaveHooksReset();
// The open-screen id the default open_screen_set keeps (tests).
int32_t SaveOpenScreenDefault();

// One call frame of a snapshot (TSaveFrame): code words as offsets from the code start of
// the named object; 0 for no resume point, skip point or return override.
struct TSaveFrame {
  char name[kSaveFrameNameSize] = {};
  int32_t code = 0;
  int32_t local_base = 0;
  int32_t sp = 0;
  int32_t discard = 0;
  int32_t line = 0;
  int32_t resume[3] = {};
  int32_t skip = 0;
  int32_t end = 0;
};

// The fixed part of a save image (TSaveHeader) in memory: the title, the sound block, the
// message-state word and the message history. The depth, the counts, the pool size and the
// thumbnail size are written from the tables and the thumbnail that go with it.
struct TSaveHeader {
  char title[kSaveTitleSize] = {};
  uint8_t sound[kSaveSoundSize] = {};
  int32_t message_flag = 0;
  std::vector<uint8_t> history = std::vector<uint8_t>(kSaveHistorySize);
};

// A save image with its snapshot tables: the one in memory, or a file read and checked. Each
// value holds one reference, released with the image.
struct TSaveImage {
  TSaveHeader header;
  std::vector<TSaveFrame> frames;  // d + 1, outermost first; empty before the first save point
  std::vector<TValue> globals, thread_vars, stack;
  // Thumbnail of a file that was read (w = 0: none).
  int32_t thumb_w = 0, thumb_h = 0;
  std::vector<uint8_t> thumb;

  TSaveImage() = default;
  ~TSaveImage();
  TSaveImage(const TSaveImage&) = delete;
  TSaveImage& operator=(const TSaveImage&) = delete;
  TSaveImage(TSaveImage&& other) noexcept;
  TSaveImage& operator=(TSaveImage&& other) noexcept;
  // Releases the snapshot values and drops the frames (SaveSnapshotClear on this image).
  void ClearSnapshot();
};

// The current thumbnail, written with every save.
struct TSaveThumbnail {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> bgr;
};

// ---- slot names ----
// The file of a slot, relative to the save root: 0 ... 9999 numbered, negative or 10001 the
// last save, 10000 and 10002 and above a quick save with k = (QuickNum - slot + 10011) % 8,
// computed in 64 bits with the sign of the remainder kept (slots above QuickNum + 10011 give
// -7 ... -1); a negative QuickNum is taken into 0 ... 7.
std::string SaveSlotFileName(int32_t slot, int32_t quick_num);
std::string SaveSlotFileName(int32_t slot);  // with the stored QuickNum
// "savedata\zolvak_%04d.sav" of any number (save_delete takes every number in this form).
std::string SaveNumberedFileName(int32_t n);
// "savedata\zolvak_quick%d.sav" of quick save k.
std::string SaveQuickFileName(int32_t k);
// The registry integer QuickNum of the application key (default 0) and its writer.
int32_t SaveQuickNum();
void SaveQuickNumSet(int32_t value);

// ---- the image ----
TSaveImage& SaveImageCurrent();
TSaveThumbnail& SaveThumbnailCurrent();
// Takes a snapshot as the save point does (when saving is allowed and save points are
// enabled; the caller checks). `at_command`: thread(0) is running the save_point command, so
// its top frame's position goes back onto the command.
bool SavePointTake(bool at_command);
// The file bytes of the current image and thumbnail; false when there is no snapshot yet or a
// value cannot be written.
bool SaveImageBytes(std::string* out);
bool SaveImageBytes(const TSaveImage& image, const TSaveThumbnail& thumb, std::string* out);
// Reads and checks a file's bytes into a fresh image (thumbnail, frames, values rebuilt from
// the pool). Every size, count and offset is checked against the file first. On failure the
// image is untouched and *why says what is wrong.
bool SaveImageParse(const uint8_t* data, size_t size, TSaveImage* out, std::string* why);
// Checks the frames against the script objects without loading any: a loaded object must hold
// every code position, one not loaded yet must exist among the data files (SaveFileLoad loads
// and checks it after the run's reset).
bool SaveImageCheckObjects(const TSaveImage& image, std::string* why);

// Writes the current image and thumbnail to a host path (nothing when load/save is disabled),
// then the system file. A failure shows "ファイルの書き込みでエラーが発生しました" and keeps the
// old file: false.
bool SaveFileWrite(const std::string& host_path);

// ---- loading ----
enum class SaveLoadResult { Started, Missing, Damaged };
// Reads and checks the file; when it is good it becomes the pending load (the live state is
// not touched in any case). Damaged: *why says why.
SaveLoadResult SaveLoadCheck(const std::string& host_path, std::string* why);
// The same for a file's bytes (false: damaged).
bool SaveLoadCheckBytes(const uint8_t* data, size_t size, std::string* why);
// load_slot's steps after a good check: interpreter state 2, just loaded, save allowed and
// save points enabled, no system screen, no event being handled, the set-aside click areas
// freed, a playing movie closed.
void SaveLoadStart();
// After the reset that follows a load request: puts the pending image in place (thread(0)'s
// frames, variables and stack, the globals) and resumes thread(0) at its top frame; 1 when
// loaded, 0 when there was nothing good to load.
int SaveFileLoad();
// The loaded image's sound block to the sound area, and its message-state word.
void SaveSoundRestore();
int SaveMessageFlag();

// ---- the shell's built-in actions (system events) ----
// Quick save: k = (QuickNum + 1) mod 8, written to quick file k; on success QuickNum = k and
// just loaded is cleared. False when the write failed (the box was shown, QuickNum kept).
bool SaveQuickSave();
// Quick load of quick file QuickNum mod 8: Started (load requested), Missing or Damaged.
SaveLoadResult SaveQuickLoad(std::string* why);
// Load by name from a host path chosen by the player.
SaveLoadResult SaveLoadByName(const std::string& host_path, std::string* why);

// ---- flags ----
bool SaveIsAllowed();
void SaveSetAllowed(bool on);
bool SavePointsEnabled();
void SavePointsSetEnabled(bool on);
bool SaveJustLoaded();
void SaveJustLoadedSet(bool on);
// Every reset of the run: saving not allowed, save points disabled, the click areas set aside
// by a system screen freed.
void SaveRunReset();

// ---- slot queries ----
std::string SaveReadTitle(int32_t slot);
std::string SaveReadDate(int32_t slot);
// The thumbnail stored in a slot's file (read right after the image); false without one.
bool SaveSlotThumbnail(int32_t slot, TSaveThumbnail* out);

// ---- release ----
// Releases the snapshot values and frames (counts 0): nothing can be written until the next
// save point.
void SaveSnapshotClear();
void SaveThumbnailFree();
// Everything back to start (tests and shutdown): image, thumbnail, pending load, flags.
void SaveStateReset();

// Copies a value for a snapshot: strings shared, each array block copied once per snapshot
// (`copies` maps a source block to its copy), the elements of a copied string array new
// strings of the same text. False when memory ran out (dst is then an int 0).
using TSaveCopyMap = std::unordered_map<const TArrayBlock*, TArrayBlock*>;
bool ValueCopyForSave(TValue* dst, const TValue* src, TSaveCopyMap* copies);

// Frees the click-area list that system_screen_enter set aside (a load, a reset of the state).
void SaveClickAreasFreeAside();

void SaveCommandsRegister();
