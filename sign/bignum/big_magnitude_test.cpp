/*
 * Checks the unsigned word arithmetic on small word lists, least significant word first, chosen to
 * hit carries, borrows and changes in the number of used words. Tests load magnitudes with
 * LoadWords, call one operation and compare the used words exactly, so a zero word left on top
 * fails as surely as a wrong value. Several tests reuse one magnitude for a series of steps, where
 * each step starts from the result of the one before.
 */
#include "sign/bignum/big_magnitude.h"

#include <gtest/gtest.h>

#include <vector>

#include "sign/bignum/big_test_util.h"

namespace {

using Words = std::vector<uint32_t>;

// One SetWord call: start is loaded, word i is set to dwValue, and expected lists the used words
// afterwards, with nothing above the top non-zero word.
struct SetWordRow {
  const char* pszName;
  Words start;
  uint32_t i;
  uint32_t dwValue;
  Words expected;
};

class BigSetWord : public testing::TestWithParam<SetWordRow> {};

TEST_P(BigSetWord, KeepsUsedCountOnTheTopWord) {
  const SetWordRow& row = GetParam();
  BigMagnitude mag;
  LoadWords(mag, row.start);
  ASSERT_TRUE(mag.SetWord(row.i, row.dwValue));
  EXPECT_EQ(UsedWords(mag), row.expected);
  EXPECT_EQ(mag.cdwUsed, row.expected.size());
  // Words past the top must read as 0 whatever the array still holds there.
  for (uint32_t i = mag.cdwUsed; i < mag.cdwUsed + 3; ++i) EXPECT_EQ(mag.GetWord(i), 0u);
}

// In the first two rows clearing the top word uncovers a zero below it, so the trim has to go on
// past one word: {1, 0, 3} becomes {1}.
const SetWordRow kSetWordRows[] = {
    {"ZeroOnTopDropsToNothing", {0, 1}, 1, 0, {}},
    {"ZeroOnTopDropsToNextNonZero", {1, 0, 3}, 2, 0, {1}},
    {"ZeroBelowTopChangesNothingElse", {5, 6}, 0, 0, {0, 6}},
    {"AboveTopFillsGapWithZeros", {5}, 3, 7, {5, 0, 0, 7}},
    {"ZeroAboveTopDoesNothing", {5}, 9, 0, {5}},
    {"IntoEmpty", {}, 0, 9, {9}},
};

INSTANTIATE_TEST_SUITE_P(Table, BigSetWord, testing::ValuesIn(kSetWordRows),
                         [](const testing::TestParamInfo<SetWordRow>& row) {
                           // The name becomes part of the test's name, so it must be unique in the
                           // table and made of letters, digits or underscores.
                           return std::string(row.param.pszName);
                         });

TEST(BigMagnitude, NewAndZeroAboveTopAllocateNothing) {
  BigMagnitude mag;
  EXPECT_EQ(mag.cdwAlloc, 0u);
  EXPECT_EQ(mag.cdwUsed, 0u);
  EXPECT_EQ(mag.cExtraOwners, 0u);
  EXPECT_TRUE(mag.SetWord(1000, 0));
  // Setting a zero far above the top returns before any memory is reserved.
  EXPECT_EQ(mag.cdwAlloc, 0u);
  EXPECT_FALSE(mag.SetWord(BIG_MAX_WORDS, 1));
  // The largest index, where i + 1 would wrap to 0, must be refused by the range test.
  EXPECT_FALSE(mag.SetWord(0xFFFFFFFF, 1));
  EXPECT_EQ(mag.cdwUsed, 0u);
}

TEST(BigMagnitude, Compare) {
  // {0, 1} is 2^32 and beats 0xFFFFFFFF by word count alone; in {9, 6} against {0, 7} the top word
  // decides although the low word is larger.
  const struct {
    Words a, b;
    int nExpected;
  } kRows[] = {
      {{}, {}, 0},         {{1}, {}, 1},           {{0, 1}, {0xFFFFFFFF}, 1},
      {{2, 7}, {3, 7}, -1}, {{3, 7}, {3, 7}, 0},   {{9, 6}, {0, 7}, -1},
  };
  for (const auto& row : kRows) {
    BigMagnitude a, b;
    LoadWords(a, row.a);
    LoadWords(b, row.b);
    EXPECT_EQ(a.CompareMagnitude(b), row.nExpected);
    // Swapping the operands must flip the sign, which covers the opposite outcome of each row.
    EXPECT_EQ(b.CompareMagnitude(a), -row.nExpected);
  }
}

TEST(BigMagnitude, Shifts) {
  BigMagnitude mag;
  LoadWords(mag, {0x80000000});
  ASSERT_TRUE(mag.ShiftLeft1());
  // Bit 31 moves into a new word; the shift back empties that word, and the trim removes it.
  EXPECT_EQ(UsedWords(mag), (Words{0, 1}));
  mag.ShiftRight1();
  EXPECT_EQ(UsedWords(mag), (Words{0x80000000}));
  // Bit 31 of word 0 crosses into word 1, whose own top bit is clear, so no third word appears.
  LoadWords(mag, {0x80000001, 0x7FFFFFFF});
  ASSERT_TRUE(mag.ShiftLeft1());
  EXPECT_EQ(UsedWords(mag), (Words{2, 0xFFFFFFFF}));
  LoadWords(mag, {1});
  mag.ShiftRight1();
  EXPECT_EQ(mag.cdwUsed, 0u);
  // Doubling zero must not create a word.
  ASSERT_TRUE(mag.ShiftLeft1());
  EXPECT_EQ(mag.cdwUsed, 0u);
}

TEST(BigMagnitude, AddCarriesIntoNewWord) {
  BigMagnitude a, b;
  LoadWords(a, {0xFFFFFFFF, 0xFFFFFFFF});
  LoadWords(b, {1});
  ASSERT_TRUE(a.AddMagnitude(b));
  // The carry runs through both full words: 2^64 - 1 + 1 = 2^64.
  EXPECT_EQ(UsedWords(a), (Words{0, 0, 1}));
  ASSERT_TRUE(b.AddMagnitude(a));  // the shorter one grows
  EXPECT_EQ(UsedWords(b), (Words{1, 0, 1}));
  ASSERT_TRUE(b.AddMagnitude(b));  // into itself
  // Doubles 2^64 + 1; source and target are the same array, so each word must be read before it is
  // overwritten.
  EXPECT_EQ(UsedWords(b), (Words{2, 0, 2}));
}

TEST(BigMagnitude, SubtractKeepsBorrowOverAllOnesWord) {
  // 2^64 + 5*2^32 - (0xFFFFFFFF*2^32 + 1) = 6*2^32 - 1. At word 1 the
  // subtrahend's 0xFFFFFFFF plus the pending borrow wraps: the word stays 5
  // and the borrow goes on.
  BigMagnitude a, b;
  LoadWords(a, {0, 5, 1});
  LoadWords(b, {1, 0xFFFFFFFF});
  a.SubtractMagnitude(b);
  EXPECT_EQ(UsedWords(a), (Words{0xFFFFFFFF, 5}));

  // 2^64 - 1: the borrow goes on past b's single word, turns the zero word into 0xFFFFFFFF and
  // takes the top word to 0, which is trimmed.
  LoadWords(a, {0, 0, 1});
  LoadWords(b, {1});
  a.SubtractMagnitude(b);
  EXPECT_EQ(UsedWords(a), (Words{0xFFFFFFFF, 0xFFFFFFFF}));
  a.SubtractMagnitude(a);
  EXPECT_EQ(a.cdwUsed, 0u);
}

TEST(BigMagnitude, MultiplyFullAndTruncated) {
  BigMagnitude a, b, product;
  LoadWords(a, {0xFFFFFFFF});
  ASSERT_TRUE(product.MultiplyFull(a, a));
  // (2^32 - 1)^2 = 2^64 - 2^33 + 1, the largest product of two single words.
  EXPECT_EQ(UsedWords(product), (Words{0x00000001, 0xFFFFFFFE}));

  // (2^64 - 1)^2 = 2^128 - 2^65 + 1, cut to 70, 64, 33 and 0 bits.
  LoadWords(a, {0xFFFFFFFF, 0xFFFFFFFF});
  ASSERT_TRUE(product.MultiplyTruncated(a, a, 70));
  // Modulo 2^70 this is 2^70 - 2^65 + 1; the part above 2^64 is 64 - 2 = 62 = 0x3E.
  EXPECT_EQ(UsedWords(product), (Words{1, 0, 0x3E}));
  ASSERT_TRUE(product.MultiplyTruncated(a, a, 64));
  // Bits 1 to 64 of the product are zero, so 64 bits keep only the 1 and the second word is
  // trimmed.
  EXPECT_EQ(UsedWords(product), (Words{1}));
  ASSERT_TRUE(product.MultiplyTruncated(a, a, 0));
  EXPECT_EQ(product.cdwUsed, 0u);

  LoadWords(b, {});
  ASSERT_TRUE(product.MultiplyFull(a, b));
  EXPECT_EQ(product.cdwUsed, 0u);
  EXPECT_FALSE(a.MultiplyFull(a, b)) << "result aliasing an operand is refused";
}

TEST(BigMagnitude, Divide) {
  // The last row divides 2^96 by 2^32 + 1: the quotient 2^64 - 2^32 times the divisor is 2^96 -
  // 2^32, which leaves 2^32, or {0, 1}.
  const struct {
    Words dividend, divisor, quotient, remainder;
  } kRows[] = {
      {{100}, {7}, {14}, {2}},
      {{5}, {7}, {}, {5}},
      {{7}, {7}, {1}, {}},
      {{}, {7}, {}, {}},
      {{0, 0, 1}, {0xFFFFFFFF, 0xFFFFFFFF}, {1}, {1}},
      {{0, 0, 0, 1}, {1, 1}, {0, 0xFFFFFFFF}, {0, 1}},
  };
  for (const auto& row : kRows) {
    BigMagnitude dividend, divisor, quotient, remainder;
    LoadWords(dividend, row.dividend);
    LoadWords(divisor, row.divisor);
    ASSERT_TRUE(quotient.DivideWithRemainder(dividend, divisor, remainder));
    EXPECT_EQ(UsedWords(quotient), row.quotient);
    EXPECT_EQ(UsedWords(remainder), row.remainder);
    // The remainder may take the dividend's place.
    ASSERT_TRUE(quotient.DivideWithRemainder(dividend, divisor, dividend));
    EXPECT_EQ(UsedWords(dividend), row.remainder);
  }
}

TEST(BigMagnitude, DivideRefusesZeroDivisorAndAliases) {
  BigMagnitude dividend, divisor, quotient, remainder;
  LoadWords(dividend, {100});
  // divisor has not been loaded yet, so it has no words and counts as 0.
  EXPECT_FALSE(quotient.DivideWithRemainder(dividend, divisor, remainder));
  LoadWords(divisor, {7});
  // These three calls cover each forbidden pair: quotient with divisor, remainder with divisor,
  // remainder with quotient.
  EXPECT_FALSE(divisor.DivideWithRemainder(dividend, divisor, remainder));
  EXPECT_FALSE(quotient.DivideWithRemainder(dividend, divisor, divisor));
  EXPECT_FALSE(quotient.DivideWithRemainder(dividend, divisor, quotient));
}

TEST(BigMagnitude, BitLengthAndTestBit) {
  BigMagnitude mag;
  EXPECT_EQ(mag.BitLength(), 0u);
  EXPECT_FALSE(mag.TestBit(0));
  LoadWords(mag, {0x1, 0x80000000});
  // The top bit is bit 63, counted from 0, so the length is 64.
  EXPECT_EQ(mag.BitLength(), 64u);
  EXPECT_TRUE(mag.TestBit(63));
  EXPECT_TRUE(mag.TestBit(0));
  EXPECT_FALSE(mag.TestBit(1));
  EXPECT_FALSE(mag.TestBit(64));
  // An index far beyond the top reads as a clear bit, not as an error.
  EXPECT_FALSE(mag.TestBit(0xFFFFFFFF));
  LoadWords(mag, {0x10});
  EXPECT_EQ(mag.BitLength(), 5u);
}

TEST(BigMagnitude, CopyFromAndSetSmall) {
  BigMagnitude a, b;
  LoadWords(a, {1, 2, 3});
  ASSERT_TRUE(b.CopyFrom(a));
  EXPECT_EQ(UsedWords(b), (Words{1, 2, 3}));
  // A copy from itself must return early; clearing the used count first would lose the value.
  ASSERT_TRUE(b.CopyFrom(b));
  EXPECT_EQ(UsedWords(b), (Words{1, 2, 3}));
  ASSERT_TRUE(b.SetSmall(0));
  EXPECT_EQ(b.cdwUsed, 0u);
  ASSERT_TRUE(b.SetSmall(42));
  EXPECT_EQ(UsedWords(b), (Words{42}));
  // The destructor releases b once more at the end of the test, which the null pointer checked
  // below makes harmless.
  b.ReleaseMagnitude();
  EXPECT_EQ(b.pdwWords, nullptr);
  EXPECT_EQ(b.cdwAlloc, 0u);
  EXPECT_EQ(b.cdwUsed, 0u);
}

}  // namespace
