// The check worker's reader of its standard input.
#include <cstddef>
#include <algorithm>
#include <cstdint>

#include "program/console/check_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pb, size_t cb) {
  std::vector<String16> paths;
  size_t nTaken = TakeCheckRequests(pb, cb, paths);
  if (nTaken != CHECK_REQUESTS_MALFORMED && nTaken > cb) __builtin_trap();
  // What was taken reads back the same when written again.
  if (nTaken != CHECK_REQUESTS_MALFORMED) {
    std::vector<uint8_t> again;
    for (const String16& str : paths) AppendCheckRequest(again, str);
    if (again.size() != nTaken || !std::equal(again.begin(), again.end(), pb)) __builtin_trap();
  }
  return 0;
}
