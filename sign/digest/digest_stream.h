// One digest of any kind the library knows, chosen at run time and fed in
// pieces: the one way the signature checks compute a digest named by a
// DigestKind. Holds no heap memory, so it may run under a read guard.
#pragma once

#include <cstdint>

#include "sign/digest/digest_kind.h"
#include "sign/digest/md5.h"
#include "sign/digest/sha1.h"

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
};

// The digest of kind nDigest over cb bytes into pbDigest (nDigest bytes);
// false, with nothing written, for a kind this library cannot compute.
bool ComputeDigest(DigestKind nDigest, const uint8_t* pb, uint32_t cb, uint8_t* pbDigest);
