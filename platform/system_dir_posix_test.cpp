/*
 * Checks the lookup driven by the environment: trimmed separators, the answers on both sides of
 * the exact buffer size, and failure when the variable is unset or empty. The fixture puts the
 * variable back after each test, because it belongs to the whole process.
 */
#include "platform/system_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class SystemDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* psz = std::getenv("TV_SYSTEM_DIR");
    // Unset and empty are told apart here, so that TearDown restores the exact earlier state.
    m_bHadValue = psz != nullptr;
    if (m_bHadValue) m_strBefore = psz;
  }
  void TearDown() override {
    if (m_bHadValue) {
      setenv("TV_SYSTEM_DIR", m_strBefore.c_str(), 1);
    } else {
      unsetenv("TV_SYSTEM_DIR");
    }
  }
  bool m_bHadValue = false;
  std::string m_strBefore;
};

TEST_F(SystemDirTest, ComesFromTheEnvironment) {
  setenv("TV_SYSTEM_DIR", "/tmp/root/system32//", 1);
  Char16 sz[520];
  uint32_t cch = GetSystemDirectory16(sz, 520);
  EXPECT_EQ(String16(sz), u"/tmp/root/system32");  // trailing separators dropped
  EXPECT_EQ(cch, 18u);
  // Too small a buffer: the size needed, terminator included.
  EXPECT_EQ(GetSystemDirectory16(sz, 18), 19u);
  // 18 characters and the terminator fill 19 exactly.
  EXPECT_EQ(GetSystemDirectory16(sz, 19), 18u);
}

TEST_F(SystemDirTest, UnsetOrEmptyIsAFailure) {
  Char16 sz[520];
  unsetenv("TV_SYSTEM_DIR");
  EXPECT_EQ(GetSystemDirectory16(sz, 520), 0u);
  setenv("TV_SYSTEM_DIR", "", 1);
  EXPECT_EQ(GetSystemDirectory16(sz, 520), 0u);
}

}  // namespace
