// A minimal PE image built in memory for tests: DOS header, NT headers at
// L, section table, some body bytes and a certificate table at the end.
#pragma once

#include <cstdint>
#include <vector>

namespace testpe {

inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct Layout {
  bool bPe32Plus = false;
  uint32_t L = 0x80;
  uint16_t nSections = 1;
  uint32_t cbBody = 256;   // bytes after the section table, before the table
  uint32_t cbTable = 16;   // certificate table size; 0 for none
};

inline uint32_t CertDir(const Layout& lay) { return lay.L + (lay.bPe32Plus ? 168 : 152); }

// Bytes are a running pattern so every position is distinct enough for
// digest tests; the fields the locator reads are then set properly.
inline std::vector<uint8_t> Build(const Layout& lay) {
  uint32_t cbHeaders = lay.L + 248 + (lay.bPe32Plus ? 16 : 0) + 40u * lay.nSections;
  uint32_t dwTable = cbHeaders + lay.cbBody;
  std::vector<uint8_t> b(dwTable + lay.cbTable);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, lay.L);
  Put32(b, lay.L, 0x00004550);
  Put16(b, lay.L + 6, lay.nSections);
  Put16(b, lay.L + 24, lay.bPe32Plus ? 0x20B : 0x10B);
  Put32(b, CertDir(lay), lay.cbTable ? dwTable : 0);
  Put32(b, CertDir(lay) + 4, lay.cbTable);
  return b;
}

}  // namespace testpe
