/*
 * Checks the signed handles against precomputed vectors, small hand-checked cases and a counting
 * allocator. Arithmetic tests turn hex strings into handles, run one operation and compare the
 * result as hex. Ownership tests read cExtraOwners and the count of live blocks. The memory tests
 * compare allocator counts before and after a scope, so every handle has to be gone before the
 * second reading. Tests that make the allocator refuse requests must switch that off again, since
 * the setting outlives the call.
 */
#include "sign/bignum/big_integer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sign/bignum/big_memory.h"
#include "sign/bignum/big_test_allocator.h"
#include "sign/bignum/big_test_util.h"

namespace {

// One vector in hex: A * B gives the product, and A mod M the remainder; B plays no part in the
// remainder.
struct ArithRow {
  const char *pszA, *pszB, *pszM, *pszProduct, *pszRemainder;
};
struct PowerRow {
  const char *pszS, *pszE, *pszN, *pszResult;
};

// Products, remainders and powers that Python's integers computed when the
// tests were built.
#include "big_vectors.inc"
const ArithRow kArithRows[] = {BIG_ARITH_ROWS};
// Later tests pick rows 0 and 5 by index, so the table needs at least six rows, and reordering it
// changes what they run.
const PowerRow kPowerRows[] = {BIG_POWER_ROWS};

TEST(BigInteger, MatchesPythonProductsAndRemainders) {
  for (const ArithRow& row : kArithRows) {
    const BigInteger a = BigFromHex(row.pszA), b = BigFromHex(row.pszB);
    const BigInteger m = BigFromHex(row.pszM);
    EXPECT_EQ(BigToHex(BigMultiply(a, b)), row.pszProduct) << row.pszA << " * " << row.pszB;
    // The swapped order is worth its own check: the multiplication walks the first operand's words
    // in its outer loop and skips zero ones, so the two orders take different steps.
    EXPECT_EQ(BigToHex(BigMultiply(b, a)), row.pszProduct);
    EXPECT_EQ(BigToHex(BigMod(a, m)), row.pszRemainder) << row.pszA << " mod " << row.pszM;
  }
}

// The modulus of a row decides the route through BigPowMod: an odd one with an exponent above 1
// goes to Montgomery multiplication, an even one through the square-and-multiply loop.
TEST(BigInteger, MatchesPythonPowers) {
  for (const PowerRow& row : kPowerRows) {
    const BigInteger result =
        BigPowMod(BigFromHex(row.pszS), BigFromHex(row.pszE), BigFromHex(row.pszN));
    EXPECT_EQ(BigToHex(result), row.pszResult)
        << row.pszS << " ^ " << row.pszE << " mod " << row.pszN;
  }
}

TEST(BigInteger, SmallPowers) {
  EXPECT_EQ(BigToHex(BigPowMod(BigInteger(4), BigInteger(3), BigInteger(5))), "04");
  // Powers of 2 repeat every 12 steps modulo 13, and 65537 = 12 * 5461 + 5, so the answer is 2^5 =
  // 32 = 2 * 13 + 6.
  EXPECT_EQ(BigToHex(BigPowMod(BigInteger(2), BigInteger(65537), BigInteger(13))), "06");
  // e = 1 gives s itself, not reduced.
  EXPECT_EQ(BigToHex(BigPowMod(BigInteger(20), BigInteger(1), BigInteger(7))), "14");
  // 400 = 57 * 7 + 1. Two is the smallest exponent that gets reduced.
  EXPECT_EQ(BigToHex(BigPowMod(BigInteger(20), BigInteger(2), BigInteger(7))), "01");
  // s^0 would come out as s; a zero exponent or modulus is refused.
  EXPECT_FALSE(BigPowMod(BigInteger(4), BigInteger(0), BigInteger(5)).IsValid());
  EXPECT_FALSE(BigPowMod(BigInteger(4), BigInteger(3), BigInteger(0)).IsValid());
  EXPECT_FALSE(BigMod(BigInteger(4), BigInteger(0)).IsValid());
}

TEST(BigInteger, Signs) {
  BigInteger minusThree(3);
  // The constructor makes non-negative values only. The sign belongs to the handle, not to the
  // shared magnitude, so setting it here touches no other handle.
  minusThree.bNegative = 1;
  const BigInteger seven(7);
  EXPECT_NE(BigMultiply(minusThree, seven).bNegative, 0);
  EXPECT_NE(BigMultiply(seven, minusThree).bNegative, 0);
  EXPECT_EQ(BigMultiply(minusThree, minusThree).bNegative, 0);
  EXPECT_EQ(BigMultiply(seven, seven).bNegative, 0);
  const BigInteger remainder = BigMod(minusThree, BigInteger(2));
  EXPECT_NE(remainder.bNegative, 0) << "takes the dividend's sign";
  EXPECT_EQ(BigToHex(remainder), "01");
  // 7 by -3 leaves 1, non-negative: the divisor's sign has no influence.
  EXPECT_EQ(BigMod(seven, minusThree).bNegative, 0);
}

TEST(BigInteger, HandlesShareOneMagnitude) {
  BigInteger a(5);
  {
    BigInteger b = a;
    EXPECT_EQ(b.pMagnitude, a.pMagnitude);
    EXPECT_EQ(a.pMagnitude->cExtraOwners, 1u);
    // Word 1 lies above the only used word, so this write may replace the word array. a still sees
    // it, because both handles point to the BigMagnitude that holds the array pointer.
    ASSERT_TRUE(b.BigSetWord(1, 9));  // no copy on write
    EXPECT_EQ(a.BigGetWord(1), 9u);
    BigInteger c(1);
    // c gives up the magnitude it was built with and becomes the third handle, hence two extra
    // owners.
    c = a;
    EXPECT_EQ(a.pMagnitude->cExtraOwners, 2u);
  }
  // b and c are gone; each lowered the count without freeing anything.
  EXPECT_EQ(a.pMagnitude->cExtraOwners, 0u);
  EXPECT_EQ(a.BigGetWord(0), 5u);
}

TEST(BigInteger, SelfAssignmentKeepsTheMagnitude) {
  const TestAllocatorCounts before = TestAllocatorGet();
  {
    BigInteger a(77);
    BigInteger& alias = a;
    // The assignment raises the count to 1 before Release takes it back to 0, so the magnitude
    // survives.
    a = alias;
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(a.BigGetWord(0), 77u);
    EXPECT_EQ(a.pMagnitude->cExtraOwners, 0u);
  }
  EXPECT_EQ(TestAllocatorGet().nLive, before.nLive);
  EXPECT_EQ(TestAllocatorGet().nBadFrees, 0u);
}

TEST(BigInteger, FromBytes) {
  const uint8_t five[] = {1, 2, 3, 4, 5};
  const BigInteger x = BigFromBytes(five, 5);
  ASSERT_TRUE(x.IsValid());
  EXPECT_EQ(x.pMagnitude->cdwUsed, 2u);
  // The last four bytes fill word 0, and the first byte is left alone in word 1.
  EXPECT_EQ(x.BigGetWord(0), 0x02030405u);
  EXPECT_EQ(x.BigGetWord(1), 0x01u);

  const uint8_t eight[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
  const BigInteger y = BigFromBytes(eight, 8);
  EXPECT_EQ(y.pMagnitude->cdwUsed, 2u);
  EXPECT_EQ(y.BigGetWord(0), 0x14151617u);
  EXPECT_EQ(y.BigGetWord(1), 0x10111213u);

  const uint8_t zeros[] = {0, 0, 0, 0, 0, 0x80};
  const BigInteger z = BigFromBytes(zeros, 6);
  EXPECT_EQ(z.pMagnitude->cdwUsed, 1u);
  EXPECT_EQ(z.BigGetWord(0), 0x80u);
  // Five zero bytes are stripped to nothing: a valid zero without words, just as for an empty
  // input.
  EXPECT_EQ(BigFromBytes(zeros, 5).pMagnitude->cdwUsed, 0u);
  EXPECT_EQ(BigFromBytes(nullptr, 0).pMagnitude->cdwUsed, 0u);
  EXPECT_FALSE(BigFromBytes(nullptr, 4).IsValid());
}

TEST(BigInteger, ToBytesWritesExactlyTheLengthAsked) {
  const uint8_t five[] = {1, 2, 3, 4, 5};
  const BigInteger x = BigFromBytes(five, 5);
  // The 0xEE filler tells bytes that were written as 0 from bytes that were never touched.
  std::vector<uint8_t> out(8, 0xEE);
  ASSERT_TRUE(BigToBytes(x, out.data(), 8));
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 1, 2, 3, 4, 5}));
  out.assign(5, 0xEE);
  ASSERT_TRUE(BigToBytes(x, out.data(), 5));
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  out.assign(4, 0xEE);
  EXPECT_FALSE(BigToBytes(x, out.data(), 4));
  EXPECT_EQ(out, (std::vector<uint8_t>(4, 0xEE))) << "left alone when too short";

  const BigInteger zero(0);
  // Zero has bit length 0 and needs no bytes, so even an empty buffer holds it.
  EXPECT_TRUE(BigToBytes(zero, nullptr, 0));
  out.assign(3, 0xEE);
  ASSERT_TRUE(BigToBytes(zero, out.data(), 3));
  EXPECT_EQ(out, (std::vector<uint8_t>(3, 0)));
  EXPECT_FALSE(BigToBytes(BigInteger::Failed(), out.data(), 3));
}

