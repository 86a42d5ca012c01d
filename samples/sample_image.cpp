/*
 * Sizes a minimal PE32 program so that a chosen code signature fits, has BuildProgramImage make
 * it, then copies the signature in at its file offset.
 */
#include "samples/sample_image.h"

#include <cstring>

#include "program/detect/code_signatures.h"
#include "samples/pe_builder.h"

namespace {

constexpr uint32_t NT_OFFSET = 0x40;

}  // namespace

uint32_t SampleImageMinSize(int nSignature, uint32_t nShift) {
  if (nSignature < 0) return ProgramImageSize(1);
  // The signature's end counted from the start of the file: an end at 0x1040 needs 0xE40 section
  // bytes, which round up to a 0x1200-byte file.
  uint32_t cbNeed = CODE_SIGNATURES[nSignature].dwOffset + nShift + CODE_SIGNATURE_SIZE;
  return ProgramImageSize(cbNeed > PROGRAM_HEADERS_SIZE ? cbNeed - PROGRAM_HEADERS_SIZE : 1);
}

std::vector<uint8_t> BuildSampleImage(int nSignature, uint32_t cbMin, uint32_t nShift) {
  uint32_t cbFile = SampleImageMinSize(nSignature, nShift);
  if (cbMin > cbFile) cbFile = ProgramImageSize(cbMin - PROGRAM_HEADERS_SIZE);
  static const std::vector<uint8_t> code = {0xC3};  // the entry point returns at once
  std::vector<uint8_t> image = BuildProgramImage(false, NT_OFFSET, code, cbFile - PROGRAM_HEADERS_SIZE);
  if (nSignature >= 0) {
    const CodeSignature& signature = CODE_SIGNATURES[nSignature];
    // memcpy checks no bounds; the signature fits because cbFile is never below
    // SampleImageMinSize.
    std::memcpy(&image[signature.dwOffset + nShift], signature.rgbPattern, CODE_SIGNATURE_SIZE);
  }
  return image;
}
