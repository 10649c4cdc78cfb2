/*
 * Pins the string checksums to fixed values and to zlib, and compares the XOR coding with a
 * bytewise model worked out from the key table. The tables are global state, so the tests that use
 * them reset them first. Coding twice with the same table restores the data, which the tests use
 * to get back to the original bytes.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/hash.h"
#include "platform/random.h"

TEST(Hash, CheckValues) {
  EXPECT_EQ(Crc32String(""), 0u);
  EXPECT_EQ(Crc64String(""), 0u);
  EXPECT_EQ(Crc32String("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc64String("abc"), 0xE11E20057089DB01ull);
  EXPECT_EQ(Crc64String("123456789"), 0xB86883E6FA710A9Full);
  // No case folding: the caller folds.
  EXPECT_NE(Crc32String("START"), Crc32String("start"));
  EXPECT_NE(Crc64String("START"), Crc64String("start"));
}

TEST(Hash, Crc32MatchesZlibOnRandomTexts) {
  RandomSeed(7);
  for (int n = 0; n < 200; ++n) {
    std::string s;
    int len = RandomNext() % 64 + 1;
    // Crc32String stops at the first NUL while zlib gets an explicit size, so a zero byte would
    // make the two cover different lengths.
    for (int i = 0; i < len; ++i) s += static_cast<char>(RandomNext() % 255 + 1);  // no NUL
    uLong ref = crc32(0L, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()));
    ASSERT_EQ(Crc32String(s.c_str()), static_cast<uint32_t>(ref)) << n;
  }
}

// Byte j of the buffer is XORed with byte (j mod 1024) of the table, for any length.
TEST(Hash, XorIsBytewisePeriodicAndInvolutive) {
  KeyTablesReset();
  const uint8_t* key = reinterpret_cast<const uint8_t*>(ObjectKeyTable());
  for (uint32_t len : {0u, 1u, 3u, 1023u, 1024u, 1025u, 2047u, 2048u, 3000u}) {
    // One byte more than is coded, as a guard against writing past len.
    std::vector<uint8_t> buf(len + 1, 0xA5), orig;
    orig = buf;
    ObjectCodeXor(buf.data(), len);
    for (uint32_t j = 0; j < len; ++j) ASSERT_EQ(buf[j], uint8_t(0xA5 ^ key[j % 1024])) << len << " " << j;
    EXPECT_EQ(buf[len], 0xA5) << "wrote past the length " << len;
    ObjectCodeXor(buf.data(), len);
    EXPECT_EQ(buf, orig);
  }
}

TEST(Hash, PictureKeyTable) {
  KeyTablesReset();
  std::vector<uint8_t> buf(1500, 0x3C), orig = buf;
  KeyTableXor(buf.data(), static_cast<uint32_t>(buf.size()));
  EXPECT_EQ(buf, orig) << "no key set: data unchanged";

  KeyTableBuild("secret");
  uint32_t k = Crc32String("secret");
  const uint32_t* obj = ObjectKeyTable();
  KeyTableXor(buf.data(), static_cast<uint32_t>(buf.size()));
  for (uint32_t j = 0; j < buf.size(); ++j) {
    // The low byte of k picks the starting word and the index wraps at 256: with a low byte of
    // 255, bytes 4 to 7 use word 0. Bytes are taken from the low end of the word.
    uint32_t word = obj[((k & 0xFF) + (j % 1024) / 4) % 256] ^ k;
    ASSERT_EQ(buf[j], uint8_t(0x3C ^ (word >> ((j % 4) * 8)))) << j;
  }
  // An empty key keeps the previous table.
  KeyTableBuild("");
  // The second pass yields the original just because the table built from "secret" is still in
  // place.
  KeyTableXor(buf.data(), static_cast<uint32_t>(buf.size()));
  EXPECT_EQ(buf, orig);

  uint32_t custom[256];
  // All four bytes of word i equal i, so the expected result does not depend on byte order.
  for (int i = 0; i < 256; ++i) custom[i] = 0x01010101u * i;
  ObjectKeyTableSet(custom);
  std::vector<uint8_t> one(8, 0);
  ObjectCodeXor(one.data(), 8);
  EXPECT_EQ(one, (std::vector<uint8_t>{0, 0, 0, 0, 1, 1, 1, 1}));
  KeyTablesReset();
}