// The test allocator fills fresh blocks with a pattern and counts every
// block that comes back holding a non-zero byte.
TEST(BigMemory, EveryBlockIsWipedBeforeItIsFreed) {
  const TestAllocatorCounts before = TestAllocatorGet();
  {
    // Growing word by word replaces arrays through Reserve.
    BigInteger grown(0xFFFFFFFF);
    // Reserve allocates exactly the words asked for, so every step here needs a new array.
    for (uint32_t i = 1; i < 40; ++i) ASSERT_TRUE(grown.BigSetWord(i, 0xDEADBEEF));
    const PowerRow& row = kPowerRows[0];
    const BigInteger result =
        BigPowMod(BigFromHex(row.pszS), BigFromHex(row.pszE), BigFromHex(row.pszN));
    EXPECT_EQ(BigToHex(result), row.pszResult);
  }
  const TestAllocatorCounts after = TestAllocatorGet();
  // grown alone accounts for 41 frees: 39 replaced arrays, the last array and the magnitude's own
  // block.
  EXPECT_GT(after.nFrees - before.nFrees, 40u);
  EXPECT_EQ(after.nDirtyFrees, before.nDirtyFrees);
  EXPECT_EQ(after.nLive, before.nLive);
  EXPECT_EQ(after.nBadFrees, 0u);

  // The check itself sees a block freed unwiped.
  void* pv = BigAllocate(16);
  ASSERT_NE(pv, nullptr);
  BigFree(pv, 16);
  // This dirty free is intended and stays in the counter, so the tests compare nDirtyFrees with an
  // earlier reading and not with 0.
  EXPECT_EQ(TestAllocatorGet().nDirtyFrees, after.nDirtyFrees + 1);
  pv = BigAllocate(16);
  ASSERT_NE(pv, nullptr);
  BigWipe(pv, 16);
  BigFree(pv, 16);
  EXPECT_EQ(TestAllocatorGet().nDirtyFrees, after.nDirtyFrees + 1);
}

