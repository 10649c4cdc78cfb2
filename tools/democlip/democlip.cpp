// Clip writer on libavcodec / libavformat. See democlip.h.
#include "democlip.h"

#include <cmath>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Any two of these colours differ by at least 192 in some channel, so the tolerance of 48 in
// DemoClipFrameOf cannot match one sample to two of them.
constexpr uint32_t kColours[5] = {0x000000, 0xE02020, 0x20C020, 0x2020E0, 0xFFFFFF};
constexpr int kFps = 25;
constexpr int kRate = 44100;

// Owns the contexts and the packet, so every early return in DemoClipWrite releases them. The
// streams belong to oc and go with it, and the output file is closed before oc is freed because oc
// holds the handle.
struct TWriter {
  AVFormatContext* oc = nullptr;
  AVCodecContext* venc = nullptr;
  AVCodecContext* aenc = nullptr;
  AVStream* vst = nullptr;
  AVStream* ast = nullptr;
  AVPacket* pkt = nullptr;
  ~TWriter() {
    avcodec_free_context(&venc);
    avcodec_free_context(&aenc);
    av_packet_free(&pkt);
    if (oc) {
      if (oc->pb) avio_closep(&oc->pb);
      avformat_free_context(oc);
    }
  }
};

// Moves all packets the encoder has ready into the muxer. EAGAIN (more input needed) and EOF
// (flushed) are both normal ends; any other negative code is a failure.
bool Drain(TWriter* w, AVCodecContext* enc, AVStream* st) {
  for (;;) {
    int r = avcodec_receive_packet(enc, w->pkt);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    // The muxer may choose its own stream time base when the header is written, so encoder times
    // are converted here. With a 1/90000 stream base, video time 1 (1/25 s) becomes 3600.
    av_packet_rescale_ts(w->pkt, enc->time_base, st->time_base);
    w->pkt->stream_index = st->index;
    if (av_interleaved_write_frame(w->oc, w->pkt) < 0) return false;
  }
}

// BT.601 limited-range Y, Cb, Cr of an RGB colour.
void Yuv(uint32_t rgb, uint8_t* y, uint8_t* u, uint8_t* v) {
  double r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
  *y = uint8_t(std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b));
  *u = uint8_t(std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b));
  *v = uint8_t(std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b));
}

// Writes n as two base-5 digits, the low one as the colour of the top half and the high one as
// that of the bottom half. Frame 7 has colour 2 above colour 1; the pattern repeats after 25
// frames.
void DrawFrame(AVFrame* f, int n) {
  uint32_t top = DemoClipColour(n % 5), bottom = DemoClipColour((n / 5) % 5);
  for (int y = 0; y < f->height; ++y) {
    uint8_t Y, U, V;
    Yuv(y < f->height / 2 ? top : bottom, &Y, &U, &V);
    for (int x = 0; x < f->width; ++x) f->data[0][y * f->linesize[0] + x] = Y;
    // Chroma planes have half the width and height in 4:2:0, so they are filled on even rows only.
    if (y % 2 == 0)
      for (int x = 0; x < f->width / 2; ++x) {
        f->data[1][(y / 2) * f->linesize[1] + x] = U;
        f->data[2][(y / 2) * f->linesize[2] + x] = V;
      }
  }
}

}  // namespace

// The double remainder brings negative indexes into range too: -1 gives 4.
uint32_t DemoClipColour(int index) { return kColours[((index % 5) + 5) % 5]; }

// Reverses DrawFrame: top colour 2 and bottom colour 1 give 1 * 5 + 2 = 7. The result is 0 to 24,
// thus the frame number modulo 25, or -1 if either sample matches no colour.
int DemoClipFrameOf(uint32_t top_rgb, uint32_t bottom_rgb) {
  auto which = [](uint32_t rgb) {
    for (int i = 0; i < 5; ++i) {
      bool near = true;
      for (int s = 0; s < 24; s += 8)
        near = near && std::abs(int((rgb >> s) & 255) - int((kColours[i] >> s) & 255)) <= 48;
      if (near) return i;
    }
    return -1;
  };
  int a = which(top_rgb), b = which(bottom_rgb);
  return a < 0 || b < 0 ? -1 : b * 5 + a;
}

