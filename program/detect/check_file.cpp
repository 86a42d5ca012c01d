#include "program/detect/check_file.h"

#include "platform/mapped_file.h"
#include "platform/positioned_file.h"
#include "platform/read_guard.h"
#include "program/detect/check_image.h"
#include "program/detect/file_pages.h"
#include "program/detect/mapped_pages.h"

int CheckFile(const Char16* pszPath) {
  if (pszPath == nullptr) return -1;
  // The file, its mapping and its view are released on every path when
  // the MappedFile goes.
  MappedFile file;
  if (file.Open(pszPath, MAPSHARE_READ, DETECT_MAX_FILE_SIZE) != MAPPED_OK) return -1;
  // Every read of the check is guarded on its own; this outer guard only
  // keeps the fault handler in place for the whole check, so it is put in
  // place once per file rather than once per read. A fault the inner
  // guards miss cannot happen, and would still answer -1.
  int nAnswer = -1;
  CMappedPages pages(file.Data(), static_cast<size_t>(file.Size()));
  GuardedRead(file.Data(), static_cast<size_t>(file.Size()), [&] { nAnswer = CheckImagePages(pages); });
  return nAnswer;
}

int CheckFileByReads(const Char16* pszPath) {
  if (pszPath == nullptr) return -1;
  CPositionedFile file;
  if (!file.Open(pszPath)) return -1;
  // Too large a file is turned away before anything is read; an empty one
  // holds nothing to read.
  if (file.Size() == 0 || file.Size() > DETECT_MAX_FILE_SIZE) return -1;
  CFilePages pages(file);
  return CheckImagePages(pages);
}
