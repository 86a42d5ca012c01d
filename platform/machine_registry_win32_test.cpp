/*
 * Runs the key class over real registry keys. The fixture writes them through its own handle to a
 * base key, and the class reads them back by paths it takes to be below HKEY_LOCAL_MACHINE. The
 * redirection must therefore be in place before a key is opened, and is lifted before the base key
 * goes.
 */
#include "platform/machine_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32_api.h"

namespace {

// The keys are made below HKEY_CURRENT_USER, and HKEY_LOCAL_MACHINE is
// redirected there for this process only, so the test writes nothing to
// the machine's keys.
class MachineRegistryOverride : public testing::Test {
 protected:
  void SetUp() override {
    m_strBase = "Software\\TorvaneRegistryTest" + std::to_string(GetCurrentProcessId());
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, m_strBase.c_str(), &m_hBase), ERROR_SUCCESS);
    // The base key has to exist by now, since its open handle is the target of the redirection.
    ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_hBase), ERROR_SUCCESS);
  }
  void TearDown() override {
    // Null puts the predefined key back to its normal meaning.
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegCloseKey(m_hBase);
    RegDeleteTreeA(HKEY_CURRENT_USER, m_strBase.c_str());
  }
  // RegCreateKeyA makes the missing keys along the path too. A failed ASSERT here leaves only this
  // helper, not the test that called it.
  void Put(const std::string& key, const std::string& bytes) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyA(m_hBase, key.c_str(), &h), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(h, "Blob", 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(h);
  }
  std::string m_strBase;
  HKEY m_hBase = nullptr;
};

TEST_F(MachineRegistryOverride, EnumeratesAndReadsWithTrailingBackslashes) {
  Put("Soft\\Store\\Certificates\\BB", "b");
  Put("Soft\\Store\\Certificates\\AA", "12345");
  CMachineRegistryKey key;
  ASSERT_TRUE(key.Open("Soft\\Store\\Certificates\\"));
  char szName[300];
  std::vector<std::string> names;
  for (uint32_t i = 0; key.EnumSubkey(i, szName, sizeof szName); ++i) names.push_back(szName);
  EXPECT_EQ(names, (std::vector<std::string>{"AA", "BB"}));

  CMachineRegistryKey sub;
  ASSERT_TRUE(sub.Open("Soft\\Store\\Certificates\\AA\\"));
  uint8_t buf[8] = {};
  uint32_t cb = sizeof buf;
  ASSERT_TRUE(sub.QueryValue("Blob", buf, &cb));
  EXPECT_EQ(cb, 5u);
  // One byte less than the five stored: the query must fail, not hand back a shortened value.
  cb = 4;
  EXPECT_FALSE(sub.QueryValue("Blob", buf, &cb));
  cb = sizeof buf;
  EXPECT_FALSE(sub.QueryValue("Missing", buf, &cb));
  EXPECT_FALSE(key.Open("Soft\\Nothing\\"));
}

}  // namespace
