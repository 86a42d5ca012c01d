#include "program/detect/check_file.h"

#include "platform/mapped_file.h"
#include "program/detect/check_image.h"
#include "program/detect/pe_image_view.h"

int CheckFile(const Char16* pszPath) {
  if (pszPath == nullptr) return -1;
  // The file, its mapping and its view are released on every path when
  // the MappedFile goes.
  MappedFile file;
  if (file.Open(pszPath, MAPSHARE_READ, DETECT_MAX_FILE_SIZE) != MAPPED_OK) return -1;
  return CheckImage(file.Data(), static_cast<size_t>(file.Size()));
}
