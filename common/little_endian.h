// Little-endian fields of file bytes (PE headers, registry blobs), read two
// ways under two names:
//   Load16 / Load32 / Load64 (p): unchecked; the caller has already made sure
//     the bytes lie inside what it may read.
//   Read16 / Read32 / Read64 (pb, cb, qwOffset, &value): bounded; the field
//     is read only when it lies wholly inside [pb, pb + cb), else false and
//     nothing is written. Offsets are 64-bit and compared against what is
//     left, so no sum of a 32-bit offset and a length can wrap.
#pragma once

#include <cstdint>

inline uint16_t Load16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline uint64_t Load64(const uint8_t* p) {
  return static_cast<uint64_t>(Load32(p)) | static_cast<uint64_t>(Load32(p + 4)) << 32;
}

// True when cbField bytes at qwOffset lie inside cbTotal bytes.
inline bool IsInBounds(uint64_t cbTotal, uint64_t qwOffset, uint64_t cbField) {
  return qwOffset <= cbTotal && cbField <= cbTotal - qwOffset;
}

inline bool Read16(const uint8_t* pb, uint64_t cb, uint64_t qwOffset, uint16_t* pwValue) {
  if (pb == nullptr || !IsInBounds(cb, qwOffset, 2)) return false;
  *pwValue = Load16(pb + qwOffset);
  return true;
}

inline bool Read32(const uint8_t* pb, uint64_t cb, uint64_t qwOffset, uint32_t* pdwValue) {
  if (pb == nullptr || !IsInBounds(cb, qwOffset, 4)) return false;
  *pdwValue = Load32(pb + qwOffset);
  return true;
}

inline bool Read64(const uint8_t* pb, uint64_t cb, uint64_t qwOffset, uint64_t* pqwValue) {
  if (pb == nullptr || !IsInBounds(cb, qwOffset, 8)) return false;
  *pqwValue = Load64(pb + qwOffset);
  return true;
}
