/*
 * Drives SweepProcesses with a fake process source and a fake image check, so a run ends no real
 * process and waits no real time. The fixture puts five entries at the head of the snapshot, each
 * sweep test appends its own after them, and Sweep runs one session and hands back the calls the
 * host recorded. Those calls, the source's events, the shared ScanState and the log file are what
 * the tests compare.
 */
#include "program/scan/process_sweep.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <map>
#include <set>

#include "platform/ansi_text.h"
#include "program/scan/recording_host.h"
#include "program/scan/scan_session.h"
#include "program/scan/scan_test_tree.h"

namespace {

// Processes as the fake system has them; which images are the worm is the
// fake detector's answer by path.
class FakeProcesses : public ProcessSource {
 public:
  BOOL bPrivilege = TRUE;
  bool bSnapshot = true;
  std::vector<uint32_t> ids;
  std::map<uint32_t, String16> images;  // missing: cannot be opened
  std::set<uint32_t> unkillable;
  std::vector<std::string> events;      // kills and waits, in order

  BOOL EnableDebugPrivilege() override { return bPrivilege; }
  // The ids are handed over even when the answer is false, so a sweep that ignored the answer
  // would show up by examining them.
  bool TakeSnapshot(std::vector<uint32_t>& out) override {
    out = ids;
    return bSnapshot;
  }
  bool ReadImagePath(uint32_t id, String16& strPath) override {
    auto it = images.find(id);
    if (it == images.end()) return false;
    strPath = it->second;
    return true;
  }
  BOOL KillProcess(uint32_t id) override {
    // Recorded before the outcome is decided, so an attempt that fails still shows among the
    // events.
    events.push_back("kill " + std::to_string(id));
    return unkillable.count(id) ? FALSE : TRUE;
  }
  void Sleep(uint32_t ms) override { events.push_back("sleep " + std::to_string(ms)); }
};

// The fake detector: images under C:\worm\ are the worm.
int FakeCheck(const Char16* pszPath) {
  // Matches only at the start of the path, case kept. The sweep takes 1 alone as a detection, so
  // -1 passes as not the worm.
  return String16(pszPath).rfind(u"C:\\worm\\", 0) == 0 ? 1 : -1;
}

class SweepFixture : public testing::Test {
 protected:
  SweepFixture() : m_host(m_state) {
    // The first five entries are system processes that would be the worm
    // by their path, to show they are never looked at.
    for (uint32_t id = 1; id <= 5; ++id) {
      m_source.ids.push_back(id);
      m_source.images[id] = u"C:\\worm\\early.exe";
    }
  }

  std::vector<std::string> Sweep() {
    CScanSession session(m_state, m_host, m_state.control.BeginScan(), FakeCheck);
    SweepProcesses(session, m_source);
    return m_host.Calls();
  }

