// The fixed set of code signatures that identify the worm.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t CODE_SIGNATURE_SIZE = 64;
constexpr size_t CODE_SIGNATURE_COUNT = 11;

// 64 bytes of the worm's code and the file offset where they are looked for.
struct CodeSignature {
  uint32_t dwOffset;
  uint8_t rgbPattern[CODE_SIGNATURE_SIZE];
};

// In the order they are tried; the order changes only the time taken.
extern const CodeSignature CODE_SIGNATURES[CODE_SIGNATURE_COUNT];
