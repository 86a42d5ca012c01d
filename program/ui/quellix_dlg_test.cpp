// The real main dialog, run on its own thread as the program runs it, and
// driven from the test's thread the way a user and the shell reach it:
// button clicks as WM_COMMAND, files as a real HDROP, the list's check boxes
// through the list view's messages. Everything is read back from the
// controls. Needs a display (Xvfb) and a Chinese locale (code page 936) for
// the log's bytes.
#include <gtest/gtest.h>

#include "platform/win32_api.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program/scan/scan_state.h"
#include "program/ui/dialog_run.h"
#include "program/ui/quellix_dlg.h"

namespace {

namespace fs = std::filesystem;
using dialog_run::Clock;
using dialog_run::PathsOf;
using dialog_run::Row;
using dialog_run::StartsWith;
using dialog_run::WaitFor;
using dialog_run::WindowText;

const std::wstring U3000 = L"\u3000";
const std::wstring START = U3000 + L"开" + U3000 + L"始" + U3000;
const std::wstring STOP = U3000 + L"停" + U3000 + L"止" + U3000;
const std::wstring PAUSE = U3000 + L"暂" + U3000 + L"停" + U3000;
const std::wstring CONTINUE = U3000 + L"继" + U3000 + L"续" + U3000;
const std::wstring PROMPT = L"请 单 击 \u201C开 始\u201D 启 动 扫 描";

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The trees the dialog scans, under the temporary folder.
struct Trees {
  fs::path root;
  fs::path small;  // four worm images among clean files
  fs::path big;    // thousands of files, every hundredth a worm image
  fs::path victims;  // a copy of the small tree for the removal test
  std::set<std::wstring> smallWorms;
};

Trees* g_pTrees = nullptr;

class TreesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Written by the test script (tests/ui/make_tree.py) before the run:
    // file creation is far quicker outside Wine.
    static Trees trees;
    const char* pszTrees = getenv("TV_UI_TREES");
    ASSERT_NE(pszTrees, nullptr) << "the test script names the trees' folder";
    trees.root = fs::path(pszTrees);
    trees.small = trees.root / "small";
    trees.big = trees.root / "big";
    trees.victims = trees.root / "victims";
    for (const char* pszName : {"a_worm.exe", "b_worm.dll", "sub\\c_worm.exe", "sub\\deep\\d_worm.scr"}) {
      trees.smallWorms.insert((trees.small / pszName).wstring());
    }
    ASSERT_TRUE(fs::exists(trees.big)) << trees.big;
    g_pTrees = &trees;
  }
};

// The dialog on its own thread (dialog_run.h), with the checks the tests
// make of it.
class DialogRun : public dialog_run::DialogRun {
 public:
  // A click on an enabled button, handled when this returns.
  void Click(int nId) const { ASSERT_TRUE(dialog_run::DialogRun::Click(nId)) << "button " << nId << " is disabled"; }

  // Everything the dialog shows, for comparing before and after.
  std::wstring Snapshot() const {
    std::wstring str;
    for (int nId : {IDC_BTN_START, IDC_BTN_PAUSE, IDC_STATIC_STATUS, IDC_STATIC_COUNTERS, IDC_STATIC_ITEM,
                    IDC_EDIT_PATH}) {
      str += Text(nId) + L"|" + (Enabled(nId) ? L"1" : L"0") + L"\n";
    }
    for (const Row& row : Rows()) str += row.strName + L"|" + row.strPath + L"\n";
    return str;
  }

