#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/ansi_text.h"
#include "platform/clock.h"
#include "program/scan/scan_log.h"
#include "program/scan/scan_test_tree.h"

namespace {

// Sets TZ for one test and puts it back.
class TimeZone {
 public:
  explicit TimeZone(const char* pszZone) {
    const char* pszOld = std::getenv("TZ");
    m_bHad = pszOld != nullptr;
    if (m_bHad) m_strOld = pszOld;
    ::setenv("TZ", pszZone, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (m_bHad) {
      ::setenv("TZ", m_strOld.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  bool m_bHad = false;
  std::string m_strOld;
};

int Minutes(const DateTime& t) { return t.nHour * 60 + t.nMinute; }

TEST(ScanLogPosix, FileNameIsUtcAndLineStampIsLocal) {
  TimeZone zone("CST-8");  // eight hours ahead of UTC, no summer time
  CTestTree tree;
  DateTime utc = GetUtcDateTime();
  CScanLog log;
  ASSERT_TRUE(log.Open(tree.Root16(), utc));
  log.WriteLine(u"x");
  DateTime local = GetLocalDateTime();
  int nAhead = (Minutes(local) - Minutes(utc) + 24 * 60) % (24 * 60);
  EXPECT_NEAR(nAhead, 8 * 60, 1);  // the minute may turn between the two reads

  auto path = tree.Root() / String16ToUtf8(FormatLogFileName(utc));
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string line = ss.str();
  ASSERT_EQ(line.size(), 20u + 1 + 2);
  int nHour = std::stoi(line.substr(11, 2));
  EXPECT_EQ(nHour, local.nHour == 0 && nHour == 23 ? 23 : local.nHour);
}

TEST(ScanLogPosix, TextGoesOutInTheLocaleCharacterSet) {
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(String16ToAnsi(u"发现病毒文件：/a"), std::string(7, '?') + "/a");  // ASCII lacks them
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(String16ToAnsi(u"发现/a"), "\xE5\x8F\x91\xE7\x8E\xB0/a");
  // A file name byte that is not UTF-8 comes back as that byte.
  EXPECT_EQ(String16ToAnsi(Utf8ToString16("/x\xFF.exe")), "/x\xFF.exe");
  if (std::setlocale(LC_CTYPE, "zh_CN.GB18030") != nullptr ||
      std::setlocale(LC_CTYPE, "zh_CN.GBK") != nullptr) {
    EXPECT_EQ(String16ToAnsi(u"发现"), "\xB7\xA2\xCF\xD6");
  }
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace
