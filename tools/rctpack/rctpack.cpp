/*
 * Packs pixels into a byte stream of literal runs and back-references, then wraps that stream in
 * an RCT or RC8 file header. Pack does the compression for both depths, with the pixel size as its
 * template parameter, and the two PackPixels functions are its entry points. The WriteFile
 * functions pack and pass the result to their FromPacked partners, which can also take a stream
 * made elsewhere. Numbers are stored low byte first, and the size field counts the packed bytes as
 * they stand in the file. Scrambling uses the global key table, which must be built before the
 * call.
 */
#include "rctpack.h"

#include <cstring>

#include "base/hash.h"
#include "graphics/rct_format.h"

namespace {

// Only the low 16 bits are stored: 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>* o, uint32_t v) {
  o->push_back(uint8_t(v));
  o->push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>* o, uint32_t v) {
  Put16(o, v & 0xFFFF);
  Put16(o, v >> 16);
}

// Generic greedy packer over units of kUnit bytes.
template <int kUnit>
std::vector<uint8_t> Pack(const uint8_t* px, int32_t width, int32_t height) {
  std::vector<uint8_t> out;
  const int64_t n = int64_t(width) * height;
  if (n <= 0) return out;
  out.reserve(size_t(n) * kUnit / 2 + 16);
  // The first pixel has nothing before it to refer to, so it is stored bare, without a run code,
  // and both positions below start at 1.
  for (int i = 0; i < kUnit; i++) out.push_back(px[i]);
  constexpr int kOffsets = kUnit == 3 ? 32 : 16;
  // A one-pixel RCT copy costs one byte against three literal bytes, so it pays. RC8 codes store
  // the length less kRc8ShortCopyBase and can't express anything shorter.
  constexpr int64_t kMinCopy = kUnit == 3 ? 1 : kRc8ShortCopyBase;
  constexpr int64_t kMaxCopy = kUnit == 3 ? kRctMaxCopyPixels : kRc8MaxCopyBytes;
  constexpr int64_t kMaxLiteral = 65535 + kRctLongLiteralBase;
  int64_t lit_start = 1, pos = 1;
  auto same = [&](int64_t a, int64_t b) { return memcmp(px + a * kUnit, px + b * kUnit, kUnit) == 0; };
  // Writes the waiting pixels from lit_start up to end, in several runs if they exceed
  // kMaxLiteral. Short runs store the count less one, so 5 pixels give the byte 4; longer ones
  // store a marker and a 16-bit count less kRctLongLiteralBase.
  auto flush = [&](int64_t end) {
    while (lit_start < end) {
      int64_t c = end - lit_start;
      if (c > kMaxLiteral) c = kMaxLiteral;
      if (c < kRctLongLiteralBase) {
        out.push_back(uint8_t(c - 1));
      } else {
        out.push_back(kPackLongLiteral);
        Put16(&out, uint32_t(c - kRctLongLiteralBase));
      }
      out.insert(out.end(), px + lit_start * kUnit, px + (lit_start + c) * kUnit);
      lit_start += c;
    }
  };
  while (pos < n) {
    int64_t best_len = 0;
    int best = -1;
    for (int i = 0; i < kOffsets; i++) {
      TPackOffset o = kUnit == 3 ? kRctOffsets[i] : kRc8Offsets[i];
      int64_t off = int64_t(o.dx) + int64_t(o.dy) * width;
      // A reference must point backwards and stay inside the picture. In narrow pictures a table
      // entry can fail this: dx 2, dy -1 at width 2 gives offset 0.
      if (off >= 0 || pos + off < 0) continue;
      // The match may run past pos into its own output: with offset -1, one pixel repeats along a
      // whole run. Unpacking therefore has to copy forwards, pixel by pixel.
      int64_t len = 0;
      while (pos + len < n && len < kMaxCopy && same(pos + len, pos + len + off)) len++;
      // On equal lengths the earlier table entry wins.
      if (len > best_len) {
        best_len = len;
        best = i;
      }
    }
    // The pixel stays in the waiting literal run, since lit_start doesn't move.
    if (best_len < kMinCopy) {
      pos++;
      continue;
    }
    flush(pos);
    if constexpr (kUnit == 3) {
      // The low two bits hold length less one, and 3 announces a 16-bit length. Offset 5 with
      // length 2 gives the flag plus 20 plus 1.
      if (best_len <= 3) {
        out.push_back(uint8_t(kPackCopyFlag | best << 2 | (best_len - 1)));
      } else {
        out.push_back(uint8_t(kPackCopyFlag | best << 2 | 3));
        Put16(&out, uint32_t(best_len - kRctLongCopyBase));
      }
    } else {
      // Here 16 offsets leave three bits for the length, and the value 7 is kept for the long
      // form.
      if (best_len < kRc8LongCopyBase) {
        out.push_back(uint8_t(kPackCopyFlag | best << 3 | (best_len - kRc8ShortCopyBase)));
      } else {
        out.push_back(uint8_t(kPackCopyFlag | best << 3 | 7));
        Put16(&out, uint32_t(best_len - kRc8LongCopyBase));
      }
    }
    pos += best_len;
    lit_start = pos;
  }
  flush(n);
  return out;
}

}  // namespace

