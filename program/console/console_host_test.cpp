// The console's removals: a detection whose file is gone before its turn
// (the same image found by the sweep and the walk) is neither removed nor
// left on disk, and adds no line.
#include "program/console/console_host.h"

#include <gtest/gtest.h>

#include "common/json_text.h"
#include "program/scan/scan_test_tree.h"

TEST(ConsoleHost, AFileGoneBeforeItsRemovalIsNotCounted) {
  CTestTree tree;
  ScanState state;
  CConsoleHost host(state, true, false, true);
  testing::internal::CaptureStdout();
  host.AddDetectionRow(u"gone.exe", tree.Path("gone.exe").c_str());
  host.UpdateCounters();
  host.RemovePending();
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "{\"event\":\"detection\",\"path\":" + JsonString(tree.Path("gone.exe")) +
                     ",\"name\":\"Trojan.Morvex.Gen\"}\n");
  EXPECT_EQ(host.Detections(), 1);
  EXPECT_EQ(host.Removed(), 0);
  EXPECT_EQ(host.NotRemoved(), 0);
}
