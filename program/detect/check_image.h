// The worm test on bytes already in memory: the same checks CheckFile runs
// on a file's view.
#pragma once

#include <cstddef>
#include <cstdint>

// 1 when the cb bytes at pBase are the worm, -1 otherwise (null, empty or
// larger than the file limit included).
int CheckImage(const uint8_t* pBase, size_t cb);
