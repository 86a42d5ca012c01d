// Arbitrary bytes as a file image: the header checks, the section lookups
// and the signature search must stay inside the bytes given, the whole
// check must agree with its parts, and the check over reads of the file
// must agree with the check over the bytes in memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/positioned_file.h"
#include "program/detect/check_image.h"
#include "program/detect/file_pages.h"
#include "program/detect/mapped_pages.h"
#include "program/detect/match_code_signatures.h"
#include "program/detect/pe_fields.h"
#include "program/detect/pe_image_view.h"
#include "program/detect/section_lookup.h"
#include "program/detect/validate_pe_image.h"

namespace {

// The same bytes as a file, checked by reads.
int CheckByReads(const uint8_t* pData, size_t cb) {
  static int fd = memfd_create("detect_fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0) __builtin_trap();
  if (pwrite(fd, pData, cb, 0) != static_cast<ssize_t>(cb)) __builtin_trap();
  CPositionedFile file;
  if (!file.Open(Utf8ToString16("/proc/self/fd/" + std::to_string(fd)).c_str())) __builtin_trap();
  CFilePages pages(file);
  return CheckImagePages(pages);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cb) {
  if (cb == 0 || cb > DETECT_MAX_FILE_SIZE) return 0;
  CMappedPages pages(pData, cb);
  PeImageView view(pages);
  bool bValid = ValidatePeImage(view);
  // The search runs on any bytes, image or not.
  int nMatch = MatchCodeSignatures(view);

  if (view.dwFirstSection != 0) {
    // The lookups on values the input chooses: its last eight bytes.
    uint32_t dwA = cb >= 4 ? Load32(pData + cb - 4) : 0;
    uint32_t dwB = cb >= 8 ? Load32(pData + cb - 8) : 0;
    uint32_t dwOffset = RvaToFileOffset(view, dwA);
    // With no sections nothing converts.
    if (view.nSections == 0 && dwOffset != 0) __builtin_trap();
    volatile bool bSink = IsRvaInSection(view, dwB);
    bSink = IsFileOffsetInSection(view, dwOffset);
    (void)bSink;
  }
  int nAnswer = CheckImage(pData, cb);
  if (nAnswer != (bValid ? nMatch : -1)) __builtin_trap();
  if (CheckByReads(pData, cb) != nAnswer) __builtin_trap();
  return 0;
}
