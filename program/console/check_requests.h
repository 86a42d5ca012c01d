// What a check worker (check_worker.h) reads and writes on its pipes.
//
// A request names one file: the path's length in UTF-16 units, 4 bytes
// little-endian, then its units, 2 bytes each, little-endian. An answer is
// one byte, CHECK_ANSWER_WORM or CHECK_ANSWER_CLEAN, and answers come in
// the order of the requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/text16.h"

// Longer than any path a system can open.
constexpr uint32_t CHECK_REQUEST_MAX_UNITS = 32768;
constexpr uint8_t CHECK_ANSWER_CLEAN = 0;
constexpr uint8_t CHECK_ANSWER_WORM = 1;
// TakeCheckRequests: the bytes are not requests.
constexpr size_t CHECK_REQUESTS_MALFORMED = static_cast<size_t>(-1);

void AppendCheckRequest(std::vector<uint8_t>& bytes, const String16& strPath);

// Takes the whole requests at the start of [pb, pb + cb) into paths (added
// at the end) and gives the number of bytes they took; a request cut short
// at the end stays for the next call. CHECK_REQUESTS_MALFORMED when a
// length is above CHECK_REQUEST_MAX_UNITS.
size_t TakeCheckRequests(const uint8_t* pb, size_t cb, std::vector<String16>& paths);
