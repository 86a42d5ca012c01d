#include "program/scan/dir_walk.h"

#include <utility>

#include "platform/dir_listing.h"
#include "program/scan/scan_session.h"

namespace {

String16 UpperAscii(String16 str) {
  for (Char16& c : str) {
    if (c >= u'a' && c <= u'z') c = static_cast<Char16>(c - u'a' + u'A');
  }
  return str;
}

// The last nTail of the first nHead characters (fewer when the path is
// shorter), in ASCII upper case.
String16 HeadTail(const String16& str, size_t nHead, size_t nTail) {
  String16 strHead = str.substr(0, nHead);
  if (strHead.size() > nTail) strHead.erase(0, strHead.size() - nTail);
  return UpperAscii(strHead);
}

// The path of the folder to list: <path><sep>*.*, or <path>*.* when it ends
// with the separator already.
String16 FolderPattern(const String16& strPath) {
  String16 strPattern = strPath;
  if (strPattern.empty() || strPattern.back() != PATH_SEPARATOR) strPattern += PATH_SEPARATOR;
  strPattern += u"*.*";
  return strPattern;
}

}  // namespace

bool IsSkippedFile(const String16& strFullPath) {
  if (HeadTail(strFullPath, 11, 8) == u"RECYCLER") return true;
  if (HeadTail(strFullPath, 15, 12) == u"$RECYCLE.BIN") return true;
  return strFullPath.find(u"virusbak") != String16::npos;
}

String16 FormatDetectionText(const String16& strPath) {
  return u"发现病毒文件：" + strPath;
}

namespace {

// The walk's own step: each file tested at once.
class CTestAtOnce : public CWalkFileStep {
 public:
  bool TestFile(CScanSession& session, const String16& strName, const String16& strFull) override {
    return TestWalkedFile(session, strName, strFull);
  }
};

}  // namespace

bool CountWalkedFile(CScanSession& session, const String16& strName, const String16& strFull) {
  // Counted before the test, whether or not the file can be opened.
  ScanState& state = session.State();
  return session.Apply([&] {
    state.strItemPath.clear();
    state.strItemName.clear();
    state.nFilesScanned.fetch_add(1);
    state.strItemName = strName;
    state.strItemPath = strFull;
  });
}

bool ReportWalkedFile(CScanSession& session, const String16& strName, const String16& strFull,
                      int nCheckAnswer) {
  if (nCheckAnswer == 1) {
    // Count, log line and row land together or, after a stop, not at all.
    ScanState& state = session.State();
    CScanHost& host = session.Host();
    String16 strText = FormatDetectionText(strFull);
    bool bReported = session.CountDetection([&] {
      state.hLog.WriteLine(strText.c_str());
      host.AddDetectionRow(strName.c_str(), strFull.c_str());
    });
    if (!bReported) return false;
  }
  session.RefreshCounters();  // shown with the next call into the dialog
  return !session.IsStopped();
}

bool TestWalkedFile(CScanSession& session, const String16& strName, const String16& strFull) {
  if (!CountWalkedFile(session, strName, strFull)) return false;
  return ReportWalkedFile(session, strName, strFull, session.CheckFile(strFull.c_str()));
}

bool ReportSkippedLink(CScanSession& session, const String16& strFull) {
  CScanHost& host = session.Host();
  return session.ApplyOnDialog([&] { host.NoteSkippedLink(strFull.c_str()); });
}

bool ReportNotRead(CScanSession& session, const String16& strFull) {
  CScanHost& host = session.Host();
  return session.ApplyOnDialog([&] { host.NoteNotRead(strFull.c_str()); });
}

bool CWalkFileStep::SkipLink(CScanSession& session, const String16& strFull) {
  return ReportSkippedLink(session, strFull);
}

bool CWalkFileStep::NotRead(CScanSession& session, const String16& strFull) {
  return ReportNotRead(session, strFull);
}

namespace {

bool IsFolderPath(const String16& strPath) {
  // A failed attribute read has every bit set, so a missing or empty path
  // is listed as a folder (and an empty one lists the root folder).
  return (GetPathAttributes(strPath.c_str()) & ATTRIBUTE_DIRECTORY) != 0;
}

String16 WalkPattern(const String16& strPath, bool bFolder) { return bFolder ? FolderPattern(strPath) : strPath; }

void WalkPath(CScanSession& session, const String16& strPath, CWalkFileStep& step) {
  bool bFolder = IsFolderPath(strPath);
  String16 strPattern = WalkPattern(strPath, bFolder);
  if (strPattern.size() >= SEARCH_PATTERN_MAX) return;  // also what ends every descent
  // Each folder once per scan: a link back up the tree would otherwise be
  // walked again and again up to the length limit.
  if (bFolder && !session.EnterFolder(strPath)) {
    step.SkipLink(session, strPath);
    return;
  }
  CDirListing listing;
  if (!listing.Open(strPattern.c_str())) return;

  while (listing.Next()) {
    if (!session.AtBoundary()) return;
    String16 strFull = listing.FullPath();
    if (!session.ShowItem(strFull)) return;

    // A link to nothing (a folder link or junction, or any link on POSIX)
    // has nothing to walk or count: it is said, and passed over.
    if (listing.IsDirectory()) {
      if (listing.IsDots()) continue;
      session.RefreshCounters();
      if (listing.LeadsNowhere()) {
        if (!step.NotRead(session, strFull)) return;
      } else {
        WalkPath(session, strFull, step);
      }
      continue;
    }
    if (IsSkippedFile(strFull)) continue;
    if (listing.LeadsNowhere()) {
      if (!step.NotRead(session, strFull)) return;
      continue;
    }
    if (!step.TestFile(session, listing.Name(), strFull)) return;
  }
}

}  // namespace

bool IsWalkablePath(const String16& strPath) {
  return WalkPattern(strPath, IsFolderPath(strPath)).size() < SEARCH_PATTERN_MAX;
}

void ScanPath(CScanSession& session, String16 strPath) {
  CTestAtOnce step;
  ScanPath(session, std::move(strPath), step);
}

void ScanPath(CScanSession& session, String16 strPath, CWalkFileStep& step) {
  WalkPath(session, strPath, step);
  session.ShowOwedCounters();  // the last refresh is not left for a later call
}
