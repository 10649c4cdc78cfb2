// Movie decoding on ffmpeg. See movie_decoder.h.
#include "platform/movie_decoder.h"

#include <algorithm>
#include <cstring>
#include <deque>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/fs.h"

namespace {

// Containers a game's movie comes in; playlist and concatenation demuxers (which open further
// files or URLs named inside the data) are left out on purpose.
constexpr const char* kFormatAllowList =
    "mpeg,mpegts,mpegvideo,m4v,avi,asf,matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,ogg,flv,ivf,h264,"
    "hevc,wav";
// Decoded video frames kept ahead of the shown one while sound is decoded.
constexpr size_t kMaxQueuedFrames = 64;
// Packets that fail to decode in a row before the rest of the file counts as unreadable.
constexpr int kMaxDecodeErrors = 64;
constexpr int64_t kDefaultFrameMs = 40;

struct TQueuedFrame {
  AVFrame* frame;
  int64_t ms;
};

void FreeFrames(std::deque<TQueuedFrame>* q) {
  for (TQueuedFrame& f : *q) av_frame_free(&f.frame);
  q->clear();
}

}  // namespace

struct PlatformMovie {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  int video_index = -1, audio_index = -1;
  SwsContext* sws = nullptr;
  SwrContext* swr = nullptr;
  AVChannelLayout swr_layout{};  // the input swr was made for
  int swr_format = -1, swr_rate = 0;
  AVPacket* packet = nullptr;
  AVFrame* scratch = nullptr;
  std::deque<TQueuedFrame> queue;  // decoded, not shown yet, in time order
  AVFrame* shown = nullptr;
  int64_t shown_ms = -1;
  int64_t frame_ms = kDefaultFrameMs;
  std::deque<int16_t> pcm;  // interleaved stereo
  int64_t audio_frames_total = 0;
  int64_t last_video_end_ms = 0;
  bool eof = false;
  int errors = 0;
};

