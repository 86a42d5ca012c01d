// The console's removal waits for its item's end: the lines of the item
// (detection, ended process) come first. The trash is kept in the test's
// own folder.
#include "program/console/console_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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
