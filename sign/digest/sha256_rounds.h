// The two forms of the SHA-256 compression function behind
// Sha256Context::Transform, which picks one per process: the processor's
// SHA instructions (x86 SHA extensions) where it has them, else the
// portable rounds. Both are here so that tests can hold them against each
// other and benchmarks can time each.
#pragma once

#include <cstddef>
#include <cstdint>

// The unrolled rounds in plain C++.
void Sha256TransformPortable(uint32_t dwState[8], const uint8_t* pbBlocks, size_t nBlocks);

// True when this processor runs the SHA, SSSE3 and SSE4.1 instructions that
// Sha256TransformShaInstructions uses; false on every other build.
bool Sha256HasShaInstructions();

// The rounds with the SHA instructions. Call only when
// Sha256HasShaInstructions() is true.
void Sha256TransformShaInstructions(uint32_t dwState[8], const uint8_t* pbBlocks,
                                    size_t nBlocks);
