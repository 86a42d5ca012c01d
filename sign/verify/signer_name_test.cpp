/*
 * Pins down the name conversion and its lenient UTF-8 decoder with tables of byte values and
 * expected text. The parameterised test runs each row through ConvertSignerName on a buffer
 * prefilled with '#', which shows both refusals that must write nothing and writes past the
 * capacity. The second test calls the decoder directly for malformed and cut-off sequences.
 */
#include "sign/verify/signer_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct NameRow {
  const char* szName;
  uint32_t dwTag;
  Bytes value;
  uint32_t cchCapacity;
  int nResult;
  String16 expected;  // written name (without its terminator) for VERIFY_OK
};

Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Several rows sit in pairs on either side of a limit. With a capacity of 3, E4 B8 AD 'a' makes 2
// units plus the terminator and fits, while one more letter needs 4 and is refused.
const NameRow kNameRows[] = {
    {"Printable", CN_TAG_PRINTABLE, Ascii("Torvane Ltd"), 520, VERIFY_OK, u"Torvane Ltd"},
    {"PrintableStopsAtZeroByte", CN_TAG_PRINTABLE, {'A', 'B', 0, 'C'}, 520, VERIFY_OK, u"AB"},
    {"Printable260Fits520", CN_TAG_PRINTABLE, Bytes(260, 'x'), 520, VERIFY_OK, String16(260, u'x')},
    {"Printable261Refused", CN_TAG_PRINTABLE, Bytes(261, 'x'), 520, VERIFY_OK_NO_NAME, u""},
    {"TeletexAsUtf8", CN_TAG_TELETEX, {0xC3, 0xA9, 'e'}, 520, VERIFY_OK, u"\u00E9e"},
    {"TeletexStopsAtZeroByte", CN_TAG_TELETEX, {'a', 0, 'b'}, 520, VERIFY_OK, u"a"},
    {"Teletex261Refused", CN_TAG_TELETEX, Bytes(261, 'x'), 520, VERIFY_OK_NO_NAME, u""},
    {"Bmp", CN_TAG_BMP, {0x00, 0x41, 0x00, 0x42}, 520, VERIFY_OK, u"AB"},
    {"BmpOddByteDropped", CN_TAG_BMP, {0x00, 0x41, 0x4E, 0x2D, 0x00}, 520, VERIFY_OK, u"A\u4E2D"},
    {"BmpAtCapacity", CN_TAG_BMP, Bytes(6, 0x41), 6, VERIFY_OK, u"\u4141\u4141\u4141"},
    {"BmpOverCapacity", CN_TAG_BMP, Bytes(7, 0x41), 6, VERIFY_OK_NO_NAME, u""},
    {"Utf8TwoByte", CN_TAG_UTF8, {0xC3, 0xA9}, 520, VERIFY_OK, u"\u00E9"},
    {"Utf8ThreeByte", CN_TAG_UTF8, {0xE4, 0xB8, 0xAD}, 520, VERIFY_OK, u"\u4E2D"},
    {"Utf8FitsWithTerminator", CN_TAG_UTF8, {0xE4, 0xB8, 0xAD, 'a'}, 3, VERIFY_OK, u"\u4E2Da"},
    {"Utf8TerminatorDoesNotFit", CN_TAG_UTF8, {0xE4, 0xB8, 0xAD, 'a', 'b'}, 3, VERIFY_OK_NO_NAME, u""},
    {"Ia5Refused", 0x16, Ascii("Torvane"), 520, VERIFY_OK_NO_NAME, u""},
    {"T61OtherTagRefused", 0x1C, Ascii("Torvane"), 520, VERIFY_OK_NO_NAME, u""},
};

class SignerName : public testing::TestWithParam<NameRow> {};

TEST_P(SignerName, ConvertsByTagOrLeavesTheBufferAlone) {
  const NameRow& row = GetParam();
  // An exact-size copy of the value, so reading past it is caught.
  Bytes value = row.value;
  CertificateRecord signer;
  signer.pbSubjectCN = value.empty() ? nullptr : value.data();
  signer.cbSubjectCN = static_cast<uint32_t>(value.size());
  signer.dwSubjectCNTag = row.dwTag;
  // The four extra units lie beyond the capacity that ConvertSignerName is told about.
  std::vector<Char16> buffer(row.cchCapacity + 4, u'#');
  ASSERT_EQ(ConvertSignerName(signer, buffer.data(), row.cchCapacity), row.nResult);
  if (row.nResult == VERIFY_OK) {
    // Reading up to the first zero also tests the terminator: without it the '#' filling would
    // join the text.
    EXPECT_EQ(String16(buffer.data()), row.expected);
  } else {
    for (Char16 ch : buffer) ASSERT_EQ(ch, u'#');
  }
  // Nothing is written beyond the capacity.
  for (size_t i = row.cchCapacity; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], u'#');
}

// GoogleTest needs these names to be unique and free of spaces and punctuation, which binds szName
// in new rows.
INSTANTIATE_TEST_SUITE_P(Rows, SignerName, testing::ValuesIn(kNameRows),
                         [](const auto& row) { return std::string(row.param.szName); });

TEST(Utf8ToUtf16, LenientDecodingStopsAtTheValuesEnd) {
  struct Row {
    const char* szName;
    Bytes value;
    String16 units;
  };
  // C3 29 gives 0xC0 | 0x29, which is 0xE9. F0 9F 98 is taken as three bytes, 0x7C0 | 0x18 or
  // 0x7D8, and the remaining 80 wants a second byte and is dropped.
  const Row rows[] = {
      {"Ascii", {'a', 'b'}, u"ab"},
      {"ContinuationByteStartsTwoByteSequence", {0x80, 0x41}, u"\u0001"},
      {"ContinuationBytesUnchecked", {0xC3, 0x29}, u"\u00E9"},
      // The fourth byte of a four-byte sequence is read as the next start.
      {"FourByteSequence", {0xF0, 0x9F, 0x98, 0x80}, u"\u07D8"},
      {"TwoByteCutShort", {'a', 0xC3}, u"a"},
      {"ThreeByteCutShort", {0xE4, 0xB8}, u""},
      {"Empty", {}, u""},
  };
  for (const Row& row : rows) {
    Bytes value = row.value;
    // The one unit above the decoder's stated room of one per byte must keep its '#'.
    std::vector<Char16> out(value.size() + 1, u'#');
    uint32_t cch = Utf8ToUtf16(value.data(), static_cast<uint32_t>(value.size()), out.data());
    // The count bounds the string because the decoder writes no terminator.
    EXPECT_EQ(String16(out.data(), cch), row.units) << row.szName;
    EXPECT_EQ(out[value.size()], u'#') << row.szName;
  }
}

}  // namespace
