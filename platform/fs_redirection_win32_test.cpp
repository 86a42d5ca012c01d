// Under WoW64 (the x86 build in a 64-bit prefix) a file made in the real
// system folder is seen by the calls that turn the redirection off, and by
// its Sysnative spelling with the redirection on, but not by a plain call.
// Elsewhere nothing is redirected: the spelling keeps every path.
#include "platform/fs_redirection.h"

#include <gtest/gtest.h>

#include "platform/os_handles.h"
#include "platform/win32_api.h"

namespace {

bool IsWow64() {
  BOOL bWow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &bWow64) && bWow64;
}

bool Exists(const String16& strPath) { return GetFileAttributesW(AsWide(strPath.c_str())) != INVALID_FILE_ATTRIBUTES; }

TEST(RealFileSystem, ReachesTheRealSystemFolder) {
  wchar_t szSystem[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryW(szSystem, MAX_PATH), 0u);
  String16 strFile = AsChar16(szSystem);
  strFile += u"\\tv-real-fs-" + Utf8ToString16(std::to_string(GetCurrentProcessId())) + u".txt";
  {
    CRealFileSystem realFs;
    FileHandle hFile(CreateFileW(AsWide(strFile.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(hFile.IsValid());
  }
  bool bSeenPlain = Exists(strFile);
  String16 strSpelled = RealFileSystemSpelling(strFile.c_str());
  bool bSeenSpelled = Exists(strSpelled);
  bool bSeenReal = false;
  {
    CRealFileSystem realFs;
    bSeenReal = Exists(strFile);
    DeleteFileW(AsWide(strFile.c_str()));
  }
  EXPECT_TRUE(bSeenReal);
  EXPECT_TRUE(bSeenSpelled);
  if (IsWow64()) {
    EXPECT_FALSE(bSeenPlain) << "the plain call is redirected to the 32-bit folder";
    EXPECT_NE(strSpelled, strFile);
  } else {
    EXPECT_TRUE(bSeenPlain);
    EXPECT_EQ(strSpelled, strFile);
  }
}

}  // namespace
