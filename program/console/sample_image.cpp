/*
 * Builds a program image in memory that can carry one code signature, nSignature being an index
 * into CODE_SIGNATURES and a negative value meaning none.
 */
#include "program/console/sample_image.h"

#include <cstring>

#include "program/detect/code_signatures.h"
#include "tests/pe/test_pe_image.h"

namespace {

constexpr uint32_t HEADERS_SIZE = 0x200;  // headers, padded to the file alignment
constexpr uint32_t FILE_ALIGN = 0x200;
constexpr uint32_t NT_OFFSET = 0x40;

uint32_t AlignUp(uint32_t n, uint32_t align) { return (n + align - 1) / align * align; }

}  // namespace

uint32_t SampleImageMinSize(int nSignature, uint32_t nShift) {
  uint32_t cbNeed = HEADERS_SIZE + FILE_ALIGN;
  if (nSignature >= 0) cbNeed = CODE_SIGNATURES[nSignature].dwOffset + nShift + CODE_SIGNATURE_SIZE;
  // Whole blocks follow the headers: for a window ending at 33,429, the 32,917 bytes past the
  // headers round up to 33,280, giving 33,792.
  return HEADERS_SIZE + AlignUp(cbNeed > HEADERS_SIZE ? cbNeed - HEADERS_SIZE : 1, FILE_ALIGN);
}

std::vector<uint8_t> BuildSampleImage(int nSignature, uint32_t cbMin, uint32_t nShift) {
  uint32_t cbFile = SampleImageMinSize(nSignature, nShift);
  // cbFile is at least 0x400, so with a larger cbMin the subtraction cannot wrap below zero.
  if (cbMin > cbFile) cbFile = HEADERS_SIZE + AlignUp(cbMin - HEADERS_SIZE, FILE_ALIGN);
  static const std::vector<uint8_t> code = {0xC3};  // the entry point returns at once
  std::vector<uint8_t> image = BuildProgramImage(false, NT_OFFSET, code, cbFile - HEADERS_SIZE);
  if (nSignature >= 0) {
    const CodeSignature& signature = CODE_SIGNATURES[nSignature];
    std::memcpy(&image[signature.dwOffset + nShift], signature.rgbPattern, CODE_SIGNATURE_SIZE);
  }
  return image;
}
