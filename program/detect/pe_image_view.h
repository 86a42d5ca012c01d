// The file image under test. Each check owns its own record, so checks on
// different threads never share one; the pointers are valid only while the
// file's view is mapped.
#pragma once

#include <cstdint>

// Larger files are not examined (and never mapped).
constexpr uint32_t DETECT_MAX_FILE_SIZE = 4000000;

struct PeImageView {
  const uint8_t* pBase = nullptr;           // the view of the whole file, DOS header first
  uint32_t cbFile = 0;                      // file size, at most DETECT_MAX_FILE_SIZE
  const uint8_t* pNtHeaders = nullptr;      // PE signature, file header, optional header
  uint32_t nSections = 0;                   // NumberOfSections, zero-extended
  const uint8_t* pFirstSection = nullptr;   // first 40-byte section header
};