std::vector<uint8_t> RctPackPixels(const uint8_t* bgr, int32_t width, int32_t height) {
  return Pack<3>(bgr, width, height);
}

std::vector<uint8_t> Rc8PackPixels(const uint8_t* index, int32_t width, int32_t height) {
  return Pack<1>(index, width, height);
}

std::vector<uint8_t> RctWriteFileFromPacked(const std::vector<uint8_t>& packed_in, int32_t width,
                                            int32_t height, const TRctWriteOptions& opt) {
  std::vector<uint8_t> packed = packed_in;
  const bool diff = !opt.base_name.empty();
  const char* magic = opt.scramble ? (diff ? kRctMagicTS01 : kRctMagicTS00)
                                   : (diff ? kRctMagicTC01 : kRctMagicTC00);
  // The trailer goes on before the XOR, so it is scrambled with the data and included in the size
  // field.
  if (opt.scramble) {
    packed.push_back(kRctScrambleTrailer0);
    packed.push_back(kRctScrambleTrailer1);
    KeyTableXor(packed.data(), uint32_t(packed.size()));
  }
  std::vector<uint8_t> out;
  out.reserve(kRctHeaderSize + 2 + opt.base_name.size() + 1 + packed.size());
  for (int i = 0; i < kRctMagicSize; i++) out.push_back(uint8_t(magic[i]));
  Put32(&out, uint32_t(width));
  Put32(&out, uint32_t(height));
  Put32(&out, uint32_t(packed.size()));
  if (diff) {
    // The length counts the closing zero: "bg.png" is stored as 7. The name is not part of the
    // packed size written above.
    Put16(&out, uint32_t(opt.base_name.size() + 1));
    out.insert(out.end(), opt.base_name.begin(), opt.base_name.end());
    out.push_back(0);
  }
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

std::vector<uint8_t> RctWriteFile(const uint8_t* bgr, int32_t width, int32_t height,
                                  const TRctWriteOptions& opt) {
  return RctWriteFileFromPacked(RctPackPixels(bgr, width, height), width, height, opt);
}

std::vector<uint8_t> Rc8WriteFileFromPacked(const std::vector<uint8_t>& packed, int32_t width,
                                            int32_t height, const uint8_t palette[768]) {
  std::vector<uint8_t> out;
  out.reserve(kRc8HeaderSize + packed.size());
  for (int i = 0; i < kRctMagicSize; i++) out.push_back(uint8_t(kRc8Magic[i]));
  Put32(&out, uint32_t(width));
  Put32(&out, uint32_t(height));
  Put32(&out, uint32_t(packed.size()));
  // The palette sits between the header numbers and the pixels and isn't counted in the packed
  // size.
  out.insert(out.end(), palette, palette + 768);
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

std::vector<uint8_t> Rc8WriteFile(const uint8_t* index, int32_t width, int32_t height,
                                  const uint8_t palette[768]) {
  return Rc8WriteFileFromPacked(Rc8PackPixels(index, width, height), width, height, palette);
}