namespace {

int64_t ToMs(int64_t ts, AVRational tb) {
  if (ts == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  return av_rescale_q(ts, tb, AVRational{1, 1000});
}

AVCodecContext* OpenDecoder(AVStream* st) {
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  if (!ctx) return nullptr;
  ctx->thread_count = 1;  // the same frames on every machine, and no threads behind our back
  if (avcodec_parameters_to_context(ctx, st->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
    avcodec_free_context(&ctx);
    return nullptr;
  }
  return ctx;
}

void TakeVideoFrames(PlatformMovie* m) {
  AVStream* st = m->fmt->streams[m->video_index];
  for (;;) {
    int r = avcodec_receive_frame(m->video, m->scratch);
    if (r < 0) return;
    int64_t ts = m->scratch->best_effort_timestamp;
    int64_t ms;
    if (ts == AV_NOPTS_VALUE) {
      // No time of its own (the last frame of some streams): the one after the frames before.
      ms = m->queue.empty() ? m->last_video_end_ms : m->queue.back().ms + m->frame_ms;
    } else {
      int64_t start = st->start_time != AV_NOPTS_VALUE ? ToMs(st->start_time, st->time_base) : 0;
      ms = std::max<int64_t>(0, ToMs(ts, st->time_base) - start);
    }
    m->last_video_end_ms = std::max(m->last_video_end_ms, ms + m->frame_ms);
    AVFrame* copy = av_frame_alloc();
    if (!copy) {
      av_frame_unref(m->scratch);
      return;
    }
    av_frame_move_ref(copy, m->scratch);
    // Frames come in presentation order from the decoder; a stray early one goes in place.
    auto at = std::upper_bound(m->queue.begin(), m->queue.end(), ms,
                               [](int64_t v, const TQueuedFrame& f) { return v < f.ms; });
    m->queue.insert(at, TQueuedFrame{copy, ms});
  }
}

void TakeAudioFrames(PlatformMovie* m) {
  for (;;) {
    int r = avcodec_receive_frame(m->audio, m->scratch);
    if (r < 0) return;
    AVChannelLayout in_layout{};
    if (m->scratch->ch_layout.nb_channels > 0) av_channel_layout_copy(&in_layout, &m->scratch->ch_layout);
    else av_channel_layout_default(&in_layout, 1);
    // A stream may change its layout, sample format or rate between frames: the converter is
    // made for the frame's own, never left reading one frame as the one before it.
    if (m->swr && (m->swr_format != m->scratch->format || m->swr_rate != m->scratch->sample_rate ||
                   av_channel_layout_compare(&m->swr_layout, &in_layout) != 0))
      swr_free(&m->swr);
    if (!m->swr) {
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      int ok = swr_alloc_set_opts2(&m->swr, &stereo, AV_SAMPLE_FMT_S16, int(kMovieAudioRate), &in_layout,
                                   AVSampleFormat(m->scratch->format), m->scratch->sample_rate, 0, nullptr);
      if (ok < 0 || swr_init(m->swr) < 0) {
        swr_free(&m->swr);
        av_channel_layout_uninit(&in_layout);
        av_frame_unref(m->scratch);
        continue;
      }
      av_channel_layout_uninit(&m->swr_layout);
      av_channel_layout_copy(&m->swr_layout, &in_layout);
      m->swr_format = m->scratch->format;
      m->swr_rate = m->scratch->sample_rate;
    }
    av_channel_layout_uninit(&in_layout);
    int room = swr_get_out_samples(m->swr, m->scratch->nb_samples);
    if (room > 0) {
      std::vector<int16_t> out(size_t(room) * kMovieAudioChannels);
      uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
      int n = swr_convert(m->swr, planes, room, const_cast<const uint8_t**>(m->scratch->extended_data),
                          m->scratch->nb_samples);
      if (n > 0) {
        m->pcm.insert(m->pcm.end(), out.begin(), out.begin() + size_t(n) * kMovieAudioChannels);
        m->audio_frames_total += n;
      }
    }
    av_frame_unref(m->scratch);
  }
}

void Flush(PlatformMovie* m) {
  if (m->video) {
    avcodec_send_packet(m->video, nullptr);
    TakeVideoFrames(m);
  }
  if (m->audio) {
    avcodec_send_packet(m->audio, nullptr);
    TakeAudioFrames(m);
  }
}

// Reads and decodes one packet; false at the end of the file.
bool DemuxOne(PlatformMovie* m) {
  if (m->eof) return false;
  int r = av_read_frame(m->fmt, m->packet);
  if (r < 0) {
    m->eof = true;
    Flush(m);
    return false;
  }
  AVCodecContext* ctx = m->packet->stream_index == m->video_index   ? m->video
                        : m->packet->stream_index == m->audio_index ? m->audio
                                                                    : nullptr;
  if (ctx) {
    if (avcodec_send_packet(ctx, m->packet) < 0) {
      if (++m->errors > kMaxDecodeErrors) {
        // Nothing but damage from here on: the movie ends where the good data ended.
        av_packet_unref(m->packet);
        m->eof = true;
        Flush(m);
        return false;
      }
    } else {
      m->errors = 0;
    }
    if (ctx == m->video) TakeVideoFrames(m);
    else TakeAudioFrames(m);
  }
  av_packet_unref(m->packet);
  return true;
}

}  // namespace

PlatformMovie* PlatformMovieOpen(const std::string& host_path, std::string* error) {
  auto fail = [&](PlatformMovie* m, const char* why) -> PlatformMovie* {
    if (error) *error = why;
    PlatformMovieClose(m);
    return nullptr;
  };
  av_log_set_level(AV_LOG_QUIET);
  // A FIFO or device named like a movie would block the open: only regular files are movies.
  if (!FsIsFile(host_path)) {
    if (error) *error = "not found";
    return nullptr;
  }
  auto* m = new PlatformMovie();
  m->fmt = avformat_alloc_context();
  if (!m->fmt) return fail(m, "out of memory");
  m->fmt->format_whitelist = av_strdup(kFormatAllowList);
  m->fmt->protocol_whitelist = av_strdup("file");
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  // The path goes through the file protocol by name, so that no part of it reads as a URL.
  std::string url = "file:" + host_path;
  int r = avformat_open_input(&m->fmt, url.c_str(), nullptr, &opts);
  av_dict_free(&opts);
  if (r < 0) {
    m->fmt = nullptr;  // freed by the failed open
    return fail(m, "not a movie file that can be read");
  }
  if (avformat_find_stream_info(m->fmt, nullptr) < 0) return fail(m, "no streams can be read");
  m->video_index = av_find_best_stream(m->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  m->audio_index = av_find_best_stream(m->fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (m->video_index >= 0) {
    m->video = OpenDecoder(m->fmt->streams[m->video_index]);
    if (!m->video || m->video->width <= 0 || m->video->height <= 0) {
      avcodec_free_context(&m->video);
      m->video_index = -1;
    } else {
      AVRational fr = m->fmt->streams[m->video_index]->avg_frame_rate;
      if (fr.num > 0 && fr.den > 0) m->frame_ms = std::max<int64_t>(1, av_rescale(1000, fr.den, fr.num));
    }
  }
  if (m->audio_index >= 0) {
    m->audio = OpenDecoder(m->fmt->streams[m->audio_index]);
    if (!m->audio) m->audio_index = -1;
  }
  if (!m->video && !m->audio) return fail(m, "no video or sound stream can be decoded");
  m->packet = av_packet_alloc();
  m->scratch = av_frame_alloc();
  if (!m->packet || !m->scratch) return fail(m, "out of memory");
  // The first frame (or, without video, the first sound) must decode.
  while (m->queue.empty() && (m->video || m->pcm.empty()) && DemuxOne(m)) {
  }
  if (m->video && m->queue.empty()) return fail(m, "no video frame decodes");
  if (!m->video && m->pcm.empty()) return fail(m, "no sound decodes");
  PlatformMovieAdvance(m, 0);
  return m;
}

void PlatformMovieClose(PlatformMovie* m) {
  if (!m) return;
  FreeFrames(&m->queue);
  av_frame_free(&m->shown);
  av_frame_free(&m->scratch);
  av_packet_free(&m->packet);
  sws_freeContext(m->sws);
  swr_free(&m->swr);
  av_channel_layout_uninit(&m->swr_layout);
  avcodec_free_context(&m->video);
  avcodec_free_context(&m->audio);
  if (m->fmt) avformat_close_input(&m->fmt);
  delete m;
}

PlatformMovieInfo PlatformMovieGetInfo(const PlatformMovie* m) {
  PlatformMovieInfo info;
  if (!m) return info;
  info.has_video = m->video != nullptr;
  info.has_audio = m->audio != nullptr;
  if (m->video) {
    info.width = m->video->width;
    info.height = m->video->height;
  }
  return info;
}

bool PlatformMovieAdvance(PlatformMovie* m, int64_t position_ms) {
  if (!m || !m->video) return false;
  bool changed = false;
  for (;;) {
    while (!m->queue.empty() && m->queue.front().ms <= position_ms) {
      av_frame_free(&m->shown);
      m->shown = m->queue.front().frame;
      m->shown_ms = m->queue.front().ms;
      m->queue.pop_front();
      changed = true;
    }
    if (!m->queue.empty() || m->eof) break;
    DemuxOne(m);
  }
  return changed;
}

bool PlatformMovieFinished(const PlatformMovie* m, int64_t position_ms) {
  if (!m) return true;
  if (!m->eof || !m->queue.empty()) return false;
  return position_ms >= PlatformMovieEndMs(m);
}

int64_t PlatformMovieEndMs(const PlatformMovie* m) {
  if (!m || !m->eof) return -1;
  int64_t audio_ms = m->audio_frames_total * 1000 / int64_t(kMovieAudioRate);
  return std::max(m->video ? m->last_video_end_ms : 0, audio_ms);
}

bool PlatformMovieSeek(PlatformMovie* m, int64_t position_ms) {
  if (!m) return false;
  int64_t ts = av_rescale_q(std::max<int64_t>(0, position_ms), AVRational{1, 1000}, AV_TIME_BASE_Q);
  if (m->fmt->start_time != AV_NOPTS_VALUE) ts += m->fmt->start_time;
  if (av_seek_frame(m->fmt, -1, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
      av_seek_frame(m->fmt, -1, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
    return false;
  if (m->video) avcodec_flush_buffers(m->video);
  if (m->audio) avcodec_flush_buffers(m->audio);
  FreeFrames(&m->queue);
  m->pcm.clear();
  // The ends are counted again from the new position as the file is decoded on.
  m->audio_frames_total = std::max<int64_t>(0, position_ms) * int64_t(kMovieAudioRate) / 1000;
  m->last_video_end_ms = std::max<int64_t>(0, position_ms);
  m->eof = false;
  m->errors = 0;
  // Frames before the position are decoded and passed over.
  PlatformMovieAdvance(m, position_ms);
  return true;
}

bool PlatformMovieFrame(PlatformMovie* m, int w, int h, std::vector<uint8_t>* out, int* stride) {
  if (!m || !m->shown || w <= 0 || h <= 0 || !out || !stride) return false;
  const AVFrame* f = m->shown;
  m->sws = sws_getCachedContext(m->sws, f->width, f->height, AVPixelFormat(f->format), w, h,
                                AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!m->sws) return false;
  *stride = FFALIGN(w * 3, 32);
  out->assign(size_t(*stride) * h + 32, 0);
  uint8_t* planes[4] = {out->data(), nullptr, nullptr, nullptr};
  int strides[4] = {*stride, 0, 0, 0};
  return sws_scale(m->sws, f->data, f->linesize, 0, f->height, planes, strides) == h;
}

void PlatformMovieFillAudio(PlatformMovie* m, size_t frames) {
  if (!m || !m->audio) return;
  while (m->pcm.size() < frames * kMovieAudioChannels && m->queue.size() < kMaxQueuedFrames && DemuxOne(m)) {
  }
}

size_t PlatformMovieTakeAudio(PlatformMovie* m, int16_t* out, size_t frames) {
  if (!m || !out) return 0;
  size_t n = std::min(frames, m->pcm.size() / kMovieAudioChannels);
  std::copy_n(m->pcm.begin(), n * kMovieAudioChannels, out);
  m->pcm.erase(m->pcm.begin(), m->pcm.begin() + std::ptrdiff_t(n * kMovieAudioChannels));
  return n;
}

bool PlatformMovieAudioDone(const PlatformMovie* m) { return !m || !m->audio || (m->eof && m->pcm.empty()); }
