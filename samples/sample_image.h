// Harmless sample images for the demo folder, the tests and the benchmark:
// minimal, well-formed 32-bit PE executables (one code section whose entry
// point only returns), optionally carrying one of the worm's code
// signatures (CODE_SIGNATURES, the detector's own table) where the detector
// looks for it.
#pragma once

#include <cstdint>
#include <vector>

// The smallest image that holds signature nSignature (-1: none) shifted by
// nShift bytes (0..15) past its offset.
uint32_t SampleImageMinSize(int nSignature, uint32_t nShift = 0);

// An image of at least cbMin bytes (rounded up to the file alignment) with
// signature nSignature (-1: none) at its offset + nShift.
std::vector<uint8_t> BuildSampleImage(int nSignature, uint32_t cbMin = 0, uint32_t nShift = 0);
