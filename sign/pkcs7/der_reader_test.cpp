/*
 * Tests the element reader and the cursor built on it, using small hand-written byte arrays. The
 * parameterized test runs each length form through ReadElement twice, once with the bound exactly
 * at the element's end and once a byte short. The single tests cover the largest length, truncated
 * headers and bad positions. The cursor tests then walk a nested example, checking the position
 * after failed reads as well as successful ones, and try every read on cursors that have no valid
 * range.
 */
#include "sign/pkcs7/der_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// One case of the length rules; the content bytes are not listed, since the test generates them
// from cbContent.
struct LengthRow {
  const char* szName;
  std::vector<uint8_t> header;  // tag, length byte, length bytes
  uint32_t cbContent;           // expected content length
};

// The length byte rules, each header followed by exactly its content.
const LengthRow kLengthRows[] = {
    {"short_zero", {0x04, 0x00}, 0},
    {"short_max", {0x04, 0x7F}, 0x7F},
    {"byte_80_is_128", {0x04, 0x80}, 128},
    {"one_length_byte", {0x04, 0x81, 0xC8}, 0xC8},
    {"one_length_byte_small", {0x04, 0x81, 0x05}, 5},
    {"two_length_bytes", {0x30, 0x82, 0x01, 0x02}, 0x102},
    {"three_length_bytes", {0x30, 0x83, 0x00, 0x10, 0x01}, 0x1001},
    {"byte_84_is_132", {0x04, 0x84}, 132},
    {"byte_ff_is_255", {0x04, 0xFF}, 255},
    {"two_length_bytes_zero", {0x04, 0x82, 0x00, 0x00}, 0},
};

class ReadElementLength : public testing::TestWithParam<LengthRow> {};

TEST_P(ReadElementLength, ContentEndsExactlyAtTheBound) {
  const LengthRow& row = GetParam();
  std::vector<uint8_t> bytes = row.header;
  // Pads with cbContent filler bytes, so the buffer ends exactly where the element should.
  bytes.resize(row.header.size() + row.cbContent, 0xAB);
  const uint8_t* pbEnd = bytes.data() + bytes.size();

  DerElement element;
  ASSERT_TRUE(ReadElement(bytes.data(), pbEnd, &element));
  EXPECT_EQ(element.bTag, row.header[0]);
  EXPECT_EQ(element.pbContent, bytes.data() + row.header.size());
  EXPECT_EQ(element.cbContent, row.cbContent);
  EXPECT_EQ(element.pbNext, pbEnd);

  // One byte short of the content: the element no longer lies before E.
  DerElement untouched;
  // No row uses tag 0x99, so finding it afterwards shows that the failed read wrote nothing. In
  // rows with no content, the missing byte cuts the header itself: 04 00 becomes a lone 04.
  untouched.bTag = 0x99;
  EXPECT_FALSE(ReadElement(bytes.data(), pbEnd - 1, &untouched));
  EXPECT_EQ(untouched.bTag, 0x99);
}

// The row name becomes part of the test name, so szName must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, ReadElementLength, testing::ValuesIn(kLengthRows),
                         [](const auto& row) { return std::string(row.param.szName); });

TEST(ReadElement, ThreeByteLengthReachesItsMaximum) {
  std::vector<uint8_t> bytes = {0x04, 0x83, 0xFF, 0xFF, 0xFF};
  // Five header bytes plus the largest value three length bytes can hold, 16777215.
  bytes.resize(5 + 0xFFFFFF);
  DerElement element;
  ASSERT_TRUE(ReadElement(bytes.data(), bytes.data() + bytes.size(), &element));
  EXPECT_EQ(element.cbContent, 0xFFFFFFu);
  EXPECT_EQ(element.pbNext, bytes.data() + bytes.size());
}

TEST(ReadElement, HeaderCutShortFails) {
  // The length is zero, so the five header bytes are the whole element and only the full array
  // reads.
  const uint8_t bytes[] = {0x30, 0x83, 0x00, 0x00, 0x00};
  DerElement element;
  // Tag alone, tag and length byte without its length bytes, a partial
  // length: each ends before the header does.
  for (size_t cb = 0; cb < sizeof bytes; ++cb) {
    EXPECT_FALSE(ReadElement(bytes, bytes + cb, &element)) << cb;
  }
  EXPECT_TRUE(ReadElement(bytes, bytes + sizeof bytes, &element));
  EXPECT_EQ(element.cbContent, 0u);
}

