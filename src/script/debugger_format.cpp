// Records and data blocks of the debugger link, field by field.
#include "script/debugger_format.h"

#include <cstring>

namespace {

void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Overwrites four bytes in place and never grows the vector, so the caller must have sized it to
// at least at + 4 bytes.
void PutU32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}
uint32_t GetU32(const uint8_t* p) {
  // Each byte is widened before its shift: a plain byte promotes to signed int, and 0x80 << 24
  // would not fit there.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::string DebugRecordEncode(const DebugRecord& rec) {
  std::string out;
  out.reserve(kDbgHeaderSize + rec.data.size());
  PutU32(&out, rec.kind);
  PutU32(&out, rec.msg);
  PutU32(&out, rec.wparam);
  PutU32(&out, static_cast<uint32_t>(rec.lparam));
  PutU32(&out, static_cast<uint32_t>(rec.data.size()));
  out.append(reinterpret_cast<const char*>(rec.data.data()), rec.data.size());
  return out;
}

void DebugRecordReader::Feed(const void* data, size_t size) {
  // Once bad, the reader drops further bytes until Reset.
  if (bad_ || size == 0) return;
  // What was taken already goes before the buffer grows.
  if (pos_ > 0) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  buf_.append(static_cast<const char*>(data), size);
}

// Reads at pos_ and advances it only for a complete record, so after a 0 the same header is parsed
// again once Feed has added bytes. With 50 bytes buffered and a first record of 10 data bytes, the
// first call takes 30 and the second finds a full header in the 20 left.
int DebugRecordReader::Next(DebugRecord* out) {
  if (bad_) return -1;
  size_t have = buf_.size() - pos_;
  if (have < kDbgHeaderSize) return 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(buf_.data()) + pos_;
  uint32_t kind = GetU32(p);
  uint32_t size = GetU32(p + 16);
  if (kind != kDbgRecMessage && kind != kDbgRecResult) {
    bad_ = true;
    error_ = "record of unknown kind " + std::to_string(kind);
    return -1;
  }
  // Judged on the header alone, before waiting for the data; otherwise a huge announced size would
  // keep the buffer growing.
  if (size > max_data_) {
    bad_ = true;
    error_ = "record of " + std::to_string(size) + " data bytes (at most " + std::to_string(max_data_) + ")";
    return -1;
  }
  // have is at least the header size here, so the subtraction cannot wrap.
  if (have - kDbgHeaderSize < size) return 0;
  out->kind = kind;
  out->msg = GetU32(p + 4);
  out->wparam = GetU32(p + 8);
  out->lparam = static_cast<int32_t>(GetU32(p + 12));
  out->data.assign(p + kDbgHeaderSize, p + kDbgHeaderSize + size);
  pos_ += kDbgHeaderSize + size;
  return 1;
}

void DebugRecordReader::Reset() {
  buf_.clear();
  pos_ = 0;
  bad_ = false;
  error_.clear();
}

std::vector<uint8_t> DebugBreakBlockEncode(const char* name, int32_t line) {
  std::vector<uint8_t> out(kDbgBreakBlockSize, 0);
  size_t n = name ? std::strlen(name) : 0;
  // The block is zero-filled and the name cut to 63 bytes, so byte 63 remains the terminator that
  // the decoder insists on.
  if (n > kDbgBreakNameMax) n = kDbgBreakNameMax;
  if (n) std::memcpy(out.data(), name, n);
  PutU32(&out, 68, static_cast<uint32_t>(line));
  return out;
}

bool DebugBreakBlockDecode(const std::vector<uint8_t>& data, DebugBreakBlock* out) {
  if (data.size() != kDbgBreakBlockSize) return false;
  size_t n = 0;
  while (n < 64 && data[n] != 0) ++n;
  if (n == 64) return false;  // not terminated
  out->name.assign(reinterpret_cast<const char*>(data.data()), n);
  out->line = static_cast<int32_t>(GetU32(data.data() + 68));
  return true;
}

std::vector<uint8_t> DebugValueBlockEncode(const DebugValueBlock& v) {
  std::vector<uint8_t> out(kDbgValueBlockSize, 0);
  PutU32(&out, 0, v.hash);
  PutU32(&out, 4, v.type);
  PutU32(&out, 8, v.scope);
  PutU32(&out, 12, v.payload);
  return out;
}

bool DebugValueBlockDecode(const std::vector<uint8_t>& data, DebugValueBlock* out) {
  if (data.size() != kDbgValueBlockSize) return false;
  out->hash = GetU32(data.data());
  out->type = GetU32(data.data() + 4);
  out->scope = GetU32(data.data() + 8);
  out->payload = GetU32(data.data() + 12);
  return true;
}

bool DebugStringBlockDecode(const std::vector<uint8_t>& data, std::string* out) {
  // The final NUL keeps strlen inside the block; a NUL earlier in the text ends the result there.
  if (data.empty() || data.back() != 0) return false;
  const char* p = reinterpret_cast<const char*>(data.data());
  out->assign(p, std::strlen(p));
  return true;
}
