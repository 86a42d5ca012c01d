/*
 * Checks Sha1Digest against fixed digests and the shared openssl vectors, then checks its result
 * codes and sticking error states. The digest tests feed the same bytes whole, repeated, one at a
 * time and in two parts, since the digest must not depend on how a message is cut into Input
 * calls. The state tests run short scripts of calls on one context and compare every code, the
 * output buffer and the final nCorrupted. Sha1Hex, which uses a fresh context each time, supplies
 * the digest expected after a successful Result in those scripts.
 */
#include "sign/digest/sha1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sign/digest/digest_test_util.h"

namespace {

std::string Sha1Hex(const std::vector<uint8_t>& data) {
  Sha1Digest sha1;
  Sha1Context context{};
  sha1.Reset(&context);
  // A zero-length Input returns SHA1_NULL, so an empty message goes from Reset straight to Result.
  if (!data.empty()) {
    // EXPECT rather than ASSERT, because the fatal gtest macros need a function returning void.
    EXPECT_EQ(sha1.Input(&context, data.data(), uint32_t(data.size())), SHA1_OK);
  }
  uint8_t digest[20];
  EXPECT_EQ(sha1.Result(&context, digest), SHA1_OK);
  return ToHex(digest, 20);
}

TEST(Sha1, Rfc3174Suite) {
  const struct {
    std::string strMessage;
    int nRepeat;
    const char* pszDigest;
  } kSuite[] = {
      {"abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"0123456701234567012345670123456701234567012345670123456701234567", 10,
       "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
  };
  for (const auto& row : kSuite) {
    Sha1Digest sha1;
    Sha1Context context{};
    sha1.Reset(&context);
    const std::vector<uint8_t> data = Bytes(row.strMessage);
    // The repeats join into one message on one context. The last row gives 10 x 64 = 640 bytes,
    // exactly ten blocks, so its padding needs a block of its own.
    for (int i = 0; i < row.nRepeat; ++i)
      ASSERT_EQ(sha1.Input(&context, data.data(), uint32_t(data.size())), SHA1_OK);
    uint8_t digest[20];
    ASSERT_EQ(sha1.Result(&context, digest), SHA1_OK);
    EXPECT_EQ(ToHex(digest, 20), row.pszDigest) << row.strMessage << " x" << row.nRepeat;
  }
}

TEST(Sha1, EmptyMessage) {
  EXPECT_EQ(Sha1Hex({}), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Sha1, MatchesOpensslOneShotSplitAndBytewise) {
  for (const DigestVector& v : OpensslVectors()) {
    const std::vector<uint8_t> data = FromHex(v.pszDataHex);
    EXPECT_EQ(Sha1Hex(data), v.pszSha1Hex) << "length " << v.cb;

    Sha1Digest sha1;
    Sha1Context context{};
    uint8_t digest[20];
    sha1.Reset(&context);
    for (uint8_t b : data) ASSERT_EQ(sha1.Input(&context, &b, 1), SHA1_OK);
    ASSERT_EQ(sha1.Result(&context, digest), SHA1_OK);
    EXPECT_EQ(ToHex(digest, 20), v.pszSha1Hex) << "bytewise, length " << v.cb;

    // Each split hashes the whole message again, so the work grows with the square of the length;
    // longer vectors stop after the one-shot and bytewise checks.
    if (v.cb > 1000) continue;
    // Splits run from 1 to cb - 1 so that neither part is empty, which Input would refuse. Vectors
    // of 0 or 1 bytes make no pass here.
    for (uint32_t nSplit = 1; nSplit < v.cb; ++nSplit) {
      // The context has already given a Result, so without this Reset the next Input would return
      // SHA1_STATE_ERROR.
      sha1.Reset(&context);
      ASSERT_EQ(sha1.Input(&context, data.data(), nSplit), SHA1_OK);
      ASSERT_EQ(sha1.Input(&context, data.data() + nSplit, v.cb - nSplit), SHA1_OK);
      ASSERT_EQ(sha1.Result(&context, digest), SHA1_OK);
      ASSERT_EQ(ToHex(digest, 20), v.pszSha1Hex) << "length " << v.cb << " split at " << nSplit;
    }
  }
}

// The codes and sticking states, as a table of call sequences. After each
// Result the output is checked: the digest of the bytes given since the last
// Reset when the code is SHA1_OK, untouched otherwise.
enum Op { RESET, INPUT_ABC, INPUT_EMPTY, INPUT_NULL_BYTES, INPUT_NULL_CONTEXT, RESULT,
          RESULT_NULL_OUTPUT, RESULT_NULL_CONTEXT, NEAR_LENGTH_LIMIT };
struct Step {
  Op op;
  // The Sha1Code as a number. RESET and NEAR_LENGTH_LIMIT return no code, so their steps count as
  // 0.
  int nExpected;
};
struct StateRow {
  const char* pszName;
  std::vector<Step> steps;
  // Compared once, after the last step. It separates a refused call from a sticking error: the
  // empty-input row sees code 1 twice and still ends with 0 here.
  int nCorruptedAfter;
};

class Sha1States : public testing::TestWithParam<StateRow> {};

TEST_P(Sha1States, CodesAndOutput) {
  const StateRow& row = GetParam();
  Sha1Digest sha1;
  Sha1Context context{};
  // Bytes accepted since the last RESET, from which the expected digest is computed.
  std::vector<uint8_t> message;
  const std::vector<uint8_t> abc = Bytes("abc");
  for (size_t i = 0; i < row.steps.size(); ++i) {
    const Step& step = row.steps[i];
    SCOPED_TRACE(testing::Message() << "step " << i);
    // -1 is no Sha1Code, so an op that sets no code fails its step.
    int nCode = -1;
    uint8_t digest[20];
    // Twenty bytes of 0xEE print as forty 'e' characters, the text that a failed Result must
    // leave.
    memset(digest, 0xEE, sizeof(digest));
    const Sha1Context before = context;
    switch (step.op) {
      case RESET:
        sha1.Reset(&context);
        message.clear();
        nCode = SHA1_OK;
        break;
      case INPUT_ABC:
        nCode = sha1.Input(&context, abc.data(), 3);
        if (nCode == SHA1_OK) message.insert(message.end(), abc.begin(), abc.end());
        break;
      case INPUT_EMPTY:
        nCode = sha1.Input(&context, abc.data(), 0);
        EXPECT_EQ(memcmp(&before, &context, sizeof(context)), 0) << "empty input changed state";
        break;
      case INPUT_NULL_BYTES:
        nCode = sha1.Input(&context, nullptr, 3);
        EXPECT_EQ(memcmp(&before, &context, sizeof(context)), 0);
        break;
      case INPUT_NULL_CONTEXT:
        nCode = sha1.Input(nullptr, abc.data(), 3);
        break;
      case RESULT:
        nCode = sha1.Result(&context, digest);
        if (nCode == SHA1_OK) {
          EXPECT_EQ(ToHex(digest, 20), Sha1Hex(message));
        } else {
          EXPECT_EQ(ToHex(digest, 20), std::string(40, 'e')) << "output touched";
        }
        break;
      case RESULT_NULL_OUTPUT:
        // In the NullArguments row a later INPUT_ABC must still return 0, so this refused call
        // must not mark the message as finished.
        nCode = sha1.Result(&context, nullptr);
        break;
      case RESULT_NULL_CONTEXT:
        nCode = sha1.Result(nullptr, digest);
        break;
      case NEAR_LENGTH_LIMIT:
        // Two bytes short of 2^64 bits: the second byte of the next input
        // wraps the length.
        context.dwLengthHigh = 0xFFFFFFFF;
        context.dwLengthLow = 0xFFFFFFF0;
        nCode = SHA1_OK;
        break;
    }
    EXPECT_EQ(nCode, step.nExpected);
  }
  EXPECT_EQ(context.nCorrupted, row.nCorruptedAfter);
}

// Each step pairs an op with its expected code: 0, 1 or 3. In the overflow rows the INPUT_ABC that
// wraps the length still expects 0; the sticking 1 shows from the next call on.
const StateRow kStateRows[] = {
    {"ResultTwiceGivesSameDigest",
     {{RESET, 0}, {INPUT_ABC, 0}, {RESULT, 0}, {RESULT, 0}}, 0},
    {"EmptyInputIsAnErrorAndChangesNothing",
     {{RESET, 0}, {INPUT_EMPTY, 1}, {INPUT_ABC, 0}, {INPUT_EMPTY, 1}, {RESULT, 0}}, 0},
    {"NullArguments",
     {{RESET, 0}, {INPUT_NULL_BYTES, 1}, {INPUT_NULL_CONTEXT, 1}, {RESULT_NULL_OUTPUT, 1},
      {RESULT_NULL_CONTEXT, 1}, {INPUT_ABC, 0}, {RESULT, 0}}, 0},
    {"InputAfterResultSticks",
     {{RESET, 0}, {INPUT_ABC, 0}, {RESULT, 0}, {INPUT_ABC, 3}, {INPUT_ABC, 3}, {RESULT, 3},
      {RESULT, 3}}, 3},
    {"EmptyInputAfterResultDoesNotCorrupt",
     {{RESET, 0}, {RESULT, 0}, {INPUT_EMPTY, 1}, {RESULT, 0}}, 0},
    {"ResetLeavesTheErrorState",
     {{RESET, 0}, {RESULT, 0}, {INPUT_ABC, 3}, {RESET, 0}, {INPUT_ABC, 0}, {RESULT, 0}}, 0},
    {"LengthOverflowSticksAsNull",
     {{RESET, 0}, {NEAR_LENGTH_LIMIT, 0}, {INPUT_ABC, 0}, {INPUT_ABC, 1}, {RESULT, 1},
      {INPUT_EMPTY, 1}, {RESULT, 1}}, 1},
    {"ResetAfterOverflow",
     {{RESET, 0}, {NEAR_LENGTH_LIMIT, 0}, {INPUT_ABC, 0}, {RESET, 0}, {INPUT_ABC, 0},
      {RESULT, 0}}, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, Sha1States, testing::ValuesIn(kStateRows),
                         [](const testing::TestParamInfo<StateRow>& row) {
                           // The row name becomes the test's suffix, so it must be unique and made
                           // of letters and digits, as gtest requires.
                           return std::string(row.param.pszName);
                         });

// The overflow stops the input at the byte that wrapped the length.
TEST(Sha1, OverflowStopsAtTheWrappingByte) {
  Sha1Digest sha1;
  Sha1Context context{};
  sha1.Reset(&context);
  context.dwLengthHigh = 0xFFFFFFFF;
  context.dwLengthLow = 0xFFFFFFF0;
  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  // The call that overflows reports success itself; the error is only recorded in nCorrupted.
  EXPECT_EQ(sha1.Input(&context, bytes, 5), SHA1_OK);
  EXPECT_EQ(context.nCorrupted, SHA1_NULL);
  // The first byte takes the low word from 0xFFFFFFF0 to 0xFFFFFFF8, the second to 0 with a carry
  // that wraps the high word to 0 too. Both bytes are in the block, and the other three are not
  // taken.
  EXPECT_EQ(context.wBlockIndex, 2);
  EXPECT_EQ(context.dwLengthHigh, 0u);
  EXPECT_EQ(context.dwLengthLow, 0u);
}

}  // namespace
