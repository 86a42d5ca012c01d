// What the signature check tells of one signature of a file, embedded or
// nested: the report the modern verification gathers (modern_verify.h)
// and the check itself fills (signature_check.h).
#pragma once

#include <cstdint>
#include <string>

// Said of a verified timestamp that is a PKCS#9 countersignature whose RSA
// block holds the bare digest of its signed attributes, without the
// DigestInfo that PKCS#1 v1.5 puts around it: some long-running timestamp
// services signed so for years, and the platform's verifier accepts it.
constexpr char BARE_COUNTERSIGNATURE_TEXT[] =
    "countersignature over the bare digest, without DigestInfo";

struct SignatureReport {
  std::string strWhere;        // "entry 1", "entry 1, nested 1", "entry 2"
  std::string strDigest;       // the image digest's algorithm: "md5", "sha1", "sha256", ...
  std::string strSigner;       // the signer's subject common name, UTF-8 ("" when none)
  int64_t nSigningTime = 0;    // Unix seconds: the verified timestamp's time, else the
                               // time the chain was checked at (now)
  bool bTimestamped = false;   // a timestamp verified and gave nSigningTime
  std::string strTimestamp;    // the timestamp in words: "verified", "no timestamp", or why not;
                               // a countersignature over the bare digest adds
                               // " (BARE_COUNTERSIGNATURE_TEXT)" to "verified"
  bool bVerified = false;
  bool bUnsupported = false;   // not verified because of an algorithm we do not check
                               // (ECDSA, RSA-PSS, an unknown digest): not a forgery
  std::string strReason;       // empty when verified; else which step, which certificate
};
