/*
 * Lists a folder's files and loads single files into memory for the record and host list parsers.
 * Both loaders go through ReadWholeFile, which maps the file and copies the view, so the parsers
 * work on the copy and not on the mapping. Its three outcomes are then turned into each caller's
 * own kind of answer.
 */
#include "program/report/record_files.h"

#include <algorithm>
#include <cstring>

#include "platform/dir_listing.h"
#include "platform/mapped_file.h"
#include "platform/read_guard.h"

bool ListRecordFiles(const String16& strFolder, std::vector<String16>* pFiles) {
  pFiles->clear();
  String16 strPattern = strFolder;
  if (strPattern.empty() || strPattern.back() != PATH_SEPARATOR) strPattern += PATH_SEPARATOR;
  CDirListing listing;
  if (!listing.Open((strPattern + u"*.*").c_str())) return false;
  while (listing.Next()) {
    if (!listing.IsDirectory()) pFiles->push_back(listing.FullPath());
  }
  // The system's order differs from machine to machine.
  std::sort(pFiles->begin(), pFiles->end());
  return true;
}

namespace {

enum FileRead {
  FILE_READ_OK,
  FILE_READ_TOO_LARGE,
  FILE_READ_FAILED,  // *pstrWhy says why
};

// The whole file copied into *pBytes, at most cbMax bytes.
FileRead ReadWholeFile(const String16& strPath, uint64_t cbMax, std::vector<uint8_t>* pBytes, String16* pstrWhy) {
  MappedFile file;
  // The limit goes to Open, so a file that is too large is turned away before any buffer is sized
  // for it.
  switch (file.Open(strPath.c_str(), MAPSHARE_ALL, cbMax)) {
    case MAPPED_OK: break;
    case MAPPED_TOO_LARGE: return FILE_READ_TOO_LARGE;
    case MAPPED_FAILED:
      // Nothing to map: an empty file (a run stopped before its first
      // line, or a file that never held one), a pipe or a device.
      *pstrWhy = u"empty, or not a plain file";
      return FILE_READ_FAILED;
    case MAPPED_OPEN_FAILED:
    case MAPPED_VIEW_FAILED:
    default:
      *pstrWhy = u"cannot be read";
      return FILE_READ_FAILED;
  }
  pBytes->assign(static_cast<size_t>(file.Size()), 0);
  const uint8_t* pbView = file.Data();
  uint8_t* pbCopy = pBytes->data();
  size_t cb = pBytes->size();
  // Touching a mapped page that the file no longer reaches raises a fault, not an error code, so
  // the copy runs under the guard. The buffer is sized beforehand to keep allocation out of the
  // guarded step, which only copies through raw pointers.
  if (!GuardedRead(pbView, cb, [pbView, pbCopy, cb] { std::memcpy(pbCopy, pbView, cb); })) {
    *pstrWhy = u"cut short while it was being read";
    return FILE_READ_FAILED;
  }
  return FILE_READ_OK;
}

}  // namespace

RecordResult ReadRecordFile(const String16& strPath, FleetRecord* pRecord, String16* pstrWhy) {
  // Set first, so that a record whose file cannot be loaded still carries its path.
  pRecord->strFile = strPath;
  std::vector<uint8_t> bytes;
  switch (ReadWholeFile(strPath, RECORD_FILE_MAX, &bytes, pstrWhy)) {
    case FILE_READ_OK: return ReadRecord(bytes.data(), bytes.size(), pRecord, pstrWhy);
    case FILE_READ_TOO_LARGE:
      *pstrWhy = u"larger than any record (64 MiB)";
      return RECORD_NOT_A_RECORD;
    case FILE_READ_FAILED:
    // ReadWholeFile has already filled *pstrWhy here, unlike the too large case, where the caller
    // words the reason.
    default: return RECORD_UNREADABLE;
  }
}

// When the file cannot be loaded, *pHosts is left as it came, so go by the return value and not by
// an empty list.
bool ReadExpectFile(const String16& strPath, std::vector<ExpectedHost>* pHosts, String16* pstrWhy) {
  std::vector<uint8_t> bytes;
  switch (ReadWholeFile(strPath, EXPECT_FILE_MAX, &bytes, pstrWhy)) {
    case FILE_READ_OK: return ReadExpectedHosts(bytes.data(), bytes.size(), pHosts, pstrWhy);
    case FILE_READ_TOO_LARGE:
      *pstrWhy = u"larger than any list of hosts (16 MiB)";
      return false;
    case FILE_READ_FAILED:
    default: return false;
  }
}
