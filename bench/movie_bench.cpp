// The movie player decoding and drawing a 640 x 480 MPEG-1 clip into the window (headless
// surface, virtual clock, one frame per step), in frames per second, beside ffmpeg decoding the
// same file alone (libavformat + libavcodec, no conversion, no drawing) in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "democlip.h"
#include "graphics/movie.h"
#include "graphics/present.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/platform.h"
#include "platform/window.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

constexpr int kFrames = 100;

// The static is initialised on the first call only, so the clip is written once and both
// benchmarks decode the same file. If writing fails, the path is empty.
const std::string& Clip() {
  static std::string path = [] {
    std::string p = FsJoin("/tmp", "zolvak_movie_bench.mpg");
    TDemoClipSpec spec;
    spec.width = 640;
    spec.height = 480;
    spec.frames = kFrames;
    std::string error;
    if (!DemoClipWrite(p, spec, &error)) p.clear();
    return p;
  }();
  return path;
}

void BM_MoviePlayerDecodeAndDraw(benchmark::State& state) {
  // The headless backend, the virtual clock and the window are set up before the first MoviePlay.
  PlatformInit(PlatformBackend::Headless);
  PlatformClockUseVirtual(true);
  PlatformWindowCreate("bench", 640, 480);
  MovieSetMethod(kMovieMethodDirectShow);
  int64_t frames = 0;
  for (auto _ : state) {
    // Starting the clip is kept out of the timing; only the decode and draw steps below count.
    state.PauseTiming();
    MoviePlay(Clip(), 0, 0, 640, 480);
    state.ResumeTiming();
    while (MovieIsPlaying()) {
      // Virtual time moves only by this call, so the loop runs as fast as the player can work
      // instead of waiting for the clip's real pace. frames counts these steps.
      PlatformClockAdvance(40);
      MovieService();
      ++frames;
    }
  }
  MovieStateReset();
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

// Opening the file, setting up the decoder and closing both are inside the timed iteration here.
void BM_FfmpegDecodeAlone(benchmark::State& state) {
  int64_t frames = 0;
  for (auto _ : state) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, Clip().c_str(), nullptr, nullptr) < 0) break;
    avformat_find_stream_info(fmt, nullptr);
    int vi = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* c = avcodec_find_decoder(fmt->streams[vi]->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(c);
    avcodec_parameters_to_context(ctx, fmt->streams[vi]->codecpar);
    // Has to be set before avcodec_open2 to take effect; it keeps the decoding on a single thread.
    ctx->thread_count = 1;
    avcodec_open2(ctx, c, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    // One packet may yield no frame or several, so frames are fetched until the decoder returns an
    // error code, which is also how it asks for more input or reports the end.
    auto drain = [&] {
      while (avcodec_receive_frame(ctx, f) >= 0) {
        ++frames;
        av_frame_unref(f);
      }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
      if (pkt->stream_index == vi && avcodec_send_packet(ctx, pkt) >= 0) drain();
      av_packet_unref(pkt);
    }
    // A null packet signals the end of the stream, which makes the decoder hand out the frames it
    // still holds back for reordering.
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
  }
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_MoviePlayerDecodeAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegDecodeAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
