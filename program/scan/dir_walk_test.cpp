#include "program/scan/dir_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/ansi_text.h"
#include "platform/clock.h"
#include "program/detect/check_file.h"
#include "program/scan/recording_host.h"
#include "program/scan/scan_session.h"
#include "program/scan/scan_test_tree.h"

namespace {

// ---- The skip rules, on Windows-style paths -------------------------------

struct SkipRow {
  const char* pszName;
  const char16_t* pszPath;
  bool bSkipped;
};

const SkipRow SKIP_ROWS[] = {
    {"file_in_root_recycler", u"C:\\RECYCLER\\S-1-5\\a.exe", true},
    {"lower_case_recycler", u"c:\\recycler\\a.exe", true},
    {"root_file_named_recycler", u"c:\\recycler.txt", true},
    {"root_file_exactly_recycler", u"C:\\RECYCLER", true},
    {"root_folder_beginning_recycler", u"C:\\RECYCLERX\\a.exe", true},
    {"recycler_one_level_down", u"C:\\a\\RECYCLER\\x", false},
    {"recycle_bin", u"C:\\$Recycle.Bin\\S-1-5-21\\$RABC.exe", true},
    {"recycle_bin_upper", u"D:\\$RECYCLE.BIN\\x", true},
    {"recycle_bin_lower_down", u"C:\\x\\$Recycle.Bin\\x", false},
    {"short_path", u"C:\\a", false},
    {"empty_path", u"", false},
    {"virusbak_folder", u"C:\\data\\virusbak\\a.exe", true},
    {"virusbak_in_name", u"C:\\data\\my_virusbak.exe", true},
    {"VirusBak_folder_is_tested", u"C:\\data\\VirusBak\\a.exe", false},
    {"VIRUSBAK_is_tested", u"C:\\VIRUSBAK.exe", false},
    {"other_files", u"C:\\Windows\\system32\\kernel32.dll", false},
};

class SkipRuleTest : public testing::TestWithParam<SkipRow> {};

TEST_P(SkipRuleTest, MatchesByCharacterPosition) {
  EXPECT_EQ(IsSkippedFile(GetParam().pszPath), GetParam().bSkipped);
}

INSTANTIATE_TEST_SUITE_P(Paths, SkipRuleTest, testing::ValuesIn(SKIP_ROWS),
                         [](const testing::TestParamInfo<SkipRow>& row) { return row.param.pszName; });

// ---- Recorded walks over real trees ---------------------------------------

// The lines of the one log in a folder, without their stamps, as UTF-8.
std::vector<std::string> ReadLogLines(const std::filesystem::path& folder) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string all = ss.str();
    size_t i = 0;
    while (i < all.size()) {
      size_t j = all.find("\r\n", i);
      if (j == std::string::npos) j = all.size();
      std::string line = all.substr(i, j - i);
      // Drop the local time stamp: "YYYY_MM_DD_hh_mm_ss ".
      lines.push_back(line.size() > 20 ? line.substr(20) : line);
      i = j + 2;
    }
  }
  return lines;
}

// The detection line's text as the log holds it (the ANSI code page).
std::string LogText(const std::string& strPathUtf8) {
  return String16ToAnsi(FormatDetectionText(Utf8ToString16(strPathUtf8)));
}

// A scan over one temporary tree, recording the dialog calls and the log.
class WalkFixture : public testing::Test {
 protected:
  WalkFixture() : m_host(m_state) { std::setlocale(LC_CTYPE, "C.UTF-8"); }
  ~WalkFixture() override { std::setlocale(LC_CTYPE, "C"); }

  // Walks strPath with the real detector; the log goes to m_logFolder.
  std::vector<std::string> Walk(const String16& strPath) {
    m_logFolder = m_logTree.Root();
    std::filesystem::create_directories(m_logFolder);
    m_state.hLog.Open(CTestTree::Native16(m_logFolder) + PATH_SEPARATOR, GetUtcDateTime());
    CScanSession session(m_state, m_host, m_state.control.BeginScan(), CheckFile);
    ScanPath(session, strPath);
    m_state.hLog.Close();
    return m_host.Calls();
  }

  CTestTree m_tree;
  CTestTree m_logTree;  // the log lies outside the walked tree
  ScanState m_state;
  CRecordingHost m_host;
  std::filesystem::path m_logFolder;
};

