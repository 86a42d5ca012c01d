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

RecordResult ReadRecordFile(const String16& strPath, FleetRecord* pRecord, String16* pstrWhy) {
  pRecord->strFile = strPath;
  MappedFile file;
  switch (file.Open(strPath.c_str(), MAPSHARE_ALL, RECORD_FILE_MAX)) {
    case MAPPED_OK: break;
    case MAPPED_TOO_LARGE:
      *pstrWhy = u"larger than any record (64 MiB)";
      return RECORD_NOT_A_RECORD;
    case MAPPED_FAILED:
      // Nothing to map: an empty file (a run stopped before its first
      // line, or a file that never held one), a pipe or a device.
      *pstrWhy = u"empty, or not a plain file";
      return RECORD_UNREADABLE;
    case MAPPED_OPEN_FAILED:
    case MAPPED_VIEW_FAILED:
    default:
      *pstrWhy = u"cannot be read";
      return RECORD_UNREADABLE;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
  const uint8_t* pbView = file.Data();
  uint8_t* pbCopy = bytes.data();
  size_t cb = bytes.size();
  if (!GuardedRead(pbView, cb, [pbView, pbCopy, cb] { std::memcpy(pbCopy, pbView, cb); })) {
    *pstrWhy = u"cut short while it was being read";
    return RECORD_UNREADABLE;
  }
  return ReadRecord(bytes.data(), bytes.size(), pRecord, pstrWhy);
}
