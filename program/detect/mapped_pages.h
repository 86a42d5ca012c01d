// The check's bytes from a view of the whole file in memory (the dialog's
// mapped file, or an image a test or fuzzer holds). Each read is a copy
// under the read-fault guard: a file cut short or a failing medium under
// the view gives a failed read instead of a crash.
#pragma once

#include <cstddef>
#include <cstdint>

#include "program/detect/pe_image_view.h"

class CMappedPages : public CImagePages {
 public:
  // cb above DETECT_MAX_FILE_SIZE is not examined: Size() is then 0.
  CMappedPages(const uint8_t* pBase, size_t cb);

  uint32_t Size() const override { return m_cbFile; }
  bool ReadHeaders(uint64_t qwOffset, uint32_t cb, uint8_t* pb) override { return Copy(qwOffset, cb, pb); }
  bool ReadWindow(uint64_t qwOffset, uint32_t cb, uint8_t* pb) override { return Copy(qwOffset, cb, pb); }

 private:
  bool Copy(uint64_t qwOffset, uint32_t cb, uint8_t* pb) const;

  const uint8_t* m_pBase;
  uint32_t m_cbFile;
};