// Checks a recorded walk against what the tree holds, whatever order the
// file system lists siblings in: every entry shown, folders entered depth
// first right after their own line, each tested file followed by exactly
// its row (for the worm) and the refreshed counters, counters always
// showing the running totals.
enum EntryKind { KIND_FOLDER, KIND_DOTS, KIND_CLEAN, KIND_WORM, KIND_SKIPPED };

void CheckWalk(const std::vector<std::string>& calls, const std::map<std::string, EntryKind>& kinds) {
  int nScanned = 0;
  int nFound = 0;
  std::map<std::string, int> seen;
  auto counters = [&] {
    return "counters 扫描" + std::to_string(nScanned) + "个文件.发现" + std::to_string(nFound) +
           "个病毒.删除0个病毒";
  };
  size_t i = 0;
  while (i < calls.size()) {
    ASSERT_EQ(calls[i].rfind("item ", 0), 0u) << "at call " << i << ": " << calls[i];
    std::string path = calls[i].substr(5);
    ++seen[path];
    ++i;
    auto it = kinds.find(path);
    ASSERT_NE(it, kinds.end()) << "unexpected entry " << path;
    switch (it->second) {
      case KIND_FOLDER:
        ASSERT_LT(i, calls.size());
        EXPECT_EQ(calls[i++], counters()) << path;
        // Depth first: every line up to the next entry outside the folder
        // lies inside it.
        while (i < calls.size() && calls[i].rfind("item ", 0) == 0 &&
               calls[i].substr(5).rfind(path, 0) == 0) {
          size_t nStart = i;
          std::string inner = calls[i].substr(5);
          ++seen[inner];
          ++i;
          auto jt = kinds.find(inner);
          ASSERT_NE(jt, kinds.end()) << "unexpected entry " << inner;
          if (jt->second == KIND_CLEAN || jt->second == KIND_WORM) {
            ++nScanned;
            if (jt->second == KIND_WORM) {
              ++nFound;
              std::string name = inner.substr(inner.find_last_of("/\\") + 1);
              ASSERT_LT(i, calls.size());
              EXPECT_EQ(calls[i++], "row " + name + " | " + inner);
            }
            ASSERT_LT(i, calls.size());
            EXPECT_EQ(calls[i++], counters()) << inner;
          } else if (jt->second == KIND_FOLDER) {
            ASSERT_LT(i, calls.size());
            EXPECT_EQ(calls[i++], counters()) << inner;
          }
          ASSERT_GT(i, nStart);
        }
        break;
      case KIND_CLEAN:
      case KIND_WORM:
        ++nScanned;
        if (it->second == KIND_WORM) {
          ++nFound;
          std::string name = path.substr(path.find_last_of("/\\") + 1);
          ASSERT_LT(i, calls.size());
          EXPECT_EQ(calls[i++], "row " + name + " | " + path);
        }
        ASSERT_LT(i, calls.size());
        EXPECT_EQ(calls[i++], counters()) << path;
        break;
      case KIND_DOTS:
      case KIND_SKIPPED:
        break;
    }
  }
  for (const auto& [path, kind] : kinds) EXPECT_EQ(seen[path], 1) << "entry shown once: " << path;
}

TEST_F(WalkFixture, ReportsEveryEntryAndEachDetectionAsLogLineRowCounters) {
  m_tree.Worm("top.exe", 10);
  m_tree.Clean("clean.exe");
  m_tree.File("notes.txt", {'h', 'i'});
  m_tree.Worm("sub/deep/worm.dll", 2);
  m_tree.Worm("sub/virusbak/kept.exe", 2);   // passed over
  m_tree.Worm("sub/x_virusbak.exe", 2);      // passed over
  m_tree.Worm("case/VirusBak/tested.exe", 0); // tested: the rule keeps case
  m_tree.File("sub/empty.bin", {});

  auto calls = Walk(m_tree.Path("sub/.."));  // also: the walk's paths are absolute and folded
  std::string sep = U8(String16(1, PATH_SEPARATOR));
  std::string root = m_tree.Utf8();
  std::map<std::string, EntryKind> kinds = {
      {root + ".", KIND_DOTS},
      {root + "..", KIND_DOTS},
      {root + "top.exe", KIND_WORM},
      {root + "clean.exe", KIND_CLEAN},
      {root + "notes.txt", KIND_CLEAN},
      {root + "sub", KIND_FOLDER},
      {root + "sub" + sep + ".", KIND_DOTS},
      {root + "sub" + sep + "..", KIND_DOTS},
      {root + "sub" + sep + "empty.bin", KIND_CLEAN},
      {root + "sub" + sep + "x_virusbak.exe", KIND_SKIPPED},
      {root + "sub" + sep + "deep", KIND_FOLDER},
      {root + "sub" + sep + "deep" + sep + ".", KIND_DOTS},
      {root + "sub" + sep + "deep" + sep + "..", KIND_DOTS},
      {root + "sub" + sep + "deep" + sep + "worm.dll", KIND_WORM},
      {root + "sub" + sep + "virusbak", KIND_FOLDER},
      {root + "sub" + sep + "virusbak" + sep + ".", KIND_DOTS},
      {root + "sub" + sep + "virusbak" + sep + "..", KIND_DOTS},
      {root + "sub" + sep + "virusbak" + sep + "kept.exe", KIND_SKIPPED},
      {root + "case", KIND_FOLDER},
      {root + "case" + sep + ".", KIND_DOTS},
      {root + "case" + sep + "..", KIND_DOTS},
      {root + "case" + sep + "VirusBak", KIND_FOLDER},
      {root + "case" + sep + "VirusBak" + sep + ".", KIND_DOTS},
      {root + "case" + sep + "VirusBak" + sep + "..", KIND_DOTS},
      {root + "case" + sep + "VirusBak" + sep + "tested.exe", KIND_WORM},
  };
  CheckWalk(calls, kinds);
  EXPECT_EQ(m_state.nFilesScanned.load(), 6);
  EXPECT_EQ(m_state.nVirusFound.load(), 3);

  // One log line per detection, in the order of the rows.
  std::vector<std::string> rows;
  for (const auto& call : calls) {
    if (call.rfind("row ", 0) == 0) rows.push_back(LogText(call.substr(call.find(" | ") + 3)));
  }
  EXPECT_EQ(ReadLogLines(m_logFolder), rows);
  // The walk changes nothing.
  EXPECT_EQ(std::filesystem::file_size(m_tree.Root() / "top.exe"), BuildSampleImage(10).size());
}

// A host that marks where each call into the dialog's thread begins.
class CHandOffHost : public CRecordingHost {
 public:
  using CRecordingHost::CRecordingHost;
  void CallOnDialogThread(void (*pfnWork)(void*), void* pContext) override {
    Record("call");
    pfnWork(pContext);
  }
};

// Each entry costs the scan thread one call into the dialog: its line, with
// the counters refresh the file before it left owed; a detection adds one
// call for its log line and row; the walk's last refresh is paid at its end.
TEST_F(WalkFixture, EachEntryIsOneCallIntoTheDialogWithTheCountersOwed) {
  for (int i = 0; i < 5; ++i) m_tree.Clean("c" + std::to_string(i) + ".exe");
  m_tree.Worm("w.exe");
  m_tree.Clean("sub/s.exe");
  CHandOffHost host(m_state);
  CScanSession session(m_state, host, m_state.control.BeginScan(), CheckFile);
  ScanPath(session, m_tree.Path());
  auto calls = host.Calls();

  // Split into calls; each one as its lines.
  std::vector<std::vector<std::string>> handOffs;
  for (const std::string& call : calls) {
    if (call == "call") {
      handOffs.emplace_back();
    } else {
      ASSERT_FALSE(handOffs.empty()) << call << " outside a call";
      handOffs.back().push_back(call);
    }
  }
  int nItems = 0, nRows = 0, nCounters = 0, nAlone = 0;
  std::string strLastCounters;
  for (size_t i = 0; i < handOffs.size(); ++i) {
    const auto& lines = handOffs[i];
    SCOPED_TRACE("call " + std::to_string(i));
    ASSERT_FALSE(lines.empty());
    bool bLast = i + 1 == handOffs.size();
    const std::string& kind = lines.back();
    if (kind.rfind("item ", 0) == 0) {
      ++nItems;
      ASSERT_LE(lines.size(), 2u);
      if (lines.size() == 2) {
        EXPECT_EQ(lines[0].rfind("counters ", 0), 0u);
      }
    } else if (kind.rfind("row ", 0) == 0) {
      ++nRows;
      EXPECT_EQ(lines.size(), 1u);
    } else {
      ++nAlone;
      EXPECT_TRUE(bLast) << kind;  // only the walk's end pays a refresh alone
      EXPECT_EQ(lines.size(), 1u);
    }
    for (const auto& line : lines) {
      if (line.rfind("counters ", 0) != 0) continue;
      ++nCounters;
      strLastCounters = line;
    }
  }
  // ".", "..", six files and a folder at the top; ".", ".." and one file inside.
  EXPECT_EQ(nItems, 12);
  EXPECT_EQ(nRows, 1);
  EXPECT_EQ(handOffs.size(), static_cast<size_t>(nItems + nRows + nAlone));
  // Every tested file and every folder entered got its refresh, the last
  // one before the walk returned.
  EXPECT_EQ(nCounters, 8);
  EXPECT_EQ(strLastCounters, "counters 扫描7个文件.发现1个病毒.删除0个病毒");
}