// Each operation is run with its first, second, third... request for memory
// refused, until it runs without one. A refused run answers a handle without
// magnitude and leaves nothing allocated; the others answer the right value.
struct OomRow {
  const char* pszName;
  // Runs once for each n, so it builds its operands itself; their requests are then refused in
  // turn as well.
  std::function<BigInteger()> operation;
  std::string strExpected;
};

class BigOutOfMemory : public testing::TestWithParam<OomRow> {};

TEST_P(BigOutOfMemory, FailsCleanlyAtEveryRequest) {
  const OomRow& row = GetParam();
  const TestAllocatorCounts before = TestAllocatorGet();
  long nRefused = 0;
  // The bound only stops an operation that would be refused forever; the normal way out is the
  // break after the first run without a refusal.
  for (long n = 0; n < 100000; ++n) {
    TestAllocatorRefuseAfter(n);
    const BigInteger result = row.operation();
    const bool bRefused = TestAllocatorRefused();
    // Refusal goes off before the result is converted and checked, so that only the operation
    // itself meets it.
    TestAllocatorRefuseAfter(-1);
    if (!bRefused) {
      EXPECT_EQ(BigToHex(result), row.strExpected);
      break;
    }
    ++nRefused;
    EXPECT_FALSE(result.IsValid()) << "request " << n << " refused";
  }
  // Without this an operation that never asked for memory would pass with nothing tested.
  EXPECT_GT(nRefused, 0);
  const TestAllocatorCounts after = TestAllocatorGet();
  EXPECT_EQ(after.nLive, before.nLive);
  EXPECT_EQ(after.nDirtyFrees, before.nDirtyFrees);
  EXPECT_EQ(after.nBadFrees, 0u);
}

