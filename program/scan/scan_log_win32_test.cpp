#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/win32_api.h"
#include "program/scan/scan_log.h"
#include "program/scan/scan_test_tree.h"

namespace {

// On a Chinese system (code page 936, GBK) the log's texts are GBK bytes;
// a character GBK lacks becomes its replacement character.
TEST(ScanLogWin32, TextsAreWrittenInTheAnsiCodePage) {
  if (GetACP() != 936) {
    // The run that sets TV_EXPECT_ACP has arranged a Chinese system.
    ASSERT_EQ(std::getenv("TV_EXPECT_ACP"), nullptr) << "code page is " << GetACP();
    GTEST_SKIP() << "needs code page 936 (Wine: LANG=zh_CN.UTF-8)";
  }
  CTestTree tree;
  const DateTime utc = {2017, 5, 14, 0, 30, 5};
  const DateTime local = {2017, 5, 14, 8, 31, 0};
  {
    CScanLog log;
    ASSERT_TRUE(log.Open(tree.Root16(), utc));
    log.WriteLine(u"发现病毒文件：C:\\a\\\u0E01.exe", local);
    log.WriteLine(u"结束病毒进程:a.exe", local);
    log.WriteLine(u"删除病毒文件 C:\\b.exe", local);
  }
  std::ifstream in(tree.Root() / "AntiVirusLog_2017_05_14_00_30_05.txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(),
            "2017_05_14_08_31_00 \xB7\xA2\xCF\xD6\xB2\xA1\xB6\xBE\xCE\xC4\xBC\xFE\xA3\xBA"
            "C:\\a\\?.exe\r\n"
            "2017_05_14_08_31_00 \xBD\xE1\xCA\xF8\xB2\xA1\xB6\xBE\xBD\xF8\xB3\xCC:a.exe\r\n"
            "2017_05_14_08_31_00 \xC9\xBE\xB3\xFD\xB2\xA1\xB6\xBE\xCE\xC4\xBC\xFE C:\\b.exe\r\n");
}

}  // namespace