TEST(ReadElement, HugeLengthNearTheEndOfTheAddressSpaceDoesNotWrap) {
  // The content length is compared with what is left, so a length that
  // would wrap a pointer sum is simply too long.
  const uint8_t bytes[] = {0x04, 0x83, 0xFF, 0xFF, 0xFF, 0x00};
  // One byte follows the five-byte header, while the length claims 16777215.
  DerElement element;
  EXPECT_FALSE(ReadElement(bytes, bytes + sizeof bytes, &element));
}

TEST(ReadElement, RefusesPositionsOutsideTheBound) {
  const uint8_t bytes[] = {0x04, 0x00, 0x04, 0x00};
  DerElement element;
  EXPECT_FALSE(ReadElement(nullptr, bytes + 4, &element));
  EXPECT_FALSE(ReadElement(bytes, nullptr, &element));
  EXPECT_FALSE(ReadElement(bytes + 3, bytes + 2, &element));
  // A position equal to the bound is not past it, but leaves no bytes for a tag and length.
  EXPECT_FALSE(ReadElement(bytes + 4, bytes + 4, &element));
}

TEST(DerCursor, MovesOnlyOnSuccess) {
  // SEQUENCE { INTEGER 1, NULL } OCTET STRING {}
  const uint8_t bytes[] = {0x30, 0x05, 0x02, 0x01, 0x01, 0x05, 0x00, 0x04, 0x00};
  const uint8_t* pbEnd = bytes + sizeof bytes;
  DerCursor cursor(bytes, pbEnd);
  DerElement element;

  EXPECT_FALSE(cursor.Skip(0x31, &element));  // wrong tag
  EXPECT_EQ(cursor.Pos(), bytes);
  ASSERT_TRUE(cursor.Enter(0x30, &element));
  // The SEQUENCE header takes 2 bytes and its content 5, so the content starts at offset 2 and
  // pbNext is offset 7.
  EXPECT_EQ(cursor.Pos(), bytes + 2);
  EXPECT_EQ(element.pbNext, bytes + 7);

  const uint8_t kNull[] = {0x05, 0x00};
  EXPECT_FALSE(cursor.ExpectBytes(kNull, 2));  // an INTEGER stands here
  EXPECT_EQ(cursor.Pos(), bytes + 2);
  ASSERT_TRUE(cursor.Skip(0x02, &element));
  EXPECT_EQ(element.cbContent, 1u);
  // The INTEGER took offsets 2 to 4 and the NULL takes 5 and 6. The cursor now stands on the OCTET
  // STRING after the SEQUENCE, with no step needed to leave it.
  ASSERT_TRUE(cursor.ExpectBytes(kNull, 2));

  uint8_t bTag = 0;
  ASSERT_TRUE(cursor.PeekTag(&bTag));
  EXPECT_EQ(bTag, 0x04);
  EXPECT_TRUE(cursor.Before(pbEnd));
  ASSERT_TRUE(cursor.ReadAny(&element));
  EXPECT_EQ(cursor.Pos(), pbEnd);
  EXPECT_FALSE(cursor.Before(pbEnd));
  EXPECT_FALSE(cursor.PeekTag(&bTag));
  EXPECT_FALSE(cursor.ReadAny(&element));
  // Even a single expected byte is too many when none are left.
  EXPECT_FALSE(cursor.ExpectBytes(kNull, 1));
  EXPECT_EQ(cursor.Pos(), pbEnd);
}

TEST(DerCursor, InvalidRangeFailsEveryRead) {
  const uint8_t bytes[] = {0x04, 0x00};
  const uint8_t kTag[] = {0x04};
  // Start and end are swapped here, so the constructor keeps neither and this cursor behaves like
  // the default one.
  DerCursor backwards(bytes + 2, bytes);
  DerCursor empty;
  DerElement element;
  uint8_t bTag = 0;
  for (DerCursor* pCursor : {&backwards, &empty}) {
    EXPECT_FALSE(pCursor->PeekTag(&bTag));
    EXPECT_FALSE(pCursor->ReadAny(&element));
    EXPECT_FALSE(pCursor->Enter(0x04, &element));
    EXPECT_FALSE(pCursor->ExpectBytes(kTag, 1));
    EXPECT_FALSE(pCursor->Before(bytes + 2));
  }
}

}  // namespace
