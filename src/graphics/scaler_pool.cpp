// Persistent worker pool of the scaler: a generation counter wakes the workers, each runs the
// band with its own index, the last one to finish wakes the caller.
#include "graphics/scaler_pool.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/thread.h"

namespace {

struct TScalerPool {
  std::mutex run;                // one job at a time
  std::mutex mutex;              // guards the fields below
  std::condition_variable work;  // workers wait here for a new generation
  std::condition_variable done;  // the caller waits here for pending == 0
  std::vector<std::thread> threads;
  uint64_t generation = 0;
  int active = 0;   // bands of the current generation handed to threads
  int pending = 0;  // of those, still running
  bool stop = false;
  ScalerBandFn fn = nullptr;
  int64_t first[kScalerMaxBands] = {};
  int64_t end[kScalerMaxBands] = {};

  ~TScalerPool() { Shutdown(); }

  void Shutdown() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    work.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
    std::lock_guard<std::mutex> lock(mutex);
    stop = false;
  }

  // seen: the generation current when the thread was made, so a job published before the
  // thread first takes the lock is not missed.
  void WorkerLoop(int index, uint64_t seen) {
    PlatformRaiseThreadPriority();
    for (;;) {
      ScalerBandFn body;
      int64_t a, b;
      {
        std::unique_lock<std::mutex> lock(mutex);
        work.wait(lock, [&] { return stop || (generation != seen && index < active); });
        if (stop) return;
        seen = generation;
        body = fn;
        a = first[index];
        b = end[index];
      }
      body(index, a, b);
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (--pending == 0) done.notify_one();
      }
    }
  }

  // Starts threads until there are want of them; gives how many exist.
  int Grow(int want) {
    while (static_cast<int>(threads.size()) < want) {
      int index = static_cast<int>(threads.size());
      uint64_t seen = generation;  // only the caller's thread changes it
      try {
        threads.emplace_back([this, index, seen] { WorkerLoop(index, seen); });
      } catch (const std::system_error&) {
        break;
      }
    }
    return static_cast<int>(threads.size());
  }
};

TScalerPool& Pool() {
  static TScalerPool pool;
  return pool;
}

}  // namespace

void ScalerPoolRun(int bands, const int64_t* first, const int64_t* end, ScalerBandFn fn) {
  if (bands < 1) return;
  if (bands > kScalerMaxBands) bands = kScalerMaxBands;
  TScalerPool& pool = Pool();
  std::lock_guard<std::mutex> job(pool.run);
  int threaded = pool.Grow(bands);
  if (threaded > bands) threaded = bands;
  if (threaded > 0) {
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.fn = fn;
    for (int i = 0; i < threaded; ++i) {
      pool.first[i] = first[i];
      pool.end[i] = end[i];
    }
    pool.active = threaded;
    pool.pending = threaded;
    ++pool.generation;
  }
  if (threaded > 0) pool.work.notify_all();
  // Bands without a thread run here while the workers write theirs.
  for (int i = threaded; i < bands; ++i) fn(i, first[i], end[i]);
  if (threaded > 0) {
    std::unique_lock<std::mutex> lock(pool.mutex);
    pool.done.wait(lock, [&] { return pool.pending == 0; });
    pool.active = 0;
  }
}

int ScalerPoolThreadCount() {
  TScalerPool& pool = Pool();
  std::lock_guard<std::mutex> job(pool.run);
  return static_cast<int>(pool.threads.size());
}

void ScalerPoolShutdown() {
  TScalerPool& pool = Pool();
  std::lock_guard<std::mutex> job(pool.run);
  pool.Shutdown();
}
