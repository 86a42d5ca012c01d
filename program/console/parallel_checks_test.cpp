// Checks spread over threads report exactly what the walk reports with one
// check at a time, in the same order, over trees of several shapes, even
// when the checks finish out of order; a stop in the middle reports nothing
// twice and nothing after it.
#include "program/console/parallel_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "platform/dir_listing.h"
#include "program/detect/check_file.h"
#include "program/scan/recording_host.h"
#include "program/scan/scan_test_tree.h"

namespace {

// The real check, after a delay that differs from file to file, so that
// later files often finish first.
int CheckFileOutOfOrder(const Char16* pszPath) {
  size_t nHash = std::hash<String16>()(String16(pszPath));
  std::this_thread::sleep_for(std::chrono::microseconds(nHash % 400));
  return CheckFileByReads(pszPath);
}

// What a walk left behind: the calls that are not progress (rows and
// skipped links), the items in walk order, and the final counters.
struct WalkRecord {
  std::vector<std::string> rows;
  std::vector<std::string> items;
  int nScanned = 0;
  int nFound = 0;

  bool operator==(const WalkRecord& other) const {
    return rows == other.rows && items == other.items && nScanned == other.nScanned && nFound == other.nFound;
  }
};

WalkRecord Walk(const String16& strPath, int nJobs) {
  ScanState state;
  CRecordingHost host(state);
  state.pDlg = &host;
  CScanSession session(state, host, state.control.BeginScan(), CheckFileOutOfOrder);
  if (nJobs == 1) {
    ScanPath(session, strPath);
  } else {
    CParallelChecks checks(CheckFileOutOfOrder, nJobs);
    ScanPath(session, strPath, checks);
    EXPECT_TRUE(checks.Finish(session));
  }
  WalkRecord record;
  for (const std::string& call : host.Calls()) {
    if (call.rfind("row ", 0) == 0 || call.rfind("skipped link ", 0) == 0) record.rows.push_back(call);
    if (call.rfind("item ", 0) == 0) record.items.push_back(call);
  }
  record.nScanned = state.nFilesScanned.load();
  record.nFound = state.nVirusFound.load();
  return record;
}

// The files of one folder in the order the walk meets them.
std::vector<String16> WalkOrder(const String16& strFolder) {
  std::vector<String16> names;
  CDirListing listing;
  if (!listing.Open((strFolder + u"*.*").c_str())) return names;
  while (listing.Next()) {
    if (!listing.IsDirectory()) names.push_back(listing.Name());
  }
  return names;
}

struct TreeRow {
  const char* pszName;
  void (*pfnMake)(CTestTree& tree);
};

const TreeRow TREE_ROWS[] = {
    {"flat",
     [](CTestTree& tree) {
       for (int i = 0; i < 400; ++i) {
         std::string name = "f" + std::to_string(i) + ".exe";
         i % 37 == 5 ? tree.Worm(name, i % 11) : tree.Clean(name);
       }
     }},
    {"deep",
     [](CTestTree& tree) {
       std::string folder;
       for (int d = 0; d < 30; ++d) {
         folder += "d" + std::to_string(d) + "/";
         for (int i = 0; i < 6; ++i) {
           std::string name = folder + "f" + std::to_string(i) + ".exe";
           (d * 6 + i) % 13 == 4 ? tree.Worm(name, d % 11) : tree.Clean(name);
         }
       }
     }},
    {"one_huge_folder",
     [](CTestTree& tree) {
       for (int i = 0; i < 3000; ++i) {
         std::string name = "big/f" + std::to_string(i) + (i % 3 ? ".txt" : ".dll");
         if (i % 251 == 17) {
           tree.Worm(name, i % 11);
         } else if (i % 3) {
           tree.File(name, {'t', 'e', 'x', 't'});
         } else {
           tree.Clean(name);
         }
       }
     }},
    {"detections_first_and_last",
     [](CTestTree& tree) {
       for (int i = 0; i < 300; ++i) tree.Clean("f" + std::to_string(i) + ".exe");
       std::vector<String16> order = WalkOrder(tree.Root16());
       ASSERT_GE(order.size(), 2u);
       tree.Worm(U8(order.front()), 0);  // rewritten in place: the order stays
       tree.Worm(U8(order.back()), 10);
     }},
    {"links_back_into_the_tree",
     [](CTestTree& tree) {
       for (int i = 0; i < 200; ++i) {
         std::string name = (i % 2 ? "a/" : "a/b/") + std::to_string(i) + ".exe";
         i % 23 == 3 ? tree.Worm(name, i % 11) : tree.Clean(name);
       }
       // Under Wine the script tests make the links from the host's side.
       if (!tree.Link("a", "a/b/up")) GTEST_SKIP() << "folder links cannot be made here";
       ASSERT_TRUE(tree.Link("a/b", "a/again"));
     }},
};

class ParallelChecksTest : public testing::TestWithParam<TreeRow> {};

TEST_P(ParallelChecksTest, ReportsWhatOneCheckAtATimeReportsInTheSameOrder) {
  CTestTree tree;
  GetParam().pfnMake(tree);
  if (IsSkipped()) return;
  WalkRecord one = Walk(tree.Root16(), 1);
  ASSERT_GT(one.nFound, 0);
  size_t nRows = static_cast<size_t>(std::count_if(one.rows.begin(), one.rows.end(), [](const std::string& c) {
    return c.rfind("row ", 0) == 0;
  }));
  ASSERT_EQ(static_cast<size_t>(one.nFound), nRows);
  for (int nJobs : {2, 4, 7}) {
    WalkRecord many = Walk(tree.Root16(), nJobs);
    EXPECT_TRUE(many == one) << nJobs << " jobs: " << many.rows.size() << " rows, " << many.nScanned
                             << " scanned, against " << one.rows.size() << " and " << one.nScanned;
  }
}

INSTANTIATE_TEST_SUITE_P(Trees, ParallelChecksTest, testing::ValuesIn(TREE_ROWS),
                         [](const testing::TestParamInfo<TreeRow>& row) { return row.param.pszName; });

// A stop requested from a checking thread after some files.
std::atomic<int> g_nChecksBeforeStop{0};
std::atomic<ScanState*> g_pStopState{nullptr};

int CheckThenStop(const Char16* pszPath) {
  if (g_nChecksBeforeStop.fetch_sub(1) == 1) g_pStopState.load()->control.RequestStop();
  return CheckFileOutOfOrder(pszPath);
}

TEST(ParallelChecks, AStopInTheMiddleReportsNothingTwiceAndNothingAfterIt) {
  CTestTree tree;
  for (int i = 0; i < 600; ++i) {
    std::string name = "f" + std::to_string(i) + ".exe";
    i % 3 == 0 ? tree.Worm(name, i % 11) : tree.Clean(name);
  }
  ScanState state;
  CRecordingHost host(state);
  state.pDlg = &host;
  g_pStopState = &state;
  g_nChecksBeforeStop = 150;
  CScanSession session(state, host, state.control.BeginScan(), CheckThenStop);
  CParallelChecks checks(CheckThenStop, 4);
  ScanPath(session, tree.Root16(), checks);
  EXPECT_FALSE(checks.Finish(session));
  std::vector<std::string> calls = host.Calls();
  int nScanned = state.nFilesScanned.load();

  std::set<std::string> rows;
  for (const std::string& call : calls) {
    if (call.rfind("row ", 0) == 0) {
      EXPECT_TRUE(rows.insert(call).second) << "twice: " << call;
    }
  }
  EXPECT_GT(nScanned, 0);
  EXPECT_LT(nScanned, 600);
  EXPECT_LE(static_cast<int>(rows.size()), nScanned);
  // Finishing again, or a late answer, adds nothing.
  EXPECT_FALSE(checks.Finish(session));
  EXPECT_EQ(host.Calls(), calls);
  EXPECT_EQ(state.nFilesScanned.load(), nScanned);
  g_pStopState = nullptr;
}

}  // namespace
