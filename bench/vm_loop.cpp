// Script machine loop speed: an integer loop of 10 million iterations (local add and compare),
// a string concatenation loop and a loop calling a script function with two arguments, each
// beside the same loop run by lua5.4 in a child process in the same run. Figures:
// items_per_second = loop iterations per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/hash.h"
#include "platform/clock.h"
#include "headless_main.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "script/error.h"
#include "script/interp.h"
#include "script/object.h"
#include "script/vm_state.h"
#include "zvoasm.h"

namespace {

// These counts must match the limits written out in the script and Lua sources below: items per
// second is computed from them, not from what the loops really ran.
constexpr int kIntLoop = 10000000;
constexpr int kStringLoop = 1000000;
constexpr int kCallLoop = 1000000;

// Slot _0 is the counter and is never set before the first load, so the loop relies on locals
// starting at 0. jf leaves once _0 reaches the limit; addset adds the pushed 1 to the slot.
const char* kIntSource = R"(
func main
  locals int
loop:
  load _0:int
  push 10000000
  lt.i
  jf done
  push 1
  addset _0:int
  jmp loop
done:
  ret
)";

// The operands in _2 and _3 never change and the result in _1 is overwritten, so each pass builds
// a six-character string and the cost does not grow with the count.
const char* kStringSource = R"(
func main
  locals int str str str
  push "abc"
  set _2:str
  push "def"
  set _3:str
loop:
  load _0:int
  push 1000000
  lt.i
  jf done
  load _2:str
  load _3:str
  add.s
  set _1:str
  push 1
  addset _0:int
  jmp loop
done:
  ret
)";

// The caller pushes the counter and 1, and add2 reads them through negative slots. Its sum is what
// set _1:int stores after the call: with the counter at 7, _1 becomes 8.
const char* kCallSource = R"(
func main
  locals int int
loop:
  load _0:int
  push 1000000
  lt.i
  jf done
  load _0:int
  push 1
  call add2 2
  set _1:int
  push 1
  addset _0:int
  jmp loop
done:
  ret
func add2
  args int int
  load _-2:int
  load _-3:int
  add.i
  ret
)";

TObject* LoadOnce(const char* source, const char* name) {
  ZvoAsmOutput out;
  if (!ZvoAssemble(source, &out)) return nullptr;
  return ObjectLoadImage(name, out.image.data(), out.image.size());
}

// Assembling and loading happen once, untimed. Each iteration resets the run before starting main
// again, and main is found by the hash of its name.
void RunVm(benchmark::State& state, const char* source, const char* name, int iterations) {
  PlatformClockUseVirtual(true);
  RunModeForce(1);
  TObject* obj = LoadOnce(source, name);
  if (!obj) {
    state.SkipWithError("assembly failed");
    return;
  }
  for (auto _ : state) {
    VmResetRun();
    VmStartMain(obj, Crc32String("main"));
    benchmark::DoNotOptimize(VmRun());
  }
  state.SetItemsProcessed(state.iterations() * iterations);
  // The run state is reset before the objects are freed, as it was started on one of them.
  VmStateResetAll();
  ObjectFreeAll();
}

// The time is taken by hand around the child process, whose work this process's own CPU time would
// not show. It therefore includes starting lua5.4 and compiling the program.
void RunLua(benchmark::State& state, const std::string& program, int iterations) {
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    // Starting at -1 makes an exit code that was never filled in count as a failure.
    int code = -1;
    bool started = PlatformSpawn({"lua5.4", "-e", program}, true, &code);
    auto t1 = std::chrono::steady_clock::now();
    if (!started || code != 0) {
      state.SkipWithError("lua5.4 could not run");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.SetItemsProcessed(state.iterations() * iterations);
}

void BM_VmIntLoop(benchmark::State& state) { RunVm(state, kIntSource, "INTLOOP.ZVO", kIntLoop); }
void BM_LuaIntLoop(benchmark::State& state) {
  RunLua(state, "local i = 0 while i < 10000000 do i = i + 1 end", kIntLoop);
}
void BM_VmStringConcat(benchmark::State& state) {
  RunVm(state, kStringSource, "STRLOOP.ZVO", kStringLoop);
}
void BM_LuaStringConcat(benchmark::State& state) {
  RunLua(state,
         "local a, b, s = 'abc', 'def' local i = 0 while i < 1000000 do s = a .. b i = i + 1 end",
         kStringLoop);
}

void BM_VmCallLoop(benchmark::State& state) {
  RunVm(state, kCallSource, "CALLLOOP.ZVO", kCallLoop);
}
void BM_LuaCallLoop(benchmark::State& state) {
  RunLua(state,
         "local function add2(a, b) return a + b end local s = 0 local i = 0 "
         "while i < 1000000 do s = add2(i, 1) i = i + 1 end",
         kCallLoop);
}

BENCHMARK(BM_VmIntLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
// Manual time makes the library use the value given to SetIterationTime. The fixed count of 5
// stops it from choosing its own number of these long runs; here they add up to 50 million loop
// passes.
BENCHMARK(BM_LuaIntLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_VmStringConcat)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LuaStringConcat)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_VmCallLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LuaCallLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return BenchHeadlessMain(argc, argv); }