  void ExpectIdle(const std::wstring& strStatus) const {
    EXPECT_EQ(Text(IDC_BTN_START), START);
    EXPECT_FALSE(Enabled(IDC_BTN_PAUSE));
    EXPECT_EQ(Text(IDC_BTN_PAUSE), PAUSE);
    EXPECT_EQ(Text(IDC_STATIC_STATUS), strStatus);
  }
  void ExpectRunning() const {
    EXPECT_EQ(Text(IDC_BTN_START), STOP);
    EXPECT_TRUE(Enabled(IDC_BTN_PAUSE));
    EXPECT_EQ(Text(IDC_BTN_PAUSE), PAUSE);
    EXPECT_EQ(Text(IDC_STATIC_STATUS), L"扫描中..");
  }
  void ExpectPaused() const {
    EXPECT_EQ(Text(IDC_BTN_START), STOP);
    EXPECT_TRUE(Enabled(IDC_BTN_PAUSE));
    EXPECT_EQ(Text(IDC_BTN_PAUSE), CONTINUE);
    EXPECT_EQ(Text(IDC_STATIC_STATUS), L"暂停...");
  }
  // The walk has reached the tree (the sweep comes first).
  bool WalkIsIn(const fs::path& tree) const { return StartsWith(Text(IDC_STATIC_ITEM), tree.wstring() + L"\\"); }
};

// "扫描N个文件.发现V个病毒.删除D个病毒" as its three numbers.
bool ParseCounters(const std::wstring& str, int& nFiles, int& nViruses, int& nDeleted) {
  std::wsmatch m;
  if (!std::regex_match(str, m, std::wregex(L"扫描(\\d+)个文件\\.发现(\\d+)个病毒\\.删除(\\d+)个病毒"))) return false;
  nFiles = std::stoi(m[1].str());
  nViruses = std::stoi(m[2].str());
  nDeleted = std::stoi(m[3].str());
  return true;
}

// Runs a drop scan of a copy of the small tree to its end and closes the
// summary.
void ScanSmallTree(DialogRun& dlg, const fs::path& tree) {
  dlg.Drop({tree});
  std::wstring strSummary = dlg.TakeSummary();
  ASSERT_TRUE(std::regex_match(strSummary, std::wregex(L"完成！共扫描文件\\d+个，发现病毒4个。"))) << strSummary.size();
  ASSERT_EQ(dlg.Rows().size(), 4u);
}

