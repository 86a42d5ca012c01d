#include "platform/machine_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class MachineRegistryFolder : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps runs going on at the same time apart; a tree left under the same id by
    // a broken run is removed next.
    m_root = fs::temp_directory_path() / ("tv_registry_" + std::to_string(::getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root / "Soft" / "Store" / "Certificates");
    SetMachineRegistryFolder(m_root.c_str());
  }
  void TearDown() override {
    // The root outlives the fixture, so it is unset before the tree it names is deleted.
    SetMachineRegistryFolder(nullptr);
    fs::remove_all(m_root);
  }
  void Write(const fs::path& rel, const std::string& bytes) {
    // Making the parent folder is what makes the key: "Soft/Store/Certificates/BB/Blob" gives a
    // subkey BB holding the value Blob.
    fs::create_directories((m_root / rel).parent_path());
    std::ofstream(m_root / rel, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  fs::path m_root;
};

TEST_F(MachineRegistryFolder, EnumeratesSubfoldersInNameOrderOnly) {
  // BB is written before AA so that the expected order cannot come from the order of creation.
  Write("Soft/Store/Certificates/BB/Blob", "b");
  Write("Soft/Store/Certificates/AA/Blob", "a");
  Write("Soft/Store/Certificates/C0/other", "");
  Write("Soft/Store/Certificates/a-file-is-a-value", "x");
  CMachineRegistryKey key;
  ASSERT_TRUE(key.Open("Soft\\Store\\Certificates\\"));
  char szName[300];
  std::vector<std::string> names;
  for (uint32_t i = 0; key.EnumSubkey(i, szName, sizeof szName); ++i) names.push_back(szName);
  EXPECT_EQ(names, (std::vector<std::string>{"AA", "BB", "C0"}));
  // A name needs room for its terminating zero.
  EXPECT_FALSE(key.EnumSubkey(0, szName, 2));
  // "AA" takes two bytes and its zero a third, so 3 is the smallest room that works.
  EXPECT_TRUE(key.EnumSubkey(0, szName, 3));
}

TEST_F(MachineRegistryFolder, ReadsValuesThatFit) {
  Write("Soft/Store/Certificates/AA/Blob", "12345");
  CMachineRegistryKey key;
  ASSERT_TRUE(key.Open("Soft\\Store\\Certificates\\AA\\"));
  uint8_t buf[8] = {};
  uint32_t cb = sizeof buf;
  ASSERT_TRUE(key.QueryValue("Blob", buf, &cb));
  EXPECT_EQ(cb, 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "12345");
  cb = 5;
  EXPECT_TRUE(key.QueryValue("Blob", buf, &cb));
  // The room is set again before each query because a successful one overwrites it with the
  // value's length.
  cb = 4;
  EXPECT_FALSE(key.QueryValue("Blob", buf, &cb));
  cb = sizeof buf;
  EXPECT_FALSE(key.QueryValue("Missing", buf, &cb));
}

TEST_F(MachineRegistryFolder, MissingKeysAndPathsLeavingTheTreeFail) {
  CMachineRegistryKey key;
  EXPECT_FALSE(key.Open("Soft\\Nothing\\"));
  EXPECT_FALSE(key.Open("Soft\\..\\..\\"));
  EXPECT_FALSE(key.Open("Soft/Store"));
  char szName[8];
  // The failed opens above left the key closed, so there is nothing to enumerate.
  EXPECT_FALSE(key.EnumSubkey(0, szName, sizeof szName));
  SetMachineRegistryFolder(nullptr);
  EXPECT_FALSE(key.Open("Soft\\Store\\"));
}

}  // namespace
