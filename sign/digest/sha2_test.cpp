// SHA-256, SHA-384 and SHA-512, one table over the three: the example
// messages of FIPS 180-4, openssl's digests of random data at every split
// of streaming against one-shot, and the context's life cycle.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sign/digest/digest_test_util.h"
#include "sign/digest/sha256.h"
#include "sign/digest/sha256_rounds.h"
#include "sign/digest/sha512.h"

namespace {

enum Sha2Kind { KIND_SHA256, KIND_SHA384, KIND_SHA512 };

// One streaming digest of any of the three kinds, over the real contexts.
class Sha2Stream {
 public:
  explicit Sha2Stream(Sha2Kind nKind) : m_nKind(nKind) { Init(); }

  void Init() {
    if (m_nKind == KIND_SHA256) m_sha256.Init();
    else if (m_nKind == KIND_SHA384) m_sha512.Init384();
    else m_sha512.Init512();
  }
  void Update(const uint8_t* pb, size_t cb) {
    if (m_nKind == KIND_SHA256) m_sha256.Update(pb, cb);
    else m_sha512.Update(pb, cb);
  }
  std::string Final() {
    uint8_t digest[SHA512_DIGEST_SIZE];
    memset(digest, 0xEE, sizeof(digest));
    if (m_nKind == KIND_SHA256) m_sha256.Final(digest);
    else m_sha512.Final(digest);
    const size_t cb = DigestSize(m_nKind);
    // Nothing written past the digest's own length.
    for (size_t i = cb; i < sizeof(digest); ++i) EXPECT_EQ(digest[i], 0xEE) << "byte " << i;
    return ToHex(digest, cb);
  }
  // The context's bytes: Final must leave them all zero.
  bool ContextIsZero() const {
    const uint8_t* pb = m_nKind == KIND_SHA256 ? reinterpret_cast<const uint8_t*>(&m_sha256)
                                                : reinterpret_cast<const uint8_t*>(&m_sha512);
    const size_t cb = m_nKind == KIND_SHA256 ? sizeof(m_sha256) : sizeof(m_sha512);
    for (size_t i = 0; i < cb; ++i)
      if (pb[i] != 0) return false;
    return true;
  }

  static size_t DigestSize(Sha2Kind nKind) {
    return nKind == KIND_SHA256 ? SHA256_DIGEST_SIZE
           : nKind == KIND_SHA384 ? SHA384_DIGEST_SIZE
                                  : SHA512_DIGEST_SIZE;
  }

