/*
 * Checks Md5Context against the RFC 1321 digests and against OpenSSL's, then checks its
 * bookkeeping. The vector tests feed the same message whole, in two pieces and byte by byte, and
 * the digests must agree however the input was cut. The remaining tests cover the zeroed context
 * after Final, the repeat and tag helpers, Transform, and the carry in the bit count.
 */
#include "sign/digest/md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sign/digest/digest_test_util.h"

namespace {

std::string Md5Hex(const std::vector<uint8_t>& data) {
  uint8_t digest[16];
  Md5Context::DigestBuffer(data.data(), uint32_t(data.size()), digest, 1);
  return ToHex(digest, 16);
}

TEST(Md5, Rfc1321Suite) {
  const struct {
    std::string strMessage;
    const char* pszDigest;
  } kSuite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& row : kSuite)
    EXPECT_EQ(Md5Hex(Bytes(row.strMessage)), row.pszDigest) << '"' << row.strMessage << '"';
}

TEST(Md5, MatchesOpensslOneShotAndSplitAtEveryOffset) {
  for (const DigestVector& v : OpensslVectors()) {
    const std::vector<uint8_t> data = FromHex(v.pszDataHex);
    ASSERT_EQ(data.size(), v.cb);
    EXPECT_EQ(Md5Hex(data), v.pszMd5Hex) << "length " << v.cb;
    // The loop below hashes the message once per offset, so its cost grows with the square of the
    // length; longer vectors get only the one-shot check here.
    if (v.cb > 1000) continue;
    // Both ends are included, so one of the two pieces is empty at offsets 0 and v.cb.
    for (uint32_t nSplit = 0; nSplit <= v.cb; ++nSplit) {
      Md5Context context;
      context.Init();
      context.Update(data.data(), nSplit);
      context.Update(data.data() + nSplit, v.cb - nSplit);
      uint8_t digest[16];
      context.Final(digest);
      ASSERT_EQ(ToHex(digest, 16), v.pszMd5Hex) << "length " << v.cb << " split at " << nSplit;
    }
  }
}

TEST(Md5, ByteByByteEqualsOneShot) {
  for (const DigestVector& v : OpensslVectors()) {
    const std::vector<uint8_t> data = FromHex(v.pszDataHex);
    Md5Context context;
    context.Init();
    // One-byte pieces send every message byte through bBuffer; the path that compresses directly
    // from the input is not reached.
    for (uint8_t b : data) context.Update(&b, 1);
    uint8_t digest[16];
    context.Final(digest);
    EXPECT_EQ(ToHex(digest, 16), v.pszMd5Hex) << "length " << v.cb;
  }
}

TEST(Md5, FinalLeavesContextZero) {
  Md5Context context;
  context.Init();
  const std::vector<uint8_t> data = Bytes("leaves nothing behind");
  context.Update(data.data(), uint32_t(data.size()));
  uint8_t digest[16];
  context.Final(digest);
  const Md5Context zero{};
  // The members are 88 bytes of words and bytes with no padding between them, so comparing raw
  // memory is meaningful.
  EXPECT_EQ(memcmp(&context, &zero, sizeof(context)), 0);
  EXPECT_EQ(ToHex(digest, 16), Md5Hex(data));
}

TEST(Md5, RepeatCountAndSetTag) {
  // Forty bytes, so that two copies make 80 and cross the 64-byte block boundary.
  const std::vector<uint8_t> data = Bytes("0123456789abcdefghij0123456789abcdefghij");
  std::vector<uint8_t> twice = data;
  twice.insert(twice.end(), data.begin(), data.end());
  std::vector<uint8_t> tagged = {0x31};
  tagged.insert(tagged.end(), data.begin(), data.end());
  const uint32_t cb = uint32_t(data.size());

  uint8_t digest[16];
  Md5Context::DigestBuffer(data.data(), cb, digest, 2);
  EXPECT_EQ(ToHex(digest, 16), Md5Hex(twice));
  // Zero and negative counts must act alike: no data goes in, which leaves the digest of the empty
  // message, or of the lone 0x31 byte in the tagged form.
  for (int nRepeat : {0, -1}) {
    Md5Context::DigestBuffer(data.data(), cb, digest, nRepeat);
    EXPECT_EQ(ToHex(digest, 16), Md5Hex({})) << nRepeat;
    Md5Context::DigestSetTagged(data.data(), cb, digest, nRepeat);
    EXPECT_EQ(ToHex(digest, 16), Md5Hex({0x31})) << nRepeat;
  }
  Md5Context::DigestSetTagged(data.data(), cb, digest, 1);
  EXPECT_EQ(ToHex(digest, 16), Md5Hex(tagged));
}

TEST(Md5, TransformIsOneBlockOfUpdate) {
  std::vector<uint8_t> block(64);
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 7 + 3);
  Md5Context viaUpdate;
  viaUpdate.Init();
  viaUpdate.Update(block.data(), 64);
  Md5Context viaTransform;
  viaTransform.Init();
  Md5Context::Transform(viaTransform.dwState, block.data());
  // Only the chaining values are compared, since Transform does not touch dwCount or bBuffer.
  EXPECT_EQ(memcmp(viaUpdate.dwState, viaTransform.dwState, 16), 0);
  EXPECT_EQ(viaUpdate.dwCount[0], 512u);
}

// The bit count is kept modulo 2^64 across the 32-bit words.
TEST(Md5, CountCarriesIntoHighWord) {
  Md5Context context;
  context.Init();
  // One byte short of 2^32 bits: the two bytes below add 16, so the low word wraps to 8 and
  // carries 1.
  context.dwCount[0] = 0xFFFFFFF8;
  const uint8_t b[2] = {1, 2};
  context.Update(b, 2);
  EXPECT_EQ(context.dwCount[0], 8u);
  EXPECT_EQ(context.dwCount[1], 1u);
}

}  // namespace
