/*
 * Checks the log's formats as plain text first, then the bytes that reach a real file. Fixed times
 * make the expected text exact, and each file is read back only after its log was destroyed or
 * closed.
 */
#include "program/scan/scan_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "program/scan/scan_test_tree.h"

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const DateTime UTC_START = {2017, 5, 14, 0, 30, 5};
// Differs from UTC_START in hour, minute and second, so a file name and a line stamp cannot be
// mistaken for each other.
const DateTime LOCAL_DETECTION = {2017, 5, 14, 8, 31, 0};

TEST(ScanLog, NameFromUtcTimeAndLinesStampedWithLocalTime) {
  EXPECT_EQ(FormatLogFileName(UTC_START), u"AntiVirusLog_2017_05_14_00_30_05.txt");
  // A year below 1000 is padded to four digits, which keeps names equally long and in order of
  // time when sorted.
  EXPECT_EQ(FormatLogFileName(DateTime{999, 1, 2, 3, 4, 5}), u"AntiVirusLog_0999_01_02_03_04_05.txt");
  EXPECT_EQ(FormatLogLine(LOCAL_DETECTION, u"发现病毒文件：C:\\a.exe"),
            u"2017_05_14_08_31_00 发现病毒文件：C:\\a.exe\r\n");
  EXPECT_EQ(FormatLogLine(LOCAL_DETECTION, u""), u"2017_05_14_08_31_00 \r\n");
}

TEST(ScanLog, WritesLinesAndAppendsToALogOfTheSameName) {
  CTestTree tree;
  String16 strFolder = tree.Root16();
  auto path = tree.Root() / "AntiVirusLog_2017_05_14_00_30_05.txt";
  {
    CScanLog log;
    ASSERT_TRUE(log.Open(strFolder, UTC_START));
    log.WriteLine(u"first", LOCAL_DETECTION);
    log.WriteLine(nullptr, LOCAL_DETECTION);  // writes nothing
    // Unlike null, an empty text is still a line: stamp, space and line end.
    log.WriteLine(u"", LOCAL_DETECTION);
  }
  EXPECT_EQ(ReadAll(path), "2017_05_14_08_31_00 first\r\n2017_05_14_08_31_00 \r\n");
  {
    // A second start within the same second keeps what the first wrote.
    CScanLog log;
    ASSERT_TRUE(log.Open(strFolder, UTC_START));
    log.WriteLine(u"second", LOCAL_DETECTION);
  }
  EXPECT_EQ(ReadAll(path),
            "2017_05_14_08_31_00 first\r\n2017_05_14_08_31_00 \r\n2017_05_14_08_31_00 second\r\n");
}

TEST(ScanLog, WithoutAFileEveryLineIsDropped) {
  CScanLog log;
  EXPECT_FALSE(log.Open(u"/no/such/folder/at/all/", UTC_START));
  EXPECT_FALSE(log.IsOpen());
  log.WriteLine(u"lost");  // and nothing happens
}

TEST(ScanLog, LinesOfTwoThreadsNeverInterleave) {
  CTestTree tree;
  CScanLog log;
  ASSERT_TRUE(log.Open(tree.Root16(), UTC_START));
  // Both texts have the same length, so every line takes 20 + 3000 + 2 = 3022 bytes and the file
  // can be cut at fixed steps.
  String16 strA(3000, u'a');
  String16 strB(3000, u'b');
  auto writer = [&](const String16& str) {
    for (int i = 0; i < 200; ++i) log.WriteLine(str.c_str(), LOCAL_DETECTION);
  };
  std::thread t1(writer, strA);
  std::thread t2(writer, strB);
  t1.join();
  t2.join();
  log.Close();
  std::string all = ReadAll(tree.Root() / "AntiVirusLog_2017_05_14_00_30_05.txt");
  std::string lineA = "2017_05_14_08_31_00 " + std::string(3000, 'a') + "\r\n";
  std::string lineB = "2017_05_14_08_31_00 " + std::string(3000, 'b') + "\r\n";
  // 200 lines from each thread make 200 * 6044 = 1208800 bytes; a lost or partial line would
  // change the sum.
  ASSERT_EQ(all.size(), 200 * (lineA.size() + lineB.size()));
  for (size_t i = 0; i < all.size(); i += lineA.size()) {
    std::string line = all.substr(i, lineA.size());
    // Either thread may come next; only a line mixed from both fails.
    EXPECT_TRUE(line == lineA || line == lineB) << "line at " << i;
  }
}

}  // namespace
