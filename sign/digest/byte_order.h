// Word loads, stores and rotations shared by the digests. Byte by byte, so
// they hold on any alignment and byte order; compilers turn them into single
// loads with a byte swap.
#pragma once

#include <cstdint>

#include "common/little_endian.h"  // Load32, the little-endian load MD5 uses

inline uint32_t Rotl32(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t Rotr32(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline uint64_t Rotr64(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

inline void StoreLe32(uint8_t* pb, uint32_t dw) {
  pb[0] = uint8_t(dw);
  pb[1] = uint8_t(dw >> 8);
  pb[2] = uint8_t(dw >> 16);
  pb[3] = uint8_t(dw >> 24);
}

inline uint32_t LoadBe32(const uint8_t* pb) {
  return (uint32_t(pb[0]) << 24) | (uint32_t(pb[1]) << 16) | (uint32_t(pb[2]) << 8) |
         uint32_t(pb[3]);
}

inline void StoreBe32(uint8_t* pb, uint32_t dw) {
  pb[0] = uint8_t(dw >> 24);
  pb[1] = uint8_t(dw >> 16);
  pb[2] = uint8_t(dw >> 8);
  pb[3] = uint8_t(dw);
}

inline uint64_t LoadBe64(const uint8_t* pb) {
  return (uint64_t(LoadBe32(pb)) << 32) | LoadBe32(pb + 4);
}

inline void StoreBe64(uint8_t* pb, uint64_t qw) {
  StoreBe32(pb, uint32_t(qw >> 32));
  StoreBe32(pb + 4, uint32_t(qw));
}
