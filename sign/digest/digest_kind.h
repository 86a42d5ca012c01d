// A digest algorithm named by the length of its digest.
#pragma once

#include <cstdint>

enum DigestKind : uint32_t {
  DIGEST_NONE = 0,  // an algorithm this library does not know
  DIGEST_MD5 = 16,
  DIGEST_SHA1 = 20,
  DIGEST_SHA256 = 32,
  DIGEST_SHA384 = 48,
  DIGEST_SHA512 = 64,
};

// The longest digest of any kind, for fixed-size buffers.
constexpr uint32_t DIGEST_MAX_SIZE = 64;
