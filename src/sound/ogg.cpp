// Ogg Vorbis stream decoder over libvorbisfile. See ogg.h.
#include "sound/ogg.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <new>

#include "base/archive.h"
#include "platform/fs.h"
#include "sound/sound_format.h"
#include "sound/stream.h"

struct TOggDecoder {
  OggVorbis_File vf{};
  bool library = false;  // vf is open
  std::string name, loop_name, container, loop_container, queued_name, queued_loop_name;
  int in_loop_part = 0;
  std::vector<uint8_t> leftover;
  int64_t data_offset = 0;  // of the current file in its container
  int64_t bytes_read = 0;
  int64_t data_size = 0;
  int end = 0;
  int loop = 0;
  int queued_loop = 0;
  int channels = 0;
  uint32_t rate = 0;
  bool switched = false;
  bool failed = false;
  bool produced = false;  // the current file gave samples since its last start
  bool finished = false;  // a file that does not loop was decoded to its end
  bool read_error = false;  // a piece could not be read since the flag was last cleared
};

namespace {

constexpr uint32_t kMaxRate = 200000;

// Reads the next bounded piece of the current file; the file is opened and closed each time.
size_t ReadPiece(void* ptr, size_t size, size_t nmemb, void* source) {
  auto* d = static_cast<TOggDecoder*>(source);
  errno = 0;
  if (size == 0) return 0;
  int64_t left = d->data_size - d->bytes_read;
  size_t want = static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(left, 0),
                                                      static_cast<int64_t>(size * nmemb)));
  want = std::min<size_t>(want, 16 * kOggPieceBytes);
  if (want == 0) return 0;
  const std::string& path = d->in_loop_part ? d->loop_container : d->container;
  FILE* f = FsOpen(path, "rb");
  size_t got = 0;
  if (f) {
    if (fseek(f, static_cast<long>(d->data_offset + d->bytes_read), SEEK_SET) == 0) got = fread(ptr, 1, want, f);
    fclose(f);
  }
  d->bytes_read += static_cast<int64_t>(got);
  // A failed open or a short read is a read error, not the end of the data.
  if (got < want) {
    errno = EIO;
    d->read_error = true;
  }
  return got / size;
}

const ov_callbacks kCallbacks = {ReadPiece, nullptr, nullptr, nullptr};

void ClearLibrary(TOggDecoder* d) {
  if (d->library) ov_clear(&d->vf);
  d->library = false;
}

// Finds a data file: its container path, its offset there and its size.
bool Locate(const std::string& name, std::string* container, int64_t* offset, int64_t* size) {
  FILE* f = ArcLookup(name.c_str(), "rb");
  if (!f) return false;
  long start = ftell(f);
  bool ok = start >= 0 && fseek(f, 0, SEEK_END) == 0;
  long end = ok ? ftell(f) : -1;
  fclose(f);
  if (!ok || end < start) return false;
  if (!ArcContainerPathFind(name.c_str(), container)) return false;
  *offset = start;
  *size = end - start;
  return true;
}

// Points the decoder at a new current file (main or loop part) and reads its headers.
bool Switch(TOggDecoder* d, const std::string& name, bool loop_part) {
  ClearLibrary(d);
  d->in_loop_part = loop_part ? 1 : 0;
  std::string* container = loop_part ? &d->loop_container : &d->container;
  if (!Locate(name, container, &d->data_offset, &d->data_size)) return false;
  return OggReadHeaders(d) == 0;
}

void Fail(TOggDecoder* d) {
  ClearLibrary(d);
  d->failed = true;
  d->finished = true;
  d->end = 1;
  d->loop = 0;
}

// End of the current data. Answers false when decoding stops for this call.
bool AtEndOfData(TOggDecoder* d) {
  if (!d->queued_name.empty() && (d->loop_name.empty() || d->in_loop_part)) {
    d->loop = d->queued_loop;
    d->end = 1;
    d->name = d->queued_name;
    d->loop_name = d->queued_loop_name;
    d->queued_name.clear();
    d->queued_loop_name.clear();
    d->switched = true;
    if (!Switch(d, d->name, false)) {
      Fail(d);
      return false;
    }
    return true;
  }
  d->end = 1;
  if (!d->loop) {
    d->finished = true;
    return false;
  }
  // A looping file that yields nothing would restart for ever.
  if (!d->produced) {
    Fail(d);
    return false;
  }
  if (!d->loop_name.empty() && !d->in_loop_part) {
    d->end = 0;
    if (!Switch(d, d->loop_name, true)) {
      Fail(d);
      return false;
    }
    return true;
  }
  ClearLibrary(d);
  if (OggReadHeaders(d) != 0) {
    Fail(d);
    return false;
  }
  return true;
}

TOggDecoder* Finish(TOggDecoder* d) {
  if (OggReadHeaders(d) != 0) {
    OggClose(d);
    return nullptr;
  }
  return d;
}

}  // namespace

int16_t OggSampleToPcm(float sample) {
  float x = sample * 32767.0f;
  if (!(x == x)) return 0;  // NaN
  if (x >= 32767.0f) return 32767;
  if (x <= -32768.0f) return -32768;
  return static_cast<int16_t>(x);
}

