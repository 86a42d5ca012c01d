#include "program/detect/check_file.h"

#include "platform/mapped_file.h"
#include "platform/read_guard.h"
#include "program/detect/check_image.h"
#include "program/detect/pe_image_view.h"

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
  const uint8_t* pBase = file.Data();
  size_t cb = static_cast<size_t>(file.Size());
  GuardedRead(pBase, cb, [&] { nAnswer = CheckImage(pBase, cb); });
  return nAnswer;
}
