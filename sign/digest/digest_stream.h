// One digest of any kind the library knows, chosen at run time and fed in
// pieces: the one way the signature checks compute a digest named by a
// DigestKind. Holds no heap memory, so it may run under a read guard.
#pragma once

#include <cstdint>

#include "sign/digest/digest_kind.h"
#include "sign/digest/md5.h"
#include "sign/digest/sha1.h"
#include "sign/digest/sha256.h"
#include "sign/digest/sha512.h"

class CDigestStream {
 public:
  // False, and every later call does nothing, for a kind this library
  // cannot compute.
  bool Start(DigestKind nKind);
  // Empty pieces are allowed and change nothing.
  void Update(const uint8_t* pb, uint32_t cb);
  // Writes nKind bytes (the length of the kind's digest).
  void Finish(uint8_t* pbDigest);

 private:
  DigestKind m_nKind = DIGEST_NONE;
  Md5Context m_md5 = {};
  Sha1Context m_sha1 = {};
  Sha256Context m_sha256 = {};
  Sha512Context m_sha512 = {};  // SHA-384 and SHA-512
};

// The lower-case name of a kind ("md5", "sha1", "sha256", "sha384",
// "sha512"), or "unknown".
const char* DigestName(DigestKind nKind);

// The digest of kind nDigest over cb bytes into pbDigest (nDigest bytes);
// false, with nothing written, for a kind this library cannot compute.
bool ComputeDigest(DigestKind nDigest, const uint8_t* pb, uint32_t cb, uint8_t* pbDigest);