TEST_F(WalkFixture, SingleFilePathTestsThatFileOnce) {
  m_tree.Worm("one.exe");
  auto calls = Walk(m_tree.Path("one.exe"));
  std::string path = m_tree.Utf8("one.exe");
  EXPECT_EQ(calls, (std::vector<std::string>{"item " + path, "row one.exe | " + path,
                                             "counters 扫描1个文件.发现1个病毒.删除0个病毒"}));
  EXPECT_EQ(ReadLogLines(m_logFolder), std::vector<std::string>{LogText(path)});
}

TEST_F(WalkFixture, MissingPathYieldsNothing) {
  auto calls = Walk(m_tree.Path("no/such/folder"));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(m_state.nFilesScanned.load(), 0);
}

TEST_F(WalkFixture, TrailingSeparatorGivesTheSameWalk) {
  m_tree.Worm("d/a.exe");
  m_tree.Clean("d/b.exe");
  String16 strPath = m_tree.Path("d");
  auto without = Walk(strPath);
  CRecordingHost again(m_state);
  CScanSession session(m_state, again, m_state.control.BeginScan(), CheckFile);
  ScanPath(session, strPath + PATH_SEPARATOR);
  auto with = again.Calls();
  // The counters go on from the first walk; compare the entries and rows.
  auto strip = [](std::vector<std::string> calls) {
    std::vector<std::string> kept;
    for (auto& call : calls) {
      if (call.rfind("counters", 0) != 0) kept.push_back(call);
    }
    return kept;
  };
  EXPECT_EQ(strip(without), strip(with));
  EXPECT_EQ(strip(without).size(), 5u);  // ".", "..", a.exe, its row, b.exe
}

TEST_F(WalkFixture, FolderWhosePatternReaches260CharactersYieldsNothing) {
  // Nest folders until the pattern of the deepest reaches the limit.
  String16 strBase = m_tree.Path();
  std::string rel;
  while (strBase.size() + rel.size() + 12 < SEARCH_PATTERN_MAX - 4) rel += "dddddddddd/";
  // Pad the last folder so that "<folder>/*.*" is exactly 260 characters.
  size_t nLen = strBase.size() + rel.size();  // rel ends with a separator
  std::string last(SEARCH_PATTERN_MAX - 4 - nLen, 'e');
  std::string deep = rel + last;
  m_tree.Worm(deep + "/inside.exe");
  ASSERT_EQ(m_tree.Path(deep).size() + 4, SEARCH_PATTERN_MAX);
  auto calls = Walk(m_tree.Path(rel.substr(0, rel.size() - 1)));
  bool bShown = false;
  for (const auto& call : calls) {
    EXPECT_EQ(call.find("inside.exe"), std::string::npos);
    if (call == "item " + U8(m_tree.Path(deep))) bShown = true;
  }
  EXPECT_TRUE(bShown);  // the folder itself is still shown
  EXPECT_EQ(m_state.nFilesScanned.load(), 0);
}

