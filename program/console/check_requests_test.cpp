// The worker's request format: what is written is read back whole, however
// the bytes are split on the pipe; bad lengths are refused, never read past.
#include "program/console/check_requests.h"

#include <gtest/gtest.h>

namespace {

std::vector<String16> SamplePaths() {
  return {
      String16(),
      u"C:\\a.exe",
      u"/home/\u4f60\u597d/\U0001F600.dll",       // CJK and a surrogate pair
      String16(1, u'\xdc80'),                     // a lone surrogate
      String16(CHECK_REQUEST_MAX_UNITS, u'x'),    // the longest allowed
  };
}

TEST(CheckRequests, EverySplitOfTheBytesGivesThePathsInOrder) {
  std::vector<uint8_t> bytes;
  for (const String16& str : SamplePaths()) AppendCheckRequest(bytes, str);
  for (size_t nSplit = 0; nSplit <= bytes.size(); nSplit += (nSplit < 100 || nSplit > bytes.size() - 100) ? 1 : 997) {
    std::vector<String16> paths;
    size_t nFirst = TakeCheckRequests(bytes.data(), nSplit, paths);
    ASSERT_NE(nFirst, CHECK_REQUESTS_MALFORMED);
    ASSERT_LE(nFirst, nSplit);
    // The rest, with what the first call left, as a reader keeps it.
    std::vector<uint8_t> rest(bytes.begin() + static_cast<std::ptrdiff_t>(nFirst), bytes.end());
    size_t nSecond = TakeCheckRequests(rest.data(), rest.size(), paths);
    ASSERT_EQ(nSecond, rest.size()) << "split at " << nSplit;
    EXPECT_EQ(paths, SamplePaths()) << "split at " << nSplit;
  }
}

TEST(CheckRequests, BadAndShortInputs) {
  struct Row {
    const char* pszName;
    std::vector<uint8_t> bytes;
    size_t nTaken;
    size_t nPaths;
  };
  const Row rows[] = {
      {"empty", {}, 0, 0},
      {"length cut short", {1, 0, 0}, 0, 0},
      {"path cut short", {2, 0, 0, 0, 'a', 0, 'b'}, 0, 0},
      {"one whole, one cut short", {1, 0, 0, 0, 'a', 0, 5, 0}, 6, 1},
      {"length one above the limit", {0x01, 0x80, 0, 0}, CHECK_REQUESTS_MALFORMED, 0},
      {"length near 2^32", {0xff, 0xff, 0xff, 0xff, 'a', 0}, CHECK_REQUESTS_MALFORMED, 0},
      {"bad length after a good request", {0, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f}, CHECK_REQUESTS_MALFORMED, 1},
  };
  for (const Row& row : rows) {
    std::vector<String16> paths;
    EXPECT_EQ(TakeCheckRequests(row.bytes.data(), row.bytes.size(), paths), row.nTaken) << row.pszName;
    EXPECT_EQ(paths.size(), row.nPaths) << row.pszName;
  }
}

}  // namespace
