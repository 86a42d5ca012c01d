// The file image under test, and where its bytes come from. Each check
// owns its own record and page source, so checks on different threads
// never share one.
#pragma once

#include <cstdint>

// Larger files are not examined (and never mapped or read).
constexpr uint32_t DETECT_MAX_FILE_SIZE = 4000000;

// The bytes of one file as the check's rules ask for them: the headers and
// section table, then the code windows. The dialog's check reads a mapped
// view of the file (mapped_pages.h); the console scanner reads just these
// bytes from the file (file_pages.h). A read that cannot be made whole (it
// does not lie inside Size(), the file faults under the view, the file is
// shorter now, a read error) answers false, and the rule that asked gives
// its negative answer.
class CImagePages {
 public:
  virtual ~CImagePages() = default;
  // The file size the rules are bounded by, at most DETECT_MAX_FILE_SIZE.
  virtual uint32_t Size() const = 0;
  // Header fields and section headers.
  virtual bool ReadHeaders(uint64_t qwOffset, uint32_t cb, uint8_t* pb) = 0;
  // A code window, read from the file as it is now.
  virtual bool ReadWindow(uint64_t qwOffset, uint32_t cb, uint8_t* pb) = 0;
};

// Places are file offsets: a read source has no view to point into.
struct PeImageView {
  CImagePages* pPages = nullptr;  // the file's bytes
  uint32_t cbFile = 0;            // file size, at most DETECT_MAX_FILE_SIZE
  uint32_t dwNtHeaders = 0;       // PE signature, file header, optional header
  uint32_t nSections = 0;         // NumberOfSections, zero-extended
  uint32_t dwFirstSection = 0;    // first 40-byte section header

  PeImageView() = default;
  explicit PeImageView(CImagePages& pages) : pPages(&pages), cbFile(pages.Size()) {}
};
