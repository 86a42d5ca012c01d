// The check's bytes read from the file itself, for a scanner that checks
// many files at once: no mapping, no view to fault, no unmap to make known
// to other threads. The headers come from one block read at their place
// (most images hold headers and section table in the first block); each
// code window is read when the rules ask for it. Reads are bounded by the
// size the file had when opened; a read that comes back short (the file
// shrank) or fails answers false.
#pragma once

#include <cstdint>

#include "platform/positioned_file.h"
#include "program/detect/pe_image_view.h"

class CFilePages : public CImagePages {
 public:
  // file is open; its size must be at most DETECT_MAX_FILE_SIZE.
  explicit CFilePages(CPositionedFile& file);

  uint32_t Size() const override { return m_cbFile; }
  bool ReadHeaders(uint64_t qwOffset, uint32_t cb, uint8_t* pb) override;
  bool ReadWindow(uint64_t qwOffset, uint32_t cb, uint8_t* pb) override;

 private:
  static constexpr uint32_t BLOCK_SIZE = 1024;

  CPositionedFile& m_file;
  uint32_t m_cbFile;
  uint8_t m_rgbBlock[BLOCK_SIZE];
  uint64_t m_qwBlockStart = 0;
  uint32_t m_cbBlock = 0;  // bytes held; 0 before the first header read
};
