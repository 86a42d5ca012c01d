/*
 * Turns paths into length-prefixed requests and back. The reader stops before an incomplete
 * request, so its caller keeps the bytes after the returned count and adds more to them.
 */
#include "program/console/check_requests.h"

#include "common/little_endian.h"

void AppendCheckRequest(std::vector<uint8_t>& bytes, const String16& strPath) {
  uint32_t nUnits = static_cast<uint32_t>(strPath.size());
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(nUnits >> (8 * i)));
  for (Char16 c : strPath) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
}

size_t TakeCheckRequests(const uint8_t* pb, size_t cb, std::vector<String16>& paths) {
  size_t nTaken = 0;
  uint32_t nUnits = 0;
  while (Read32(pb, cb, nTaken, &nUnits)) {
    // Checked before the string is allocated, so a corrupt length cannot claim gigabytes.
    if (nUnits > CHECK_REQUEST_MAX_UNITS) return CHECK_REQUESTS_MALFORMED;
    size_t cbPath = static_cast<size_t>(nUnits) * 2;
    // Seven bytes with a length of 2 leave 3, fewer than the 4 needed.
    if (cb - nTaken - 4 < cbPath) break;  // the rest comes later
    const uint8_t* p = pb + nTaken + 4;
    String16 strPath(nUnits, u'\0');
    for (uint32_t i = 0; i < nUnits; ++i) strPath[i] = static_cast<Char16>(Load16(p + 2 * i));
    paths.push_back(std::move(strPath));
    nTaken += 4 + cbPath;
  }
  return nTaken;
}
