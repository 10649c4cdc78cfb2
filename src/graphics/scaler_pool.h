// The scaler's persistent worker threads. The bilinear scaler cuts a large job into row bands
// and hands them to this pool; the threads are started on first use (at raised priority),
// kept for the life of the process and reused by every later job. One job runs at a time: the
// caller waits until every band has been written.
#pragma once
#include <cstdint>

constexpr int kScalerMaxBands = 8;

// The body run for one band: slot is the band's index (0 … bands - 1), rows first … end - 1.
using ScalerBandFn = void (*)(int slot, int64_t first, int64_t end);

// Runs fn for each of the bands (1 … kScalerMaxBands) on the worker threads and returns when
// all have ended. A band whose thread cannot be started runs on the calling thread instead.
void ScalerPoolRun(int bands, const int64_t* first, const int64_t* end, ScalerBandFn fn);
// Worker threads started so far.
int ScalerPoolThreadCount();
// Stops and joins the workers (at exit; a later job starts them again).
void ScalerPoolShutdown();
