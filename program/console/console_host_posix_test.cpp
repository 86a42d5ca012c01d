// The console's removal waits for its item's end: the lines of the item
// (detection, ended process) come first; and what the console writes is a
// record the report reads back whole. The trash is kept in the test's own
// folder.
#include "program/console/console_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/version.h"
#include "program/record/record_format.h"
#include "program/record/run_record.h"
#include "program/report/fleet_record.h"
#include "program/scan/scan_test_tree.h"

TEST(ConsoleHost, AnEndedProcessFollowsItsDetectionAndTheRemovalWaitsForTheItemsEnd) {
  CTestTree tree;
  tree.Folder("xdg");
  ::setenv("XDG_DATA_HOME", tree.Utf8("xdg").c_str(), 1);  // the trash stays in the tree
  tree.Worm("image.exe");
  ScanState state;
  CConsoleHost host(state, false, false, true);
  String16 strImage = tree.Path("image.exe");
  testing::internal::CaptureStdout();
  host.NoteProcessEnded(77, strImage);
  host.AddDetectionRow(u"image.exe(病毒进程)", strImage.c_str());
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Trojan.Morvex.Gen: " + U8(strImage) + "\nended process 77: " + U8(strImage) + "\n");
  EXPECT_TRUE(std::filesystem::exists(tree.Root() / "image.exe"));

  testing::internal::CaptureStdout();
  host.UpdateCounters();  // the item's last step
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "removed: " + U8(strImage) + "\n");
  EXPECT_FALSE(std::filesystem::exists(tree.Root() / "image.exe"));
  EXPECT_EQ(host.Removed(), 1);
}

// Writer and reader share the record's names (program/record): every kind
// of line the console writes, read back by torvane-report's reader.
TEST(ConsoleHost, ItsJsonLinesAreARecordTheReportReads) {
  CTestTree tree;
  tree.Folder("xdg");
  ::setenv("XDG_DATA_HOME", tree.Utf8("xdg").c_str(), 1);  // the trash stays in the tree
  tree.Worm("a.exe");
  tree.Worm("b.exe");
  ScanState state;
  state.nFilesScanned = 3;
  CConsoleHost host(state, true, false, true);
  testing::internal::CaptureStdout();
  host.NoteProcessEnded(77, tree.Path("a.exe"));
  host.AddDetectionRow(u"a.exe", tree.Path("a.exe").c_str());
  host.UpdateCounters();
  host.NoteSkippedLink(tree.Path("loop").c_str());
  host.AddDetectionRow(u"b.exe", tree.Path("b.exe").c_str());
  host.UpdateCounters();
  RunRecord run = BeginRunRecord();
  host.WriteSummary(0.5, true, RunRecordFields(run, SCAN_EXIT_FOUND));
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();

  FleetRecord record;
  String16 strWhy;
  ASSERT_EQ(ReadRecord(reinterpret_cast<const uint8_t*>(out.data()), out.size(), &record, &strWhy), RECORD_OK)
      << U8(strWhy) << "\n" << out;
  EXPECT_EQ(record.strHost, run.strHost);
  EXPECT_EQ(record.strStarted, FormatIsoUtc(run.started));
  EXPECT_EQ(record.strVersion, Utf8ToString16(TV_VERSION_STRING));
  EXPECT_EQ(record.nScanned, 3);
  EXPECT_EQ(record.nFound, 2);
  EXPECT_EQ(record.nRemoved, 2);
  EXPECT_EQ(record.nOnDisk, 0);
  EXPECT_EQ(record.nExit, SCAN_EXIT_FOUND);
  EXPECT_TRUE(record.bInterrupted);
}
