// The hosts a run was to reach, as a list the deployment writes (or an
// administrator): one host a line, optionally followed by a tab or spaces
// and what the deployment said of the host ("unreachable: ...", "failed at
// task ..."). Blank lines and lines beginning with "#" are passed over; a
// UTF-8 byte order mark and CR LF line ends (a list saved on Windows) are
// taken as they come.
//
// Anything else that is no text list is refused with the line it is in,
// not guessed at: a report that took a binary file's bytes for host names
// would call them all not reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/text16.h"

// A longer list is no list of hosts (a line is some tens of bytes).
constexpr uint64_t EXPECT_FILE_MAX = 16ull << 20;

struct ExpectedHost {
  String16 strHost;
  String16 strNote;  // what the deployment said of it; may be empty
};

// The hosts in cb bytes at pb, appended to *pHosts in the list's order;
// false with *pstrWhy ("line 3 holds a control character") and *pHosts as
// it was for bytes that are not such a list.
bool ReadExpectedHosts(const uint8_t* pb, size_t cb, std::vector<ExpectedHost>* pHosts, String16* pstrWhy);
