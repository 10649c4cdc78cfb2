// Name lookups on the host: a data file looked up by a name whose case differs from the file's
// (object names are upper-cased: "START.ZVO" for start.zvo), and a name that is not there, in
// a game folder holding 0, 500 and 2,000 further loose files. The per-call cost should not
// grow with the folder. Beside them: one stat() of an existing file, the floor of any lookup
// on this file system. Figures: time per lookup.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/archive.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/platform.h"
#include "script/error.h"
#include "script/object.h"
#include "zvoasm.h"

namespace {

const char* kStartSource = R"(
func main
  ret
)";

// A fresh game folder with start.zvo and n other loose files, its time set back so that the
// folder counts as settled.
std::string MakeGameFolder(int n) {
  char tmpl[] = "/tmp/zolvak_lookup_XXXXXX";
  std::string dir = ::mkdtemp(tmpl) ? tmpl : "";
  if (dir.empty()) return dir;
  ZvoAsmOutput out;
  if (!ZvoAssemble(kStartSource, &out)) return "";
  std::string image(out.image.begin(), out.image.end());
  FsWriteFileAtomic(FsJoin(dir, "start.zvo"), image);
  for (int i = 0; i < n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "cg%05d.png", i);
    FILE* f = std::fopen(FsJoin(dir, name).c_str(), "wb");
    if (f) std::fclose(f);
  }
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, dir.c_str(), times, 0);
  return dir;
}

struct Folder {
  explicit Folder(int n) : dir(MakeGameFolder(n)) {
    ArcReset();
    PathForgetListings();
    ArcSetBaseFolder(dir.c_str());
  }
  ~Folder() {
    ArcReset();
    ObjectFreeAll();
    if (!dir.empty()) FsRemoveTree(dir);
  }
  std::string dir;
};

// What function_call_name costs a call once its object is loaded: the object is found by its
// upper-cased name and its file time compared with the loaded one.
void BM_ObjectLookupByName(benchmark::State& state) {
  Folder folder(int(state.range(0)));
  if (folder.dir.empty() || !ObjectLoad("start")) {
    state.SkipWithError("no game folder");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ObjectLoad("start"));
  state.SetItemsProcessed(state.iterations());
}

void BM_MissingNameLookup(benchmark::State& state) {
  Folder folder(int(state.range(0)));
  if (folder.dir.empty()) {
    state.SkipWithError("no game folder");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ArcExists("NOTHERE.PNG"));
  state.SetItemsProcessed(state.iterations());
}

void BM_PosixStat(benchmark::State& state) {
  Folder folder(int(state.range(0)));
  std::string path = FsJoin(folder.dir, "start.zvo");
  struct stat st;
  for (auto _ : state) benchmark::DoNotOptimize(::stat(path.c_str(), &st));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ObjectLookupByName)->Arg(0)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MissingNameLookup)->Arg(0)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PosixStat)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  PlatformInit(PlatformBackend::Headless);
  PlatformClockUseVirtual(true);
  RunModeForce(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
