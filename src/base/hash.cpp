// CRC-32, the 64-bit table CRC and the two key-table XOR routines.
#include "base/hash.h"

#include <array>
#include <cstring>
#include <mutex>

namespace {

uint32_t g_object_key[256];
std::once_flag g_object_key_once;
uint32_t g_picture_key[256];  // zeros until a key is set

constexpr uint64_t kCrc64Poly = (uint64_t(0x85E1C3D7u) << 32) | 0x53D46D27u;

// The CRC tables are built once, on first use, by whichever thread comes first (the main
// thread and the sound feeder both hash names); the others wait for the table.
const uint32_t* Crc32Table() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t v = i;
      for (int k = 0; k < 8; ++k) v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
      t[i] = v;
    }
    return t;
  }();
  return table.data();
}

const uint64_t* Crc64Table() {
  static const std::array<uint64_t, 256> table = [] {
    std::array<uint64_t, 256> t{};
    for (uint64_t i = 0; i < 256; ++i) {
      uint64_t v = i;
      for (int k = 0; k < 8; ++k) v = (v & 1) ? (v ^ kCrc64Poly) >> 1 : v >> 1;
      t[i] = v;
    }
    return t;
  }();
  return table.data();
}

// The built-in object key table: a fixed pseudo-random sequence, the same in the runtime and
// in the assembler that scrambles objects.
void BuildObjectKey() {
  uint32_t s = 0x5A6F6C76u;  // fixed seed
  for (int i = 0; i < 256; ++i) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    g_object_key[i] = s;
  }
}

const uint32_t* ObjectKey() {
  std::call_once(g_object_key_once, BuildObjectKey);
  return g_object_key;
}

// Byte k of a table of 256 little-endian words.
inline uint8_t KeyByte(const uint32_t* table, uint32_t k) { return static_cast<uint8_t>(table[k >> 2] >> ((k & 3) * 8)); }

void XorWithTable(void* buffer, uint32_t length, const uint32_t* table) {
  if (!buffer) return;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  uint32_t blocks = length / 1024;
  for (uint32_t b = 0; b < blocks; ++b, p += 1024) {
    for (int k = 0; k < 256; ++k) {
      uint32_t w;
      std::memcpy(&w, p + k * 4, 4);
      uint8_t bytes[4];
      std::memcpy(bytes, &w, 4);
      // Words are little-endian in the buffer and in the table.
      for (int j = 0; j < 4; ++j) bytes[j] ^= KeyByte(table, k * 4 + j);
      std::memcpy(p + k * 4, bytes, 4);
    }
  }
  for (uint32_t j = 0; j < length % 1024; ++j) p[j] ^= KeyByte(table, j);
}

}  // namespace

uint32_t Crc32Bytes(const void* data, size_t len) {
  const uint32_t* table = Crc32Table();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t r = 0xFFFFFFFFu;
  for (size_t i = 0; i < len; ++i) r = (r >> 8) ^ table[(r ^ p[i]) & 0xFF];
  return ~r;
}

uint32_t Crc32String(const char* text) { return text ? Crc32Bytes(text, std::strlen(text)) : 0; }

uint64_t Crc64Bytes(const void* data, size_t len) {
  const uint64_t* table = Crc64Table();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint64_t r = ~uint64_t(0);
  for (size_t i = 0; i < len; ++i) r = (r >> 8) ^ table[(r ^ p[i]) & 0xFF];
  return ~r;
}

uint64_t Crc64String(const char* text) { return text ? Crc64Bytes(text, std::strlen(text)) : 0; }

void ObjectCodeXor(void* buffer, uint32_t length) { XorWithTable(buffer, length, ObjectKey()); }

void KeyTableBuild(const char* key_text) {
  if (!key_text || !*key_text) return;
  const uint32_t* obj = ObjectKey();
  uint32_t k = Crc32String(key_text);
  for (uint32_t i = 0; i < 256; ++i) g_picture_key[i] = obj[((k & 0xFF) + i) % 256] ^ k;
}

void KeyTableXor(void* buffer, uint32_t length) { XorWithTable(buffer, length, g_picture_key); }

const uint32_t* ObjectKeyTable() { return ObjectKey(); }

void ObjectKeyTableSet(const uint32_t table[256]) {
  ObjectKey();  // built first, so a later first use cannot overwrite the table set here
  std::memcpy(g_object_key, table, sizeof(g_object_key));
}

void KeyTablesReset() {
  BuildObjectKey();
  std::memset(g_picture_key, 0, sizeof(g_picture_key));
}