// 512 hex digits, so 2048 bits or 64 words. It must stand before kOomRows, whose initializer
// copies it: objects in one source file are initialized in order.
const std::string kBigHex = std::string(256, 'f') + std::string(256, '3');

// The Multiply row is (2^32 + 1) * (2^32 - 1) = 2^64 - 1, sixteen f digits.
const OomRow kOomRows[] = {
    {"Construct", [] { return BigInteger(5); }, "05"},
    {"FromBytes", [] { return BigFromHex(kBigHex); }, kBigHex},
    {"Multiply",
     [] { return BigMultiply(BigFromHex("0100000001"), BigFromHex("ffffffff")); },
     "ffffffffffffffff"},
    {"Mod", [] { return BigMod(BigFromHex(kBigHex), BigFromHex("fffffffffffffffd")); },
     "06954fe010c580"},
    {"PowMod",
     [] {
       // Has to be the same row as the expected result given after the lambda.
       const PowerRow& row = kPowerRows[5];
       return BigPowMod(BigFromHex(row.pszS), BigFromHex(row.pszE), BigFromHex(row.pszN));
     },
     kPowerRows[5].pszResult},
};

INSTANTIATE_TEST_SUITE_P(Table, BigOutOfMemory, testing::ValuesIn(kOomRows),
                         [](const testing::TestParamInfo<OomRow>& row) {
                           return std::string(row.param.pszName);
                         });

TEST(BigMemory, RefusedGrowthLeavesTheValue) {
  BigMagnitude mag;
  LoadWords(mag, {1, 0x80000000});
  BigMagnitude other;
  LoadWords(other, {0xFFFFFFFF, 0xFFFFFFFF});
  TestAllocatorRefuseAfter(0);
  // The top word's bit 31 is set, so the shift needs a third word, which is refused before any
  // word has changed.
  EXPECT_FALSE(mag.ShiftLeft1());
  EXPECT_EQ(UsedWords(mag), (std::vector<uint32_t>{1, 0x80000000}));
  TestAllocatorRefuseAfter(0);
  // AddMagnitude reserves a word for the carry whether or not one arises, so two used words always
  // ask for three.
  EXPECT_FALSE(mag.AddMagnitude(other));
  EXPECT_EQ(UsedWords(mag), (std::vector<uint32_t>{1, 0x80000000}));
  TestAllocatorRefuseAfter(0);
  EXPECT_FALSE(mag.SetWord(5, 1));
  EXPECT_EQ(UsedWords(mag), (std::vector<uint32_t>{1, 0x80000000}));
  TestAllocatorRefuseAfter(-1);
}

}  // namespace
