#include "common/little_endian.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

const uint8_t BYTES[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};

TEST(LittleEndian, LoadsTakeTheFirstByteAsTheLowest) {
  EXPECT_EQ(Load16(BYTES), 0x0201u);
  EXPECT_EQ(Load32(BYTES), 0x04030201u);
  EXPECT_EQ(Load64(BYTES), 0x8807060504030201ull);
  // The top byte keeps its high bit: no sign extension on the way.
  EXPECT_EQ(Load32(BYTES + 4), 0x88070605u);
}

// Each width at the last offset that still fits, and one byte further.
TEST(LittleEndian, ReadsStopAtTheEndOfTheBytes) {
  uint16_t w = 0xAAAA;
  uint32_t dw = 0xAAAAAAAA;
  uint64_t qw = 0xAAAAAAAAAAAAAAAAull;
  EXPECT_TRUE(Read16(BYTES, sizeof BYTES, 6, &w));
  EXPECT_EQ(w, 0x8807u);
  EXPECT_TRUE(Read32(BYTES, sizeof BYTES, 4, &dw));
  EXPECT_EQ(dw, 0x88070605u);
  EXPECT_TRUE(Read64(BYTES, sizeof BYTES, 0, &qw));
  EXPECT_EQ(qw, 0x8807060504030201ull);

  w = 0xAAAA;
  dw = 0xAAAAAAAA;
  qw = 0xAAAAAAAAAAAAAAAAull;
  EXPECT_FALSE(Read16(BYTES, sizeof BYTES, 7, &w));
  EXPECT_FALSE(Read32(BYTES, sizeof BYTES, 5, &dw));
  EXPECT_FALSE(Read64(BYTES, sizeof BYTES, 1, &qw));
  EXPECT_EQ(w, 0xAAAAu);
  EXPECT_EQ(dw, 0xAAAAAAAAu);
  EXPECT_EQ(qw, 0xAAAAAAAAAAAAAAAAull);
}

// Offsets near the top of 32 and 64 bits must not wrap into the bytes.
TEST(LittleEndian, HugeOffsetsAreRefusedNotWrapped) {
  uint32_t dw = 0;
  EXPECT_FALSE(Read32(BYTES, sizeof BYTES, 0xFFFFFFFFull, &dw));
  EXPECT_FALSE(Read32(BYTES, sizeof BYTES, UINT64_MAX - 1, &dw));
  EXPECT_FALSE(IsInBounds(sizeof BYTES, UINT64_MAX, 2));
  EXPECT_FALSE(IsInBounds(sizeof BYTES, 2, UINT64_MAX));
  EXPECT_TRUE(IsInBounds(sizeof BYTES, sizeof BYTES, 0));
  EXPECT_FALSE(Read16(nullptr, 8, 0, nullptr));
}

}  // namespace
