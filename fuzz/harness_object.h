// Shared body of the object loader fuzz target and its seed replay test. The input is split in
// two images: its first two bytes (little-endian) give the first image's length, the rest after
// it is the second. The first is written as a loose object file
// and loaded by name, its entry (or first function) runs for a few passes, then the file is
// replaced by the second image with a new time and loaded again while the thread still stands in
// the old code, which then runs on. Nothing may crash, hang or leak; a damaged file ends in the
// load-failure box, whose Cancel ends the program through an exception here.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/archive.h"
#include "base/hash.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "script/error.h"
#include "script/interp.h"
#include "script/object.h"
#include "script/read_marks.h"
#include "script/thread.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"

namespace fuzz_object {

struct Stop {};  // the pass bound
struct Exit {};  // the program ended

inline int& Passes() {
  static int n = 0;
  return n;
}
inline int& PassLimit() {
  static int n = 0;
  return n;
}
inline void BoundedSleep(uint32_t) {
  if (++Passes() > PassLimit()) throw Stop{};
}
[[noreturn]] inline void ThrowingExit(int) { throw Exit{}; }

inline bool WriteObject(const std::string& path, const uint8_t* data, size_t size, int64_t seconds) {
  FILE* f = FsOpen(path, "wb");
  if (!f) return false;
  bool ok = size == 0 || fwrite(data, 1, size, f) == size;
  ok = fclose(f) == 0 && ok;
  struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 && ok;
}

// Runs passes until the pass limit, each run with a fresh instruction bound; false when the
// program ended (nothing may run after that).
inline bool RunPasses(int limit) {
  Passes() = 0;
  PassLimit() = limit;
  VmStepBudgetSet(4000);
  try {
    VmRun();
  } catch (const Stop&) {
  } catch (const Exit&) {
    return false;
  } catch (const PlatformExitException&) {
    return false;
  }
  return true;
}

inline void RunOne(const std::string& host_dir, const uint8_t* data, size_t size) {
  static int64_t clock = 1000000000;
  size_t head = size < 2 ? size : 2;
  size_t first_size = size < 2 ? 0 : data[0] | size_t{data[1]} << 8;
  if (first_size > size - head) first_size = size - head;
  const uint8_t* first = data + head;
  size_t split = head + first_size;
  std::string path = FsJoin(host_dir, "fz.zvo");
  ArcReset();
  ArcSetBaseFolder(host_dir.c_str());
  RunModeForce(1);
  VmHooks().sleep = BoundedSleep;
  if (WriteObject(path, first, first_size, ++clock)) {
    try {
      VmResetRun();
      TObject* obj = ObjectLoad("fz");
      uint8_t* start = ObjectEntry(obj);
      if (!start && obj->function_count > 0) start = obj->code + obj->functions[0].offset;
      TThread* main = ThreadFindById(0);
      if (start && main) {
        main->frames[0].code = start;
        if (RunPasses(3) && WriteObject(path, data + split, size - split, ++clock)) {
          ObjectLoad("fz");
          RunPasses(6);
        }
      }
    } catch (const Stop&) {
    } catch (const Exit&) {
    } catch (const PlatformExitException&) {
    }
  }
  VmStepBudgetSet(0);
  PlatformBoxClearRecords();
  VmStateResetAll();
  ObjectFreeAll();
  ReadMarkResetAll();
  VmHooksReset();
  RunModeForce(1);
  ArcReset();
}

// An input of the two images (seeds).
inline std::string MakeInput(const std::string& first, const std::string& second) {
  std::string out;
  out += static_cast<char>(first.size() & 0xFF);
  out += static_cast<char>((first.size() >> 8) & 0xFF);
  return out + first + second;
}

}  // namespace fuzz_object
