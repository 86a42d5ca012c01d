/*
 * Runs SpellThroughSysnative over a table of paths and compares the whole result, so both the
 * swapped folder name and the untouched rest of the path are checked. The function works on text
 * alone, so the Windows paths need not exist and the table runs on POSIX too.
 */
#include "platform/fs_redirection.h"

#include <gtest/gtest.h>

namespace {

struct SpellingCase {
  const char* pszName;
  const char16_t* pszPath;
  const char16_t* pszWindowsDir;
  const char16_t* pszExpected;
};

class SysnativeSpelling : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(SysnativeSpelling, ReachesOnlyTheSystemFolder) {
  const SpellingCase& c = GetParam();
  EXPECT_EQ(SpellThroughSysnative(c.pszPath, c.pszWindowsDir), String16(c.pszExpected));
}

// The first five rows are respelled and the rest must come back unchanged. "CaseIgnored" also
// shows that the result keeps the path's own "c:\WINDOWS", not the case of the Windows folder
// passed in.
const SpellingCase SPELLING_CASES[] = {
    {"FileInSystem32", u"C:\\Windows\\System32\\a.exe", u"C:\\Windows", u"C:\\Windows\\Sysnative\\a.exe"},
    {"CaseIgnored", u"c:\\WINDOWS\\system32\\Drivers\\x.sys", u"C:\\Windows",
     u"c:\\WINDOWS\\Sysnative\\Drivers\\x.sys"},
    {"TheFolderItself", u"C:\\Windows\\System32", u"C:\\Windows", u"C:\\Windows\\Sysnative"},
    {"FolderWithSeparator", u"C:\\Windows\\System32\\", u"C:\\Windows", u"C:\\Windows\\Sysnative\\"},
    {"WindowsDirWithSeparator", u"C:\\System32\\a.exe", u"C:\\", u"C:\\Sysnative\\a.exe"},
    {"SysWow64Kept", u"C:\\Windows\\SysWOW64\\a.exe", u"C:\\Windows", u"C:\\Windows\\SysWOW64\\a.exe"},
    {"LongerNameKept", u"C:\\Windows\\System32x\\a.exe", u"C:\\Windows", u"C:\\Windows\\System32x\\a.exe"},
    {"OtherDriveKept", u"D:\\Windows\\System32\\a.exe", u"C:\\Windows", u"D:\\Windows\\System32\\a.exe"},
    {"DeeperCopyKept", u"C:\\Data\\Windows\\System32\\a.exe", u"C:\\Windows",
     u"C:\\Data\\Windows\\System32\\a.exe"},
    {"WindowsDirAloneKept", u"C:\\Windows\\a.exe", u"C:\\Windows", u"C:\\Windows\\a.exe"},
    {"ShortPathKept", u"C:\\Win", u"C:\\Windows", u"C:\\Win"},
    {"NoWindowsDirKept", u"C:\\Windows\\System32\\a.exe", u"", u"C:\\Windows\\System32\\a.exe"},
};

// GoogleTest takes pszName as the test's name suffix, so it must be unique in the table and hold
// no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Paths, SysnativeSpelling, ::testing::ValuesIn(SPELLING_CASES),
                         [](const auto& row) { return std::string(row.param.pszName); });

}  // namespace
