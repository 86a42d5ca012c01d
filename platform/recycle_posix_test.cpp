// The trash on Linux: files land in the home trash named by XDG_DATA_HOME,
// with a .trashinfo that gives the original path (URL-encoded) and the
// time of deletion; what cannot be moved stays and says why.
#include "platform/recycle.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// One folder per test run: the files to remove, and the data home whose
// Trash receives them (GIO reads XDG_DATA_HOME once, before its first use).
class RecycleFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char szTemplate[] = "/tmp/tv_recycle_XXXXXX";
    ASSERT_NE(::mkdtemp(szTemplate), nullptr);
    s_root = szTemplate;
    fs::create_directories(s_root / "data");
    ::setenv("XDG_DATA_HOME", (s_root / "data").c_str(), 1);
  }
  static void TearDownTestSuite() { fs::remove_all(s_root); }

  static fs::path Write(const std::string& name) {
    fs::path path = s_root / "files" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "MZ" << name;
    return path;
  }
  static fs::path Trash() { return s_root / "data" / "Trash"; }

  static fs::path s_root;
};
fs::path RecycleFixture::s_root;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// %XX escapes back to bytes; empty when an escape is malformed or when a
// byte that must be escaped appears bare.
std::string UrlDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      if (i + 2 >= text.size() || !std::isxdigit(text[i + 1]) || !std::isxdigit(text[i + 2])) return "";
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
      out += static_cast<char>(c);
    } else {
      return "";
    }
  }
  return out;
}

// The value of "Key=" in a .trashinfo, or "" when absent.
std::string InfoValue(const std::string& info, const std::string& key) {
  std::istringstream in(info);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

// Sets or clears the immutable attribute; false where the file system has none.
bool SetImmutable(const fs::path& path, bool bOn) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool bOk = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (bOk) {
    flags = bOn ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    bOk = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return bOk;
}

}  // namespace

TEST_F(RecycleFixture, FilesLandInTheTrashWithTheirOriginalPathAndTime) {
  struct Case {
    const char* pszLabel;
    std::string name;
  };
  const Case cases[] = {
      {"plain", "morvex.exe"},
      {"space, ampersand, percent", "a b&c%41.exe"},
      {"Chinese", "病毒 样本.exe"},
      {"stray byte", std::string("bad\xff") + "name.exe"},
  };
  for (const Case& c : cases) {
    fs::path path = Write(c.name);
    std::time_t before = std::time(nullptr);
    String16 strReason;
    ASSERT_EQ(RecyclePath(Utf8ToString16(path.native()), &strReason), RECYCLE_REMOVED)
        << c.pszLabel << ": " << String16ToUtf8(strReason);
    std::time_t after = std::time(nullptr);
    EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << c.pszLabel;

    // Find the entry by its original path: the trash may rename on clashes.
    bool bFound = false;
    for (const auto& entry : fs::directory_iterator(Trash() / "info")) {
      std::string info = ReadAll(entry.path());
      std::string strEncoded = InfoValue(info, "Path");
      if (UrlDecode(strEncoded) != path.native()) continue;
      bFound = true;
      EXPECT_EQ(info.rfind("[Trash Info]\n", 0), 0u) << c.pszLabel;
      std::string stem = entry.path().stem().native();  // name.trashinfo -> name
      EXPECT_EQ(ReadAll(Trash() / "files" / stem), "MZ" + c.name) << c.pszLabel;

      std::tm tm{};
      std::string strDate = InfoValue(info, "DeletionDate");
      ASSERT_NE(::strptime(strDate.c_str(), "%Y-%m-%dT%H:%M:%S", &tm), nullptr) << strDate;
      tm.tm_isdst = -1;
      std::time_t deleted = std::mktime(&tm);  // local time, to the second
      EXPECT_GE(deleted, before - 1) << strDate;
      EXPECT_LE(deleted, after + 1) << strDate;
    }
    EXPECT_TRUE(bFound) << c.pszLabel << ": no .trashinfo names " << path;
  }
}

TEST_F(RecycleFixture, MissingPathIsNotFoundAndAnImmutableFileStaysWithItsReason) {
  EXPECT_EQ(RecyclePath(Utf8ToString16((s_root / "files" / "never.exe").native()), nullptr),
            RECYCLE_NOT_FOUND);
  EXPECT_EQ(RecyclePath(u"", nullptr), RECYCLE_NOT_FOUND);

  fs::path path = Write("stuck.exe");
  if (!SetImmutable(path, true)) GTEST_SKIP() << "no immutable attribute on " << s_root;
  String16 strReason;
  int nResult = RecyclePath(Utf8ToString16(path.native()), &strReason);
  SetImmutable(path, false);
  EXPECT_EQ(nResult, RECYCLE_FAILED);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_FALSE(strReason.empty());
}

TEST_F(RecycleFixture, ABatchReportsEachPathOnItsOwn) {
  fs::path good = Write("batch_good.exe");
  fs::path stuck = Write("batch_stuck.exe");
  bool bImmutable = SetImmutable(stuck, true);
  std::vector<RecycleItem> items(3);
  items[0].strPath = Utf8ToString16(good.native());
  items[1].strPath = Utf8ToString16((s_root / "files" / "batch_missing.exe").native());
  items[2].strPath = Utf8ToString16(stuck.native());
  RecyclePaths(items);
  if (bImmutable) SetImmutable(stuck, false);
  EXPECT_EQ(items[0].nResult, RECYCLE_REMOVED);
  EXPECT_EQ(items[1].nResult, RECYCLE_NOT_FOUND);
  if (bImmutable) {
    EXPECT_EQ(items[2].nResult, RECYCLE_FAILED);
    EXPECT_TRUE(fs::exists(stuck));
  }
  EXPECT_FALSE(fs::exists(good));
}
