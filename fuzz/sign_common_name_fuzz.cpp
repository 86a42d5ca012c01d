// Any subject text: ExtractCommonName stays inside the text and the output.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sign/verify/common_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pb, size_t cb) {
  if (cb < 1) return 0;
  uint32_t cchOut = pb[0] % 24;  // small capacities reach the length limit
  std::vector<Char16> text((cb - 1) / 2 + 1, 0);
  std::memcpy(text.data(), pb + 1, (cb - 1) / 2 * 2);
  std::vector<Char16> out(cchOut + 1, 0);
  ExtractCommonName(text.data(), out.data(), cchOut);
  return 0;
}