  // Must stay declared before m_host, whose constructor takes it: members are built in this order.
  ScanState m_state;
  CRecordingHost m_host;
  FakeProcesses m_source;
};

TEST_F(SweepFixture, EndsListsAndCountsEveryWormProcessFromTheSixthEntryOn) {
  // These take indexes 5 to 10 of the snapshot, so id 10 is the first one examined.
  m_source.ids.insert(m_source.ids.end(), {10, 11, 12, 13, 14, 15});
  m_source.images[10] = u"C:\\worm\\a.exe";
  m_source.images[11] = u"C:\\Windows\\clean.exe";
  m_source.images[12] = u"C:\\worm\\a.exe";
  // 13: cannot be opened, passed over uncounted
  m_source.images[14] = u"C:\\worm\\a.exe";
  m_source.images[15] = u"C:\\worm\\long.name.tool.exe";
  m_source.unkillable = {15};
  m_state.nFilesScanned = 7;  // the sweep adds to what is there

  auto calls = Sweep();
  std::vector<std::string> expected;
  auto examine = [&](const std::string& path, int nScanned, int nFound, const char* pszRow) {
    expected.push_back("item " + path);
    if (pszRow != nullptr) expected.push_back(pszRow);
    expected.push_back("counters 扫描" + std::to_string(nScanned) + "个文件.发现" +
                       std::to_string(nFound) + "个病毒.删除0个病毒");
  };
  examine("C:\\worm\\a.exe", 8, 1, "row a.exe(病毒进程) | C:\\worm\\a.exe");
  examine("C:\\Windows\\clean.exe", 9, 1, nullptr);
  examine("C:\\worm\\a.exe", 10, 2, "row a.exe(病毒进程) | C:\\worm\\a.exe");
  // Id 13 adds no line and no count, so 14 follows 12 directly and the total goes from 10 to 11.
  examine("C:\\worm\\a.exe", 11, 3, "row a.exe(病毒进程) | C:\\worm\\a.exe");
  // A process that could not be ended still counts as found and gets its row.
  examine("C:\\worm\\long.name.tool.exe", 12, 4,
          "row long.name.tool.exe(病毒进程) | C:\\worm\\long.name.tool.exe");
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(m_source.events, (std::vector<std::string>{"kill 10", "sleep 100", "kill 12", "sleep 100",
                                                       "kill 14", "sleep 100", "kill 15", "sleep 100"}));
  EXPECT_EQ(m_state.nVirusFound.load(), 4);
  EXPECT_EQ(m_state.strItemName, u"long.name.tool.exe(病毒进程)");
  EXPECT_EQ(m_state.strItemPath, u"C:\\worm\\long.name.tool.exe");
}

TEST_F(SweepFixture, LogClaimsAnEndedProcessOnlyWhenItWasEnded) {
  CTestTree tree;
  ASSERT_TRUE(m_state.hLog.Open(tree.Root16(), DateTime{2017, 5, 14, 0, 30, 5}));
  m_source.ids.insert(m_source.ids.end(), {20, 21});
  m_source.images[20] = u"C:\\worm\\a.exe";
  m_source.images[21] = u"C:\\worm\\stuck.exe";
  m_source.unkillable = {21};
  // Set after the ASSERT that could leave the test early, so the reset at the end is reached, and
  // before the sweep writes its non-ASCII log text.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  Sweep();
  m_state.hLog.Close();
  std::ifstream in(tree.Root() / "AntiVirusLog_2017_05_14_00_30_05.txt", std::ios::binary);
  std::vector<std::string> lines;
  // A stamp such as 2017_05_14_00_30_05 plus its space is 20 characters; substr throws on a
  // shorter line. getline drops only the line feed, so the expected texts end in a carriage
  // return.
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(20));
  EXPECT_EQ(lines, (std::vector<std::string>{String16ToAnsi(u"结束病毒进程:a.exe\r"),
                                             String16ToAnsi(u"发现病毒文件：C:\\worm\\stuck.exe\r")}));
  std::setlocale(LC_CTYPE, "C");
}

TEST_F(SweepFixture, NothingWithoutPrivilegeOrSnapshot) {
  m_source.ids.push_back(30);
  m_source.images[30] = u"C:\\worm\\a.exe";
  m_source.bPrivilege = FALSE;
  EXPECT_TRUE(Sweep().empty());
  m_source.bPrivilege = TRUE;
  m_source.bSnapshot = false;
  EXPECT_TRUE(Sweep().empty());
  EXPECT_TRUE(m_source.events.empty());
  EXPECT_EQ(m_state.nFilesScanned.load(), 0);
}

TEST(ProcessNames, FileNameAndExtensionOfTheImage) {
  EXPECT_EQ(ImageFileName(u"C:\\dir\\a.exe"), u"a.exe");
  // With no separator in the path, the two characters of the drive prefix are cut instead.
  EXPECT_EQ(ImageFileName(u"C:a.exe"), u"a.exe");
  EXPECT_EQ(ImageFileName(u"\\\\?\\C:\\x\\y.z.exe"), u"y.z.exe");
  EXPECT_EQ(ImageFileName(u"noext"), u"noext");
  EXPECT_EQ(MakeProcessListName(u"C:\\dir\\a.exe"), u"a.exe(病毒进程)");
  String16 strLong(600, u'n');
  EXPECT_EQ(MakeProcessListName(u"C:\\" + strLong + u".exe"), strLong + u".exe(病毒进程)");
}

}  // namespace