int OggReadHeaders(TOggDecoder* d) {
  ClearLibrary(d);
  d->bytes_read = 0;
  d->produced = false;
  if (ov_open_callbacks(d, &d->vf, nullptr, 0, kCallbacks) != 0) return 1;
  d->library = true;
  vorbis_info* info = ov_info(&d->vf, -1);
  if (!info || (info->channels != 1 && info->channels != 2) || info->rate <= 0 ||
      static_cast<uint64_t>(info->rate) > kMaxRate) {
    ClearLibrary(d);
    return 1;
  }
  // Every file of one stream must keep the output format of the first.
  if (d->channels != 0 && (info->channels != d->channels || static_cast<uint32_t>(info->rate) != d->rate)) {
    ClearLibrary(d);
    return 1;
  }
  d->channels = info->channels;
  d->rate = static_cast<uint32_t>(info->rate);
  return 0;
}

TOggDecoder* OggOpen(const std::string& name, const std::string& loop_name, int loop) {
  TOggDecoder* d = new (std::nothrow) TOggDecoder;
  if (!d) return nullptr;
  d->name = name;
  d->loop_name = loop_name;
  d->loop = loop ? 1 : 0;
  if (!Locate(name, &d->container, &d->data_offset, &d->data_size)) {
    delete d;
    return nullptr;
  }
  return Finish(d);
}

TOggDecoder* OggOpenHostFile(const std::string& path, int loop) {
  FsEntry e;
  if (!FsStat(path, &e)) return nullptr;
  TOggDecoder* d = new (std::nothrow) TOggDecoder;
  if (!d) return nullptr;
  d->container = path;
  d->data_size = static_cast<int64_t>(e.size);
  d->loop = loop ? 1 : 0;
  return Finish(d);
}

int OggStreamOpen(TStream* s) { return OggStreamOpenNamed(s, s->name, s->loop_name); }

int OggStreamOpenNamed(TStream* s, const std::string& name, const std::string& loop_name) {
  if (!PathHasExt(name.c_str(), "ogg")) return -1;
  TOggDecoder* d = OggOpen(name, loop_name, s->loop);
  if (!d) return 1;
  OggClose(s->ogg);
  s->ogg = d;
  OggGetFormat(d, &s->output);
  s->source = s->output;
  s->adpcm = {};
  s->input_chunk = static_cast<int32_t>(kChunkOggBytes);
  s->output_chunk = static_cast<int32_t>(kChunkOggBytes);
  s->container = d->container;
  return 0;
}

void OggQueueReplace(TOggDecoder* d, const std::string& name, const std::string& loop_name, int queued_loop) {
  if (!d) return;
  d->queued_name = name;
  d->queued_loop_name = loop_name;
  d->queued_loop = queued_loop;
  d->loop = 1;
  d->end = 0;
  d->finished = false;
}

int OggGetFormat(const TOggDecoder* d, TDsWaveFormat* out) {
  if (!d) return -1;
  uint16_t block = static_cast<uint16_t>(d->channels * 2);
  *out = {kWaveFormatPcm, static_cast<uint16_t>(d->channels), d->rate, block * d->rate, block, 16, 0};
  return 0;
}

uint32_t OggRead(TOggDecoder* d, uint32_t request, std::vector<uint8_t>* out) {
  out->clear();
  if (!d) return 0;
  if (!d->leftover.empty()) {
    out->swap(d->leftover);
    d->leftover.clear();
    return static_cast<uint32_t>(out->size());
  }
  auto silence = [&]() {
    out->assign(request, 0);
    return request;
  };
  // (The end flag alone does not silence a file taken as a replacement that does not loop:
  // it is set at the switch, and the new file must still be heard.)
  if (d->failed || d->finished) return silence();
  const int ch = d->channels;
  while (out->size() < request) {
    if (!d->library) {
      Fail(d);
      break;
    }
    float** pcm = nullptr;
    int link = 0;
    d->read_error = false;
    long n = ov_read_float(&d->vf, &pcm, static_cast<int>(kOggPieceBytes / ch), &link);
    if (n == OV_HOLE) continue;  // a gap in the data: go on after it
    // The library reports a piece that could not be read as the end of the data: this call is
    // silence, and the next one reads again from where the data stands.
    if (n < 0 || (n == 0 && d->read_error)) {
      d->read_error = false;
      return silence();
    }
    if (n == 0) {
      if (!AtEndOfData(d)) break;
      continue;
    }
    vorbis_info* info = ov_info(&d->vf, -1);
    if (!info || info->channels != ch) {  // a chained file with another layout
      Fail(d);
      break;
    }
    size_t at = out->size();
    out->resize(at + static_cast<size_t>(n) * ch * 2);
    uint8_t* w = out->data() + at;
    for (int c = 0; c < ch; c++) {
      const float* in = pcm[c];
      uint8_t* o = w + 2 * c;
      for (long i = 0; i < n; i++, o += 2 * ch) {
        uint16_t v = static_cast<uint16_t>(OggSampleToPcm(in[i]));
        o[0] = static_cast<uint8_t>(v & 0xFF);
        o[1] = static_cast<uint8_t>(v >> 8);
      }
    }
    d->produced = true;
  }
  uint64_t cap = uint64_t{4} * request;
  if (out->size() > cap) {
    d->leftover.assign(out->begin() + static_cast<std::ptrdiff_t>(cap), out->end());
    out->resize(cap);
  }
  if (out->empty() && d->failed) return silence();
  return static_cast<uint32_t>(out->size());
}

int OggAtEnd(const TOggDecoder* d) { return d ? d->end : -1; }

bool OggTakeSwitched(TOggDecoder* d, int* loop) {
  if (!d || !d->switched) return false;
  d->switched = false;
  *loop = d->loop;
  return true;
}

bool OggFailed(const TOggDecoder* d) { return d && d->failed; }
bool OggFinished(const TOggDecoder* d) { return d && d->finished; }

void OggClose(TOggDecoder* d) {
  if (!d) return;
  ClearLibrary(d);
  delete d;
}
