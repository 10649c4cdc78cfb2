// Growth of the cost per unit of work with the amount of work, each at three sizes so that a
// cost that grows faster than the work shows at a glance (compare the per-unit counters down a
// column): sprites moved on a 640 x 480 screen, sharing one source page or each on its own;
// script threads per pass; page create + release among many pages; variable lookups without a
// slot hint (as set_variable and get_variable make them) among many globals and thread
// variables; lookups in a picture cache holding many pictures; appends to a full message
// history of many short or few long entries. Beside the lookups: the same number of
// std::unordered_map lookups, the library cost of one hashed lookup, which a flat per-unit
// figure should stay within a small factor of.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/env.h"
#include "base/hash.h"
#include "graphics/dirty_grid.h"
#include "graphics/graphics_state.h"
#include "graphics/page.h"
#include "graphics/page_marks.h"
#include "graphics/picture_cache.h"
#include "graphics/sprite.h"
#include "platform/clock.h"
#include "headless_main.h"
#include "platform/platform.h"
#include "script/error.h"
#include "script/interp.h"
#include "script/object.h"
#include "script/thread.h"
#include "script/variables.h"
#include "script/vm_state.h"
#include "text/history.h"
#include "zvoasm.h"

namespace {

void ScreenSetup() {
  EnvReset();
  std::string text = "CLIENT_WIDTH 640\nCLIENT_HEIGHT 480\n[EOF]\n";
  FILE* f = fmemopen(text.data(), text.size(), "r");
  EnvLoadStream(f);
  fclose(f);
  GraphicsStateReset();
  TPage* front = PageCreate24(640, 480, 1);
  PresentSetFrontPage(front);
  DirtyGridCreateScreen(1);
  // An opaque background, as a scene has.
  sprite_move(sprite_create(PageHandle(PageCreate24(640, 480))), 0, 0);
}

int32_t PosX(int i, int frame) { return (i * 37 + frame * 5) % 624; }
int32_t PosY(int i, int frame) { return (i * 53 + frame * 3) % 464; }

// Snow: N sprites showing one 16 x 16 picture, every one moved each frame, then a frame.
void BM_Scale_SpritesSharingAPage(benchmark::State& state) {
  ScreenSetup();
  const int n = int(state.range(0));
  TPage* flake = PageCreate24(16, 16);
  std::vector<int> sprites;
  for (int i = 0; i < n; i++) {
    sprites.push_back(sprite_create(PageHandle(flake), 0, 0, 16, 16));
    sprite_move(sprites.back(), PosX(i, 0), PosY(i, 0));
  }
  FrameCompose();
  int frame = 1;
  for (auto _ : state) {
    for (int i = 0; i < n; i++) sprite_move(sprites[size_t(i)], PosX(i, frame), PosY(i, frame));
    FrameCompose();
    frame++;
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["us_per_frame"] =
      benchmark::Counter(1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["ns_per_move"] = benchmark::Counter(
      double(n) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  GraphicsStateReset();
}

// N sprites on pages of their own: each page drawn on (marked) and its sprite moved per frame.
void BM_Scale_SpritesOnOwnPages(benchmark::State& state) {
  ScreenSetup();
  const int n = int(state.range(0));
  std::vector<TPage*> pages;
  std::vector<int> sprites;
  for (int i = 0; i < n; i++) {
    pages.push_back(PageCreate24(16, 16));
    sprites.push_back(sprite_create(PageHandle(pages.back())));
    sprite_move(sprites.back(), PosX(i, 0), PosY(i, 0));
  }
  FrameCompose();
  int frame = 1;
  for (auto _ : state) {
    for (int i = 0; i < n; i++) {
      PageMarkDirty(pages[size_t(i)], TRect{0, 0, 16, 16});
      sprite_move(sprites[size_t(i)], PosX(i, frame), PosY(i, frame));
    }
    FrameCompose();
    frame++;
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_sprite"] = benchmark::Counter(
      double(n) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  GraphicsStateReset();
}

// One page made and released while N other pages live (some with alpha pages).
void BM_Scale_PageCreateRelease(benchmark::State& state) {
  GraphicsStateReset();
  const int n = int(state.range(0));
  for (int i = 0; i < n; i++) {
    if (i % 4 == 0)
      page_create_withalfa(8, 8, 1);
    else
      page_create(8, 8, 1);
  }
  for (auto _ : state) {
    int id = page_create_withalfa(8, 8, 1);
    page_release(id);
  }
  state.SetItemsProcessed(state.iterations());
  GraphicsStateReset();
}

// Threads: main starts N threads that wait 0 in a loop, then waits kPasses passes and ends,
// which ends them all. Items = thread turns.
constexpr int kPasses = 500;

std::string ThreadSource(int n) {
  return R"(
func main
  locals int
start:
  load _0:int
  push )" + std::to_string(n) +
         R"(
  lt.i
  jf started
  push.hash worker
  syscallv thread_start 1
  push 1
  addset _0:int
  jmp start
started:
  push 0
  set _0:int
pass:
  load _0:int
  push )" + std::to_string(kPasses) +
         R"(
  lt.i
  jf done
  push 0
  syscallv wait 1
  push 1
  addset _0:int
  jmp pass
done:
  ret
func worker
again:
  push 0
  syscallv wait 1
  jmp again
)";
}

void BM_Scale_ThreadsPerPass(benchmark::State& state) {
  PlatformClockUseVirtual(true);
  RunModeForce(1);
  const int n = int(state.range(0));
  ZvoAsmOutput out;
  if (!ZvoAssemble(ThreadSource(n).c_str(), &out)) {
    state.SkipWithError("assembly failed");
    return;
  }
  TObject* obj = ObjectLoadImage("THREADS.ZVO", out.image.data(), out.image.size());
  for (auto _ : state) {
    VmResetRun();
    VmStartMain(obj, Crc32String("main"));
    benchmark::DoNotOptimize(VmRun());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kPasses) * (n + 1));
  state.counters["ns_per_thread_pass"] =
      benchmark::Counter(1e-9 * double(kPasses) * (n + 1),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  VmStateResetAll();
  ObjectFreeAll();
}

// The names' hashes, looked up in a scattered order (every 7919th name).
std::vector<uint32_t> NameHashes(int n) {
  std::vector<uint32_t> h;
  for (int i = 0; i < n; i++)
    h.push_back(Crc32String(("@v" + std::to_string((int64_t(i) * 7919) % n)).c_str()));
  return h;
}

// Lookups without a slot hint among N variables of one scope.
void VarLookups(benchmark::State& state, uint8_t scope) {
  VmStateResetAll();
  VmResetRun();
  if (scope == kScopeThread) ThreadSwitch(ThreadCreate(0));
  const int n = int(state.range(0));
  for (int i = 0; i < n; i++) {
    TValue key{};
    key.hash = Crc32String(("@v" + std::to_string(i)).c_str());
    key.scope = scope;
    key.type = kTypeInt;
    VarFindOrCreate(&key, nullptr);
  }
  const std::vector<uint32_t> hashes = NameHashes(n);
  size_t k = 0;
  for (auto _ : state) {
    TValue key{};
    key.hash = hashes[k];
    key.scope = scope;
    benchmark::DoNotOptimize(VarFind(&key, nullptr));
    k = k + 1 == hashes.size() ? 0 : k + 1;
  }
  state.SetItemsProcessed(state.iterations());
  VmStateResetAll();
}
void BM_Scale_GlobalLookup(benchmark::State& state) { VarLookups(state, kScopeGlobal); }
void BM_Scale_ThreadVarLookup(benchmark::State& state) { VarLookups(state, kScopeThread); }

// The library beside them: a hashed lookup of the same names among N entries.
void BM_Scale_UnorderedMapLookup(benchmark::State& state) {
  const int n = int(state.range(0));
  const std::vector<uint32_t> hashes = NameHashes(n);
  std::unordered_map<uint32_t, int32_t> map;
  for (int i = 0; i < n; i++) map.emplace(hashes[size_t(i)], i);
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(hashes[k]));
    k = k + 1 == hashes.size() ? 0 : k + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

// A picture cache holding N pictures: one lookup of a cached name.
void BM_Scale_PictureCacheLookup(benchmark::State& state) {
  GraphicsStateReset();
  ImageCacheSetBudget(0xFFFFFFFFu);
  const int n = int(state.range(0));
  std::vector<std::string> names;
  for (int i = 0; i < n; i++) {
    names.push_back("cg_" + std::to_string(i));
    ImageCacheAddPage(PageCreate24(4, 4), (names.back() + ".png").c_str());
  }
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ImageCacheFind(names[(k * 7919) % names.size()]));
    k++;
  }
  state.SetItemsProcessed(state.iterations());
  GraphicsStateReset();
}

