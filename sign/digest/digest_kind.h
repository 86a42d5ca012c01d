// A digest algorithm named by the length of its digest.
#pragma once

#include <cstdint>

enum DigestKind : uint32_t {
  DIGEST_NONE = 0,  // an algorithm this library does not know
  DIGEST_MD5 = 16,
  DIGEST_SHA1 = 20,
};
