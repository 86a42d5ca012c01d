/*
 * Routes one message to the digest context picked by Start, so that callers can hash without
 * knowing the algorithm. m_nKind is the record of which context is active: Start sets it, Update
 * and Finish switch on it, and Finish clears it. ComputeDigest runs the three in order over a
 * single buffer.
 */
#include "sign/digest/digest_stream.h"

bool CDigestStream::Start(DigestKind nKind) {
  // Cleared first, so that an unknown kind leaves the stream idle even if an earlier digest was in
  // progress.
  m_nKind = DIGEST_NONE;
  switch (nKind) {
    case DIGEST_MD5:
      m_md5.Init();
      break;
    case DIGEST_SHA1: {
      m_sha1 = {};
      Sha1Digest sha1;
      sha1.Reset(&m_sha1);
      break;
    }
    case DIGEST_SHA256:
      m_sha256.Init();
      break;
    case DIGEST_SHA384:
      m_sha512.Init384();
      break;
    case DIGEST_SHA512:
      m_sha512.Init512();
      break;
    default:
      return false;
  }
  m_nKind = nKind;
  return true;
}

void CDigestStream::Update(const uint8_t* pb, uint32_t cb) {
  // SHA-1's Input refuses an empty piece; an empty piece adds nothing anyway.
  if (cb == 0) return;
  switch (m_nKind) {
    case DIGEST_MD5:
      m_md5.Update(pb, cb);
      break;
    case DIGEST_SHA1: {
      Sha1Digest sha1;
      sha1.Input(&m_sha1, pb, cb);
      break;
    }
    case DIGEST_SHA256:
      m_sha256.Update(pb, cb);
      break;
    // Both kinds live in m_sha512, so only the Init call made in Start tells them apart.
    case DIGEST_SHA384:
    case DIGEST_SHA512:
      m_sha512.Update(pb, cb);
      break;
    default:
      break;
  }
}

void CDigestStream::Finish(uint8_t* pbDigest) {
  switch (m_nKind) {
    case DIGEST_MD5:
      m_md5.Final(pbDigest);
      break;
    case DIGEST_SHA1: {
      Sha1Digest sha1;
      sha1.Result(&m_sha1, pbDigest);
      break;
    }
    case DIGEST_SHA256:
      m_sha256.Final(pbDigest);
      break;
    case DIGEST_SHA384:
    case DIGEST_SHA512:
      m_sha512.Final(pbDigest);
      break;
    default:
      break;
  }
  // Later Update and Finish calls fall to the default branch until Start succeeds again.
  m_nKind = DIGEST_NONE;
}

bool ComputeDigest(DigestKind nDigest, const uint8_t* pb, uint32_t cb, uint8_t* pbDigest) {
  CDigestStream stream;
  if (!stream.Start(nDigest)) return false;
  stream.Update(pb, cb);
  stream.Finish(pbDigest);
  return true;
}

const char* DigestName(DigestKind nKind) {
  switch (nKind) {
    case DIGEST_MD5:
      return "md5";
    case DIGEST_SHA1:
      return "sha1";
    case DIGEST_SHA256:
      return "sha256";
    case DIGEST_SHA384:
      return "sha384";
    case DIGEST_SHA512:
      return "sha512";
    default:
      return "unknown";
  }
}