// The message history holding about N entries (texts of a size that N of them fill the
// 40,000 bytes), one more appended.
void BM_Scale_HistoryAppend(benchmark::State& state) {
  const int n = int(state.range(0));
  const std::string text(size_t(kHistoryBytes / n - kHistoryEntryExtra), 'a');
  HistoryClear();
  for (int i = 0; i < n; i++) HistoryAppend(text);
  for (auto _ : state) HistoryAppend(text);
  state.SetItemsProcessed(state.iterations());
  HistoryClear();
}

BENCHMARK(BM_Scale_PictureCacheLookup)->Arg(100)->Arg(1000)->Arg(4000);
BENCHMARK(BM_Scale_HistoryAppend)->Arg(100)->Arg(1000)->Arg(8000);
BENCHMARK(BM_Scale_SpritesSharingAPage)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale_SpritesOnOwnPages)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale_PageCreateRelease)->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_Scale_ThreadsPerPass)->Arg(100)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale_GlobalLookup)->Arg(1000)->Arg(16000)->Arg(64000);
BENCHMARK(BM_Scale_ThreadVarLookup)->Arg(1000)->Arg(16000)->Arg(64000);
BENCHMARK(BM_Scale_UnorderedMapLookup)->Arg(1000)->Arg(16000)->Arg(64000);

}  // namespace

int main(int argc, char** argv) { return BenchHeadlessMain(argc, argv); }