// The order of steps matters: streams and encoders are set up before the header, packets follow
// it, and both encoders are flushed before the trailer. The file is created only after the
// encoders have opened, so a bad spec or a missing encoder leaves an existing file untouched.
bool DemoClipWrite(const std::string& path, const TDemoClipSpec& spec, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  // Width and height must be even because 4:2:0 chroma covers two pixels each way.
  if (spec.width <= 0 || spec.height <= 0 || spec.width % 2 || spec.height % 2 || spec.frames <= 0)
    return fail("the size must be positive and even and the frame count positive");
  if (spec.channels != 1 && spec.channels != 2) return fail("the tone has one or two channels");
  av_log_set_level(AV_LOG_ERROR);
  TWriter w;
  if (avformat_alloc_output_context2(&w.oc, nullptr, "mpeg", path.c_str()) < 0 || !w.oc)
    return fail("no MPEG program stream muxer");
  w.pkt = av_packet_alloc();
  if (spec.video) {
    const AVCodec* c = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!c) return fail("no MPEG-1 video encoder");
    w.vst = avformat_new_stream(w.oc, nullptr);
    w.venc = avcodec_alloc_context3(c);
    w.venc->width = spec.width;
    w.venc->height = spec.height;
    w.venc->time_base = AVRational{1, kFps};
    w.venc->framerate = AVRational{kFps, 1};
    w.venc->pix_fmt = AV_PIX_FMT_YUV420P;
    w.venc->gop_size = 12;
    // Without B-frames the packets leave the encoder in display order.
    w.venc->max_b_frames = 0;
    w.venc->bit_rate = 2000000;
    w.venc->thread_count = 1;
    // The encoder reads this flag when it is opened, so it has to be set before avcodec_open2.
    if (w.oc->oformat->flags & AVFMT_GLOBALHEADER) w.venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.venc, c, nullptr) < 0) return fail("cannot open the video encoder");
    avcodec_parameters_from_context(w.vst->codecpar, w.venc);
    w.vst->time_base = w.venc->time_base;
  }
  if (spec.audio) {
    const AVCodec* c = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (!c) return fail("no MP2 encoder");
    w.ast = avformat_new_stream(w.oc, nullptr);
    w.aenc = avcodec_alloc_context3(c);
    w.aenc->sample_fmt = AV_SAMPLE_FMT_S16;
    w.aenc->sample_rate = kRate;
    av_channel_layout_default(&w.aenc->ch_layout, spec.channels);
    w.aenc->bit_rate = 128000;
    w.aenc->time_base = AVRational{1, kRate};
    if (avcodec_open2(w.aenc, c, nullptr) < 0) return fail("cannot open the sound encoder");
    avcodec_parameters_from_context(w.ast->codecpar, w.aenc);
    w.ast->time_base = w.aenc->time_base;
  }
  if (!w.venc && !w.aenc) return fail("neither video nor sound asked for");
  if (avio_open(&w.oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return fail("cannot create the file");
  if (avformat_write_header(w.oc, nullptr) < 0) return fail("cannot write the header");

  // One video frame lasts 44100 / 25 = 1764 samples, so 50 frames make 88200.
  const int64_t total_samples = int64_t(spec.frames) * kRate / kFps;
  int64_t samples = 0;
  AVFrame* vf = av_frame_alloc();
  AVFrame* af = av_frame_alloc();
  bool ok = vf && af;
  if (ok && w.venc) {
    vf->format = AV_PIX_FMT_YUV420P;
    vf->width = spec.width;
    vf->height = spec.height;
    ok = av_frame_get_buffer(vf, 0) >= 0;
  }
  if (ok && w.aenc) {
    af->format = AV_SAMPLE_FMT_S16;
    af->sample_rate = kRate;
    // The encoder dictates how many samples a frame holds; 1152 is the MP2 frame length, used if
    // it reports none.
    af->nb_samples = w.aenc->frame_size > 0 ? w.aenc->frame_size : 1152;
    av_channel_layout_default(&af->ch_layout, spec.channels);
    ok = av_frame_get_buffer(af, 0) >= 0;
  }
  // Sound frames up to sample `until`.
  auto send_tone = [&](int64_t until) {
    // Only whole sound frames are sent, so the count may pass the target. With 1152 samples a
    // frame, a target of 1764 sends two frames and stops at 2304; the next call goes on from
    // there.
    while (ok && w.aenc && samples < until) {
      // The encoder may still hold a reference to the buffer of the previous send, so it must be
      // made writable before new samples go in.
      ok = av_frame_make_writable(af) >= 0;
      auto* s = reinterpret_cast<int16_t*>(af->data[0]);
      for (int i = 0; ok && i < af->nb_samples; ++i) {
        // Time comes from the running sample count, not from the frame start, so the wave
        // continues without a jump between frames.
        double t = double(samples + i) / kRate;
        int16_t v = int16_t(std::lround(8000.0 * std::sin(2.0 * M_PI * spec.tone_hz * t)));
        for (int c = 0; c < spec.channels; ++c) s[spec.channels * i + c] = v;
      }
      // The encoder's time base is one sample, so the sample count serves as the timestamp.
      af->pts = samples;
      samples += af->nb_samples;
      ok = ok && avcodec_send_frame(w.aenc, af) >= 0 && Drain(&w, w.aenc, w.ast);
    }
  };
  // Video and sound in time order, so the muxer interleaves them evenly.
  for (int n = 0; ok && (w.venc ? n < spec.frames : false); ++n) {
    ok = av_frame_make_writable(vf) >= 0;
    if (!ok) break;
    DrawFrame(vf, n);
    vf->pts = n;
    ok = avcodec_send_frame(w.venc, vf) >= 0 && Drain(&w, w.venc, w.vst);
    // Brings the sound up to the end of the video frame just sent. The product is taken before the
    // division to keep the target exact.
    send_tone(int64_t(n + 1) * kRate / kFps);
  }
  // With no video to pace it, the sound is sent in one go for the length the frame count stands
  // for.
  if (!w.venc) send_tone(total_samples);
  av_frame_free(&vf);
  av_frame_free(&af);
  // A null frame tells the encoder that input has ended, so that Drain can collect the packets it
  // still holds.
  if (ok && w.venc) ok = avcodec_send_frame(w.venc, nullptr) >= 0 && Drain(&w, w.venc, w.vst);
  if (ok && w.aenc) ok = avcodec_send_frame(w.aenc, nullptr) >= 0 && Drain(&w, w.aenc, w.ast);
  if (!ok) return fail("encoding failed");
  if (av_write_trailer(w.oc) < 0) return fail("cannot finish the file");
  return true;
}

// Reads which clip frame a picture shows inside the given rectangle, by sampling the centre of its
// upper and lower halves: for h = 100, rows y + 25 and y + 75. True means the picture was decoded
// and sampled; *frame may still be -1 when the colours match nothing, and is not written on false.
bool DemoClipFrameInPicture(const std::string& path, int x, int y, int w, int h, int* frame) {
  av_log_set_level(AV_LOG_ERROR);
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return false;
  bool ok = false;
  AVCodecContext* dec = nullptr;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* pic = av_frame_alloc();
  // Only the first packet is decoded, with the decoder of stream 0, so the file's first packet
  // must yield a picture by itself, as a still image does.
  if (avformat_find_stream_info(fmt, nullptr) >= 0 && fmt->nb_streams > 0) {
    const AVCodec* c = avcodec_find_decoder(fmt->streams[0]->codecpar->codec_id);
    dec = c ? avcodec_alloc_context3(c) : nullptr;
    if (dec && avcodec_parameters_to_context(dec, fmt->streams[0]->codecpar) >= 0 &&
        avcodec_open2(dec, c, nullptr) >= 0 && av_read_frame(fmt, pkt) >= 0 &&
        avcodec_send_packet(dec, pkt) >= 0 && avcodec_receive_frame(dec, pic) >= 0) {
      SwsContext* sws = sws_getContext(pic->width, pic->height, AVPixelFormat(pic->format), pic->width,
                                       pic->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
      std::vector<uint8_t> rgb(size_t(pic->width) * pic->height * 3 + 64);
      uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
      int strides[4] = {pic->width * 3, 0, 0, 0};
      if (sws && sws_scale(sws, pic->data, pic->linesize, 0, pic->height, planes, strides) == pic->height) {
        auto at = [&](int px, int py) -> uint32_t {
          // A point outside the picture reads as mid-grey, which is at least 96 from every palette
          // colour in each channel, so the result becomes -1.
          if (px < 0 || py < 0 || px >= pic->width || py >= pic->height) return 0x808080;
          const uint8_t* q = &rgb[(size_t(py) * pic->width + px) * 3];
          return uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
        };
        *frame = DemoClipFrameOf(at(x + w / 2, y + h / 4), at(x + w / 2, y + 3 * h / 4));
        ok = true;
      }
      sws_freeContext(sws);
    }
  }
  // Success and failure both pass through here once the input is open; these calls accept pointers
  // that are still null.
  av_frame_free(&pic);
  av_packet_free(&pkt);
  avcodec_free_context(&dec);
  avformat_close_input(&fmt);
  return ok;
}