// Links back into the tree (as a Windows disk mounted elsewhere shows its
// junctions): a link to its own folder, one to its parent, two links to one
// folder and a link to a file. Each folder is entered once, whichever way
// the walk reaches it first; every later way in is shown, then passed over
// with one note; the file link is a file like any other.
TEST_F(WalkFixture, EachFolderIsEnteredOnceWhateverLinksLeadToIt) {
  m_tree.Clean("a/f.exe");
  m_tree.Clean("a/b/g.exe");
  m_tree.Worm("shared/w.exe");
  // Under Wine the script tests make the links from the host's side.
  if (!m_tree.Link("a", "a/self")) GTEST_SKIP() << "folder links cannot be made here";
  ASSERT_TRUE(m_tree.Link("a", "a/b/up"));
  ASSERT_TRUE(m_tree.Link("shared", "a/twin1"));
  ASSERT_TRUE(m_tree.Link("shared", "a/b/twin2"));
  ASSERT_TRUE(m_tree.Link("a/f.exe", "a/b/file_link.exe", false));

  auto calls = Walk(m_tree.Path());
  std::string sep = U8(String16(1, PATH_SEPARATOR));
  std::string root8 = m_tree.Utf8();
  std::vector<std::string> skipped;
  std::map<std::string, int> shown;
  int nRows = 0;
  for (const auto& call : calls) {
    if (call.rfind("skipped link ", 0) == 0) skipped.push_back(call.substr(13));
    if (call.rfind("item ", 0) == 0) ++shown[call.substr(5)];
    if (call.rfind("row ", 0) == 0) ++nRows;
  }
  // self and up always lead back; of shared, twin1 and twin2 the first met
  // is entered and the other two are not.
  std::vector<std::string> ways = {root8 + "shared", root8 + "a" + sep + "twin1",
                                   root8 + "a" + sep + "b" + sep + "twin2"};
  int nSharedWaysSkipped = 0;
  for (const auto& way : ways) {
    EXPECT_EQ(shown[way], 1) << way;
    nSharedWaysSkipped += static_cast<int>(std::count(skipped.begin(), skipped.end(), way));
  }
  EXPECT_EQ(nSharedWaysSkipped, 2);
  EXPECT_EQ(std::count(skipped.begin(), skipped.end(), root8 + "a" + sep + "self"), 1);
  EXPECT_EQ(std::count(skipped.begin(), skipped.end(), root8 + "a" + sep + "b" + sep + "up"), 1);
  EXPECT_EQ(skipped.size(), 4u);
  // f.exe, g.exe, the file link and w.exe: each once; the worm found once.
  EXPECT_EQ(m_state.nFilesScanned.load(), 4);
  EXPECT_EQ(m_state.nVirusFound.load(), 1);
  EXPECT_EQ(nRows, 1);
  EXPECT_EQ(ReadLogLines(m_logFolder).size(), 1u);
  for (const auto& [path, n] : shown) EXPECT_EQ(n, 1) << "shown once: " << path;
}

// Links whose target is missing, one that led to a folder and one that led
// to a file: nothing to read, so each is shown, said not read, and not
// counted; the files beside them are tested as before.
TEST_F(WalkFixture, ALinkThatLeadsNowhereIsSaidNotReadAndNotCounted) {
  m_tree.Worm("d/w.exe");
  if (!m_tree.Link("gone", "d/to_folder")) GTEST_SKIP() << "folder links cannot be made here";
  ASSERT_TRUE(m_tree.Link("gone.exe", "d/to_file.exe", false));

  auto calls = Walk(m_tree.Path("d"));
  std::vector<std::string> notRead;
  for (const auto& call : calls) {
    if (call.rfind("not read ", 0) == 0) notRead.push_back(call.substr(9));
  }
  std::sort(notRead.begin(), notRead.end());
#ifdef _WIN32
  // There a link to a file is a file, one that cannot be opened: counted.
  std::vector<std::string> expected = {m_tree.Utf8("d/to_folder")};
  int nCounted = 2;
#else
  std::vector<std::string> expected = {m_tree.Utf8("d/to_file.exe"), m_tree.Utf8("d/to_folder")};
  int nCounted = 1;
#endif
  EXPECT_EQ(notRead, expected);
  EXPECT_EQ(m_state.nFilesScanned.load(), nCounted);
  EXPECT_EQ(m_state.nVirusFound.load(), 1);
}

// Folders are told apart by what they are, not by their paths: a second
// walk in the same scan over a folder already walked enters nothing.
TEST_F(WalkFixture, AFolderWalkedBeforeInTheScanIsNotWalkedAgain) {
  m_tree.Worm("d/a.exe");
  CScanSession session(m_state, m_host, m_state.control.BeginScan(), CheckFile);
  ScanPath(session, m_tree.Path("d"));
  ScanPath(session, m_tree.Path("d") + PATH_SEPARATOR);
  EXPECT_EQ(m_state.nFilesScanned.load(), 1);
  EXPECT_EQ(m_host.Calls().back(), "skipped link " + U8(m_tree.Path("d") + PATH_SEPARATOR));
}

}  // namespace