 private:
  Sha2Kind m_nKind;
  Sha256Context m_sha256{};
  Sha512Context m_sha512{};
};

std::string OneShotHex(Sha2Kind nKind, const std::vector<uint8_t>& data) {
  uint8_t digest[SHA512_DIGEST_SIZE];
  if (nKind == KIND_SHA256) Sha256Context::DigestBuffer(data.data(), data.size(), digest);
  else if (nKind == KIND_SHA384) Sha512Context::DigestBuffer384(data.data(), data.size(), digest);
  else Sha512Context::DigestBuffer512(data.data(), data.size(), digest);
  return ToHex(digest, Sha2Stream::DigestSize(nKind));
}

struct Sha2Row {
  const char* pszName;
  Sha2Kind nKind;
  // The example digests of FIPS 180-4 (and its companion examples): empty,
  // "abc", the 448-bit and 896-bit messages, one million 'a'.
  const char* pszEmpty;
  const char* pszAbc;
  const char* psz448;
  const char* psz896;
  const char* pszMillionA;
  // This algorithm's column of the openssl table.
  const char* DigestVector::*pszOpenssl;
};

const Sha2Row kRows[] = {
    {"Sha256", KIND_SHA256,
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
     &DigestVector::pszSha256Hex},
    {"Sha384", KIND_SHA384,
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da"
     "274edebfe76f65fbd51ad2f14898b95b",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
     "8086072ba1e7cc2358baeca134c825a7",
     "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6"
     "b0455a8520bc4e6f5fe95b1fe3c8452b",
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712"
     "fcc7c71a557e2db966c3e9fa91746039",
     "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b"
     "07b8b3dc38ecc4ebae97ddd87f3d8985",
     &DigestVector::pszSha384Hex},
    {"Sha512", KIND_SHA512,
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
     "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
     "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c335"
     "96fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445",
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
     "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909",
     "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
     "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b",
     &DigestVector::pszSha512Hex},
};

class Sha2 : public testing::TestWithParam<Sha2Row> {};

TEST_P(Sha2, StandardExamples) {
  const Sha2Row& row = GetParam();
  const std::vector<uint8_t> million(1000000, 'a');
  const struct {
    std::vector<uint8_t> message;
    const char* pszDigest;
  } kExamples[] = {
      {{}, row.pszEmpty},
      {Bytes("abc"), row.pszAbc},
      {Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"), row.psz448},
      {Bytes("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmn"
             "hijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu"),
       row.psz896},
      {million, row.pszMillionA},
  };
  for (const auto& example : kExamples) {
    SCOPED_TRACE(testing::Message() << example.message.size() << "-byte message");
    EXPECT_EQ(OneShotHex(row.nKind, example.message), example.pszDigest);
    Sha2Stream stream(row.nKind);
    stream.Update(example.message.data(), example.message.size());
    EXPECT_EQ(stream.Final(), example.pszDigest);
    EXPECT_TRUE(stream.ContextIsZero());
  }

  // The million in pieces of 1000 (the form the standard gives) and of an
  // odd size that never meets a block boundary twice the same way.
  for (size_t cbPiece : {size_t(1000), size_t(997)}) {
    Sha2Stream stream(row.nKind);
    for (size_t i = 0; i < million.size(); i += cbPiece)
      stream.Update(million.data() + i, std::min(cbPiece, million.size() - i));
    EXPECT_EQ(stream.Final(), row.pszMillionA) << "pieces of " << cbPiece;
  }
}

// Every split point covers the padding boundaries at 55/56/63/64 bytes (and
// 111/112/127/128 for the 128-byte block): the first part may end anywhere
// in the block and the second may fill, cross or stop short of it.
TEST_P(Sha2, MatchesOpensslOneShotSplitAndBytewise) {
  const Sha2Row& row = GetParam();
  for (const DigestVector& v : OpensslVectors()) {
    const std::vector<uint8_t> data = FromHex(v.pszDataHex);
    ASSERT_EQ(data.size(), v.cb);
    const std::string strExpected = v.*row.pszOpenssl;
    EXPECT_EQ(OneShotHex(row.nKind, data), strExpected) << "length " << v.cb;

    Sha2Stream bytewise(row.nKind);
    for (uint8_t b : data) bytewise.Update(&b, 1);
    EXPECT_EQ(bytewise.Final(), strExpected) << "bytewise, length " << v.cb;

    if (v.cb > 1000) continue;
    for (uint32_t nSplit = 0; nSplit <= v.cb; ++nSplit) {
      Sha2Stream split(row.nKind);
      split.Update(data.data(), nSplit);
      split.Update(data.data() + nSplit, v.cb - nSplit);
      ASSERT_EQ(split.Final(), strExpected) << "length " << v.cb << " split at " << nSplit;
    }
  }
}

// Three parts, with the middle one empty or tiny, exercise the buffer when
// an update neither fills nor empties it.
TEST_P(Sha2, ThreePartsWithEmptyAndShortMiddles) {
  const Sha2Row& row = GetParam();
  for (const DigestVector& v : OpensslVectors()) {
    if (v.cb < 200 || v.cb > 1000) continue;
    const std::vector<uint8_t> data = FromHex(v.pszDataHex);
    for (uint32_t nFirst = 0; nFirst + 3 <= v.cb; ++nFirst) {
      for (uint32_t cbMiddle : {0u, 1u, 3u}) {
        Sha2Stream stream(row.nKind);
        stream.Update(data.data(), nFirst);
        stream.Update(cbMiddle == 0 ? nullptr : data.data() + nFirst, cbMiddle);
        stream.Update(data.data() + nFirst + cbMiddle, v.cb - nFirst - cbMiddle);
        ASSERT_EQ(stream.Final(), v.*row.pszOpenssl)
            << "length " << v.cb << " parts " << nFirst << "+" << cbMiddle;
      }
    }
  }
}

// A context used again after Init gives the same digest as a fresh one:
// nothing of the earlier message survives Final.
TEST_P(Sha2, ReuseAfterInit) {
  const Sha2Row& row = GetParam();
  const std::vector<uint8_t> first(300, 0x5A);
  const std::vector<uint8_t> abc = Bytes("abc");
  Sha2Stream stream(row.nKind);
  stream.Update(first.data(), first.size() - 7);
  stream.Final();
  stream.Init();
  stream.Update(abc.data(), abc.size());
  EXPECT_EQ(stream.Final(), row.pszAbc);
}

INSTANTIATE_TEST_SUITE_P(Table, Sha2, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Sha2Row>& row) {
                           return std::string(row.param.pszName);
                         });

// The processor's SHA instructions and the portable rounds take any state
// and blocks to the same state: random ones, one to nine blocks at a time,
// from aligned and unaligned addresses. (The tests above run whichever
// Transform picks; this one holds the other against it.)
TEST(Sha256Rounds, ShaInstructionsMatchPortableRounds) {
  if (!Sha256HasShaInstructions()) GTEST_SKIP() << "this processor has no SHA instructions";
  std::mt19937 rng(7);
  for (int nRun = 0; nRun < 300; ++nRun) {
    uint32_t portable[8];
    for (uint32_t& dw : portable) dw = uint32_t(rng());
    uint32_t sha[8];
    std::memcpy(sha, portable, sizeof sha);
    const size_t nBlocks = 1 + nRun % 9;
    const size_t nOffset = nRun % 4;
    std::vector<uint8_t> buffer(64 * nBlocks + nOffset);
    for (uint8_t& b : buffer) b = uint8_t(rng());
    Sha256TransformPortable(portable, buffer.data() + nOffset, nBlocks);
    Sha256TransformShaInstructions(sha, buffer.data() + nOffset, nBlocks);
    ASSERT_EQ(std::memcmp(portable, sha, sizeof sha), 0)
        << "run " << nRun << ", " << nBlocks << " blocks at offset " << nOffset;
  }
}

}  // namespace