TEST(Dialog, StartsIdleWithPromptCountersAndDriveList) {
  DialogRun dlg;
  ASSERT_NE(dlg.Dlg(), nullptr);
  dlg.ExpectIdle(PROMPT);
  EXPECT_EQ(dlg.Text(IDC_STATIC_COUNTERS), L"扫描0个文件.发现0个病毒.删除0个病毒");
  EXPECT_EQ(dlg.Text(IDC_STATIC_ITEM), L"");
  EXPECT_EQ(dlg.Text(IDC_BTN_SELECTALL), U3000 + L"全" + U3000 + L"选" + U3000);
  EXPECT_EQ(dlg.Text(IDC_BTN_DELETE), L" 删 除 病 毒" + U3000);
  EXPECT_EQ(dlg.Text(IDC_BTN_BROWSE), L"浏览");

  // Ready drives of the test prefix, as the test script set them up.
  const char* pszDrives = getenv("TV_UI_EXPECT_DRIVES");
  ASSERT_NE(pszDrives, nullptr) << "the test script names the prefix's drives";
  std::wstring strDrives;
  for (const char* p = pszDrives; *p; ++p) strDrives += std::wstring{static_cast<wchar_t>(*p)} + L":\\";
  EXPECT_EQ(dlg.Text(IDC_EDIT_PATH), strDrives);

  HWND hList = dlg.Item(IDC_LIST_RESULT);
  EXPECT_EQ(::SendMessageW(hList, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), 0x25);
  HWND hHeader = reinterpret_cast<HWND>(::SendMessageW(hList, LVM_GETHEADER, 0, 0));
  ASSERT_EQ(::SendMessageW(hHeader, HDM_GETITEMCOUNT, 0, 0), 3);
  const std::wstring headers[3] = {
      U3000 + L" 文" + U3000 + L"件" + U3000 + L"名" + U3000, U3000 + L"病毒名称" + U3000,
      U3000 + U3000 + U3000 + U3000 + U3000 + L"文" + U3000 + U3000 + U3000 + U3000 + U3000 + L"件" + U3000 + U3000 +
          U3000 + U3000 + U3000 + L"路" + U3000 + U3000 + U3000 + U3000 + U3000 + L"径"};
  const int widths[3] = {110, 130, 455};
  const int formats[3] = {LVCFMT_LEFT, LVCFMT_CENTER, LVCFMT_LEFT};
  for (int i = 0; i < 3; ++i) {
    wchar_t sz[128] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.pszText = sz;
    column.cchTextMax = 128;
    ::SendMessageW(hList, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    EXPECT_EQ(std::wstring(sz), headers[i]) << "column " << i;
    EXPECT_EQ(column.cx, widths[i]) << "column " << i;
    EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, formats[i]) << "column " << i;
  }
  LONG_PTR nStyle = ::GetWindowLongPtrW(dlg.Dlg(), GWL_STYLE);
  EXPECT_EQ(nStyle & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
  EXPECT_NE(nStyle & WS_MINIMIZEBOX, 0);
  EXPECT_NE(::GetWindowLongPtrW(dlg.Dlg(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
}

TEST(Dialog, DropOnIdleScansTheLastItemAndResetsEveryItemsAttributes) {
  DialogRun dlg;
  std::wstring strPathBox = dlg.Text(IDC_EDIT_PATH);
  fs::path readOnly = g_pTrees->root / "dropped_readonly.txt";
  WriteBytes(readOnly, std::vector<uint8_t>(10, 'r'));
  ::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(::GetFileAttributesW(readOnly.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);

  dlg.Drop({readOnly, g_pTrees->small});
  EXPECT_EQ(::GetFileAttributesW(readOnly.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  std::wstring strSummary = dlg.TakeSummary();

  dlg.ExpectIdle(L"扫描完成");
  int nFiles = 0, nViruses = 0, nDeleted = 0;
  ASSERT_TRUE(ParseCounters(dlg.Text(IDC_STATIC_COUNTERS), nFiles, nViruses, nDeleted));
  EXPECT_EQ(nViruses, 4);
  EXPECT_EQ(nDeleted, 0);
  EXPECT_GE(nFiles, 10);  // the tree's ten files, and the processes the sweep examined
  EXPECT_EQ(strSummary, L"完成！共扫描文件" + std::to_wstring(nFiles) + L"个，发现病毒4个。");
  EXPECT_EQ(dlg.Text(IDC_EDIT_PATH), strPathBox);  // a drop leaves the path box alone

  std::vector<Row> rows = dlg.Rows();
  EXPECT_EQ(PathsOf(rows), g_pTrees->smallWorms);
  for (const Row& row : rows) {
    EXPECT_EQ(row.strVirus, L"Trojan.Morvex.Gen");
    EXPECT_EQ(row.strName, fs::path(row.strPath).filename().wstring());
    EXPECT_EQ(row.nCheck, 1u);
  }
}

TEST(Dialog, SelectAllChecksThenClearsEveryRow) {
  DialogRun dlg;
  dlg.Click(IDC_BTN_SELECTALL);  // empty list: nothing happens
  EXPECT_TRUE(dlg.Rows().empty());
  ScanSmallTree(dlg, g_pTrees->small);
  dlg.SetCheck(2, true);
  dlg.Click(IDC_BTN_SELECTALL);
  for (const Row& row : dlg.Rows()) EXPECT_EQ(row.nCheck, 2u);
  dlg.Click(IDC_BTN_SELECTALL);
  for (const Row& row : dlg.Rows()) EXPECT_EQ(row.nCheck, 1u);
}

TEST(Dialog, DeleteRemovesCheckedFilesAndCountsOnlyWhatWasRemoved) {
  DialogRun dlg;
  ScanSmallTree(dlg, g_pTrees->victims);
  std::vector<Row> rows = dlg.Rows();
  std::wstring strCounters = dlg.Text(IDC_STATIC_COUNTERS);

  dlg.Click(IDC_BTN_DELETE);  // nothing checked: nothing changes
  EXPECT_EQ(dlg.Rows().size(), 4u);
  EXPECT_EQ(dlg.Text(IDC_STATIC_COUNTERS), strCounters);

  // Row 0 is removed; row 1's file is gone already; row 2's file is held
  // open without delete sharing, so its removal fails; row 3 stays unchecked.
  fs::remove(rows[1].strPath);
  HANDLE hHeld = ::CreateFileW(rows[2].strPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
  for (int i = 0; i < 3; ++i) dlg.SetCheck(i, true);
  dlg.Click(IDC_BTN_DELETE);

  std::vector<Row> left = dlg.Rows();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].strPath, rows[2].strPath);
  EXPECT_EQ(left[0].nCheck, 2u);
  EXPECT_EQ(left[1].strPath, rows[3].strPath);
  EXPECT_FALSE(fs::exists(rows[0].strPath));
  EXPECT_TRUE(fs::exists(rows[2].strPath));
  int nFiles = 0, nViruses = 0, nDeleted = 0;
  ASSERT_TRUE(ParseCounters(dlg.Text(IDC_STATIC_COUNTERS), nFiles, nViruses, nDeleted));
  EXPECT_EQ(nDeleted, 1);
  EXPECT_EQ(nViruses, 4);

  ::CloseHandle(hHeld);
  dlg.Click(IDC_BTN_DELETE);  // the held file's row is still checked
  EXPECT_EQ(dlg.Rows().size(), 1u);
  EXPECT_FALSE(fs::exists(rows[2].strPath));
  ASSERT_TRUE(ParseCounters(dlg.Text(IDC_STATIC_COUNTERS), nFiles, nViruses, nDeleted));
  EXPECT_EQ(nDeleted, 2);
}

// The removal lines of the program's logs (its folder holds them), as
// bytes in the ANSI code page.
std::vector<std::string> RemovalLogLines() {
  wchar_t szExe[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, szExe, MAX_PATH);
  char szPrefix[64] = {};
  ::WideCharToMultiByte(CP_ACP, 0, L"删除病毒文件 ", -1, szPrefix, sizeof(szPrefix), nullptr, nullptr);
  std::vector<std::string> lines;
  for (const auto& entry : fs::directory_iterator(fs::path(szExe).parent_path())) {
    if (entry.path().filename().wstring().rfind(L"AntiVirusLog_", 0) != 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string strLine;
    while (std::getline(in, strLine)) {
      size_t n = strLine.find(szPrefix);
      if (n != std::string::npos) lines.push_back(strLine.substr(n + strlen(szPrefix)));
    }
  }
  for (std::string& strLine : lines) {
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
  }
  return lines;
}

// Many rows at once, some of whose files cannot be removed (held open
// without delete sharing) or are gone already: the dialog goes on painting
// and answering while rows go, and afterwards rows, count and log lines
// say exactly what was removed.
TEST(Dialog, RemovingManyRowsAnswersMeanwhileAndCountsOnlyWhatWasRemoved) {
  const int nFiles = 300;
  fs::path folder = g_pTrees->root / "many";
  fs::create_directories(folder);
  for (int i = 0; i < nFiles; ++i) {
    fs::copy_file(g_pTrees->small / "a_worm.exe", folder / ("w" + std::to_string(1000 + i) + ".exe"),
                  fs::copy_options::overwrite_existing);
  }
  DialogRun dlg;
  dlg.Drop({folder});
  dlg.TakeSummary(120000);
  std::vector<Row> rows = dlg.Rows();
  ASSERT_EQ(rows.size(), static_cast<size_t>(nFiles));

  std::set<std::wstring> held, gone, removed;
  std::vector<HANDLE> handles;
  for (int i = 0; i < nFiles; ++i) {
    const std::wstring& strPath = rows[static_cast<size_t>(i)].strPath;
    if (i % 7 == 3) {
      HANDLE h = ::CreateFileW(strPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      handles.push_back(h);
      held.insert(strPath);
    } else if (i % 11 == 5) {
      fs::remove(strPath);
      gone.insert(strPath);
    } else {
      removed.insert(strPath);
    }
  }
  dlg.Click(IDC_BTN_SELECTALL);

  // Posted, as the mouse reaches the dialog; meanwhile the list is asked
  // for its rows, which only a dialog that answers during the removal can
  // tell before it ends.
  auto start = Clock::now();
  dlg.PostClick(IDC_BTN_DELETE);
  std::set<int> seen;
  ASSERT_TRUE(WaitFor([&] {
    int n = dlg.RowCount();
    seen.insert(n);
    return n == static_cast<int>(held.size());
  }, 120000));
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  auto midway = std::count_if(seen.begin(), seen.end(),
                              [&](int n) { return n > static_cast<int>(held.size()) && n < nFiles; });
  printf("removal of %d rows: %lld ms, %d answers while rows went\n", nFiles, static_cast<long long>(ms),
         static_cast<int>(midway));
  // A removal that outlasts a few of its showing intervals (100 ms) must
  // have answered meanwhile; a quicker one has frozen nothing.
  if (ms > 400) {
    EXPECT_GT(midway, 0) << "no answer while rows went";
  }

  std::vector<Row> left = dlg.Rows();
  EXPECT_EQ(PathsOf(left), held);
  for (const Row& row : left) EXPECT_EQ(row.nCheck, 2u);
  for (const std::wstring& strPath : held) EXPECT_TRUE(fs::exists(strPath));
  for (const std::wstring& strPath : removed) EXPECT_FALSE(fs::exists(strPath));
  int nScanned = 0, nViruses = 0, nDeleted = 0;
  ASSERT_TRUE(ParseCounters(dlg.Text(IDC_STATIC_COUNTERS), nScanned, nViruses, nDeleted));
  EXPECT_EQ(nDeleted, static_cast<int>(removed.size()));
  EXPECT_EQ(nViruses, nFiles);

  // The log is shared for writing only while it is open.
  g_scanState.hLog.Close();
  std::string strFolder = folder.string();
  std::vector<std::string> logged;
  for (const std::string& strLine : RemovalLogLines()) {
    if (strLine.rfind(strFolder, 0) == 0) logged.push_back(strLine);
  }
  std::sort(logged.begin(), logged.end());
  std::vector<std::string> expected;
  for (const std::wstring& strPath : removed) expected.push_back(std::string(strPath.begin(), strPath.end()));
  EXPECT_EQ(logged, expected);  // each removed file once, nothing else

  for (HANDLE h : handles) ::CloseHandle(h);
  fs::remove_all(folder);
}

// The names of a folder's entries in the order the system lists them, which
// is the order the walk meets them.
std::vector<std::wstring> ListedOrder(const fs::path& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE hFind = ::FindFirstFileW((folder / "*.*").c_str(), &data);
  if (hFind == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring strName = data.cFileName;
    if (strName != L"." && strName != L"..") names.push_back((folder / strName).wstring());
  } while (::FindNextFileW(hFind, &data));
  ::FindClose(hFind);
  return names;
}

// Whether the screen shows row nRow of the list: inside its first column,
// away from the grid lines, something other than the list's background
// (its check box and name), read back from the window's pixels. A row
// added while the list's painting is held and never shown reads as empty.
bool RowIsShown(HWND hList, int nRow) {
  RECT rect{};
  rect.left = LVIR_BOUNDS;
  if (!::SendMessageW(hList, LVM_GETITEMRECT, nRow, reinterpret_cast<LPARAM>(&rect))) return false;
  int nColumn0 = static_cast<int>(::SendMessageW(hList, LVM_GETCOLUMNWIDTH, 0, 0));
  auto background = static_cast<COLORREF>(::SendMessageW(hList, LVM_GETBKCOLOR, 0, 0));
  HDC hDC = ::GetDC(hList);
  int nInk = 0;
  for (int y = rect.top + 2; y < rect.bottom - 2; ++y) {
    for (int x = rect.left + 2; x < rect.left + nColumn0 - 2; ++x) {
      COLORREF color = ::GetPixel(hDC, x, y);
      if (color != CLR_INVALID && color != background) ++nInk;
    }
  }
  ::ReleaseDC(hList, hDC);
  return nInk > 0;
}

// The rows the list can show at once (from the top), each shown.
bool VisibleRowsAreShown(const DialogRun& dlg) {
  HWND hList = dlg.Item(IDC_LIST_RESULT);
  int nPerPage = static_cast<int>(::SendMessageW(hList, LVM_GETCOUNTPERPAGE, 0, 0));
  int nRows = std::min(dlg.RowCount(), nPerPage);
  for (int i = 0; i < nRows; ++i) {
    if (!RowIsShown(hList, i)) return false;
  }
  return nRows > 0;
}

// Rows arrive with the list's painting held: whatever the scan found is in
// the list in the order it was found, and on the screen when the scan ends,
// when it is stopped, and while it is held paused.
TEST(Dialog, RowsOfAScanAreAllThereInOrderAndShownAtItsEndStopAndPause) {
  fs::path folder = g_pTrees->root / "rows";
  for (int i = 0; i < 40; ++i) {
    fs::path worm = folder / ("w" + std::to_string(100 + i) + ".exe");
    fs::create_directories(folder);
    fs::copy_file(g_pTrees->small / "a_worm.exe", worm, fs::copy_options::overwrite_existing);
  }
  DialogRun dlg;
  dlg.Drop({folder});
  HWND hBox = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (hBox = dlg.SummaryBox()) != nullptr; }));
  EXPECT_TRUE(VisibleRowsAreShown(dlg)) << "at the scan's end";
  std::vector<std::wstring> paths;
  for (const Row& row : dlg.Rows()) paths.push_back(row.strPath);
  EXPECT_EQ(paths, ListedOrder(folder));
  dlg.TakeSummary();

  // Stopped right after a row came: it shows at once.
  dlg.Drop({g_pTrees->big});
  ASSERT_TRUE(WaitFor([&] { return dlg.RowCount() > 0; }));
  dlg.Click(IDC_BTN_START);
  dlg.ExpectIdle(L"扫描停止");
  EXPECT_TRUE(VisibleRowsAreShown(dlg)) << "after a stop";

  // Paused with rows held: they show within the list's pace.
  dlg.Drop({g_pTrees->big});
  ASSERT_TRUE(WaitFor([&] { return dlg.RowCount() > 1; }));
  dlg.Click(IDC_BTN_PAUSE);
  EXPECT_TRUE(WaitFor([&] { return VisibleRowsAreShown(dlg); }, 2000)) << "while paused";
  dlg.Click(IDC_BTN_START);
  fs::remove_all(folder);
}

TEST(Dialog, StartThenImmediateStopShowsTheFiguresReachedAndNothingMoreArrives) {
  DialogRun dlg;
  dlg.Drop({g_pTrees->big});  // idle: the drop starts the scan
  dlg.ExpectRunning();
  dlg.Click(IDC_BTN_START);
  dlg.ExpectIdle(L"扫描停止");
  int nFiles = 0, nViruses = 0, nDeleted = 0;
  ASSERT_TRUE(ParseCounters(dlg.Text(IDC_STATIC_COUNTERS), nFiles, nViruses, nDeleted));
  std::wstring strBefore = dlg.Snapshot();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(dlg.Snapshot(), strBefore);
  EXPECT_EQ(dlg.SummaryBox(), nullptr);
  // The busy lines answer their text at once and hand it to the window's
  // own store (what another process reads without a message) at their pace.
  for (int nId : {IDC_STATIC_COUNTERS, IDC_STATIC_ITEM}) {
    wchar_t szStored[1400] = {};
    ::InternalGetWindowText(dlg.Item(nId), szStored, 1400);
    EXPECT_EQ(std::wstring(szStored), dlg.Text(nId)) << nId;
  }

  // The dropped tree was not walked to its end, so the next start walks it.
  dlg.Click(IDC_BTN_START);
  dlg.ExpectRunning();
  EXPECT_TRUE(WaitFor([&] { return dlg.WalkIsIn(g_pTrees->big); }));
  dlg.Click(IDC_BTN_START);
  dlg.ExpectIdle(L"扫描停止");
}

TEST(Dialog, PauseHoldsContinueGoesOnStopEndsUnpaused) {
  DialogRun dlg;
  dlg.Drop({g_pTrees->big});
  ASSERT_TRUE(WaitFor([&] { return dlg.WalkIsIn(g_pTrees->big); }));
  dlg.Click(IDC_BTN_PAUSE);
  dlg.ExpectPaused();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the thread reaches its boundary
  std::wstring strHeld = dlg.Snapshot();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(dlg.Snapshot(), strHeld);

  dlg.Click(IDC_BTN_PAUSE);
  dlg.ExpectRunning();
  std::wstring strCounters = dlg.Text(IDC_STATIC_COUNTERS);
  EXPECT_TRUE(WaitFor([&] { return dlg.Text(IDC_STATIC_COUNTERS) != strCounters; }));

  dlg.Click(IDC_BTN_PAUSE);
  dlg.ExpectPaused();
  dlg.Click(IDC_BTN_START);
  dlg.ExpectIdle(L"扫描停止");

  dlg.Click(IDC_BTN_START);  // a new scan begins unpaused
  dlg.ExpectRunning();
  EXPECT_TRUE(WaitFor([&] { return dlg.WalkIsIn(g_pTrees->big); }));
  strCounters = dlg.Text(IDC_STATIC_COUNTERS);
  EXPECT_TRUE(WaitFor([&] { return dlg.Text(IDC_STATIC_COUNTERS) != strCounters; }));
  dlg.Click(IDC_BTN_START);
  dlg.ExpectIdle(L"扫描停止");
}

TEST(Dialog, DropDuringScanStopsItAndTheNextStartScansTheDrop) {
  DialogRun dlg;
  dlg.Drop({g_pTrees->big});
  ASSERT_TRUE(WaitFor([&] { return dlg.WalkIsIn(g_pTrees->big); }));
  dlg.Drop({g_pTrees->small});
  dlg.ExpectIdle(L"扫描停止");
  std::wstring strStopped = dlg.Snapshot();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(dlg.Snapshot(), strStopped);

  dlg.Click(IDC_BTN_START);
  std::wstring strSummary = dlg.TakeSummary();
  EXPECT_TRUE(std::regex_match(strSummary, std::wregex(L"完成！共扫描文件\\d+个，发现病毒4个。")));
  // Only the small tree's rows: nothing of the stopped scan of the big one.
  EXPECT_EQ(PathsOf(dlg.Rows()), g_pTrees->smallWorms);
}

TEST(Dialog, StopRightAfterStartLeavesNoTraceInTheNextScan) {
  DialogRun dlg;
  // Scans of the big tree stopped at once, each followed at once by the
  // next: whatever an old thread was still finishing must not show.
  for (int i = 0; i < 5; ++i) {
    dlg.Drop({g_pTrees->big});
    dlg.Click(IDC_BTN_START);
    dlg.ExpectIdle(L"扫描停止");
  }
  dlg.Drop({g_pTrees->small});  // idle: starts at once
  std::wstring strSummary = dlg.TakeSummary();
  EXPECT_TRUE(std::regex_match(strSummary, std::wregex(L"完成！共扫描文件\\d+个，发现病毒4个。")));
  EXPECT_EQ(PathsOf(dlg.Rows()), g_pTrees->smallWorms);
}

TEST(Dialog, ClosingDuringAScanEndsTheDialogPromptly) {
  // The close box stops the scan before the dialog ends; Escape ends the
  // dialog at once, and the dialog object stops the scan as it goes, while
  // the scan thread may be waiting for a call the ended dialog never runs.
  struct Case {
    const char* pszName;
    bool bPaused;
    UINT nMessage;
    WPARAM wParam;
  };
  for (const Case& c : {Case{"running, close box", false, WM_CLOSE, 0}, Case{"paused, close box", true, WM_CLOSE, 0},
                        Case{"running, Escape", false, WM_COMMAND, IDCANCEL}}) {
    SCOPED_TRACE(c.pszName);
    DialogRun dlg;
    dlg.Drop({g_pTrees->big});
    ASSERT_TRUE(WaitFor([&] { return dlg.WalkIsIn(g_pTrees->big); }));
    if (c.bPaused) dlg.Click(IDC_BTN_PAUSE);
    auto start = Clock::now();
    // Posted, as the close box and the key reach the dialog's thread.
    ::PostMessageW(dlg.Dlg(), c.nMessage, c.wParam, 0);
    ASSERT_TRUE(WaitFor([&] { return dlg.Gone(); }, 5000));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    printf("%s: dialog gone in %lld ms\n", c.pszName, static_cast<long long>(ms));
    EXPECT_LT(ms, 1000);  // the stop waits at most 100 ms; the rest is the window's teardown
  }
}

TEST(Dialog, CancelledBrowseLeavesWhatWaitsToBeScanned) {
  DialogRun dlg;
  dlg.Drop({g_pTrees->big});
  ASSERT_TRUE(WaitFor([&] { return dlg.WalkIsIn(g_pTrees->big); }));
  dlg.Drop({g_pTrees->small});  // stops; the small tree waits for the next start
  std::wstring strPathBox = dlg.Text(IDC_EDIT_PATH);

  ::PostMessageW(dlg.Dlg(), WM_COMMAND, MAKEWPARAM(IDC_BTN_BROWSE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(dlg.Item(IDC_BTN_BROWSE)));
  HWND hBrowse = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (hBrowse = dlg.FindOwnWindow(dlg.Dlg(), L"")) != nullptr; }));
  ::PostMessageW(hBrowse, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hBrowse); }));
  EXPECT_EQ(dlg.Text(IDC_EDIT_PATH), strPathBox);

  dlg.Click(IDC_BTN_START);
  std::wstring strSummary = dlg.TakeSummary();
  EXPECT_TRUE(std::regex_match(strSummary, std::wregex(L"完成！共扫描文件\\d+个，发现病毒4个。")));
  EXPECT_EQ(PathsOf(dlg.Rows()), g_pTrees->smallWorms);
}

