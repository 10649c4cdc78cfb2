// The main function of a benchmark program that runs the engine on the headless backend.
#pragma once
#include <benchmark/benchmark.h>

#include "platform/platform.h"

inline int BenchHeadlessMain(int argc, char** argv) {
  PlatformInit(PlatformBackend::Headless);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