TEST(Dialog, BrowsedFolderShowsWithTrailingBackslashAndIsScannedOnce) {
  // The folder dialog opens on the desktop folder; a worm image there shows
  // that the browsed folder is what the next start walks.
  wchar_t szDesktop[MAX_PATH] = {};
  ASSERT_EQ(::SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, szDesktop), S_OK);
  fs::path worm = fs::path(szDesktop) / "e_worm.exe";
  fs::copy_file(g_pTrees->small / "a_worm.exe", worm, fs::copy_options::overwrite_existing);

  DialogRun dlg;
  ::PostMessageW(dlg.Dlg(), WM_COMMAND, MAKEWPARAM(IDC_BTN_BROWSE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(dlg.Item(IDC_BTN_BROWSE)));
  HWND hBrowse = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (hBrowse = dlg.FindOwnWindow(dlg.Dlg(), L"")) != nullptr; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the folder tree fills in
  ::PostMessageW(hBrowse, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hBrowse); }));
  std::wstring strFolder = std::wstring(szDesktop) + L"\\";
  EXPECT_EQ(dlg.Text(IDC_EDIT_PATH), strFolder);

  dlg.Click(IDC_BTN_START);
  std::wstring strSummary = dlg.TakeSummary();
  EXPECT_TRUE(std::regex_match(strSummary, std::wregex(L"完成！共扫描文件\\d+个，发现病毒1个。")));
  EXPECT_EQ(PathsOf(dlg.Rows()), std::set<std::wstring>{worm.wstring()});
  // The browsed folder has been walked; the next start covers the computer.
  dlg.Click(IDC_BTN_START);
  EXPECT_TRUE(WaitFor([&] { return StartsWith(dlg.Text(IDC_STATIC_ITEM), L"C:\\"); }));
  dlg.Click(IDC_BTN_START);
  EXPECT_EQ(dlg.Text(IDC_EDIT_PATH), strFolder);
  fs::remove(worm);
}

}  // namespace

int main(int argc, char** argv) {
  dialog_run::InitDialogControls();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new TreesEnvironment);
  return RUN_ALL_TESTS();
}
