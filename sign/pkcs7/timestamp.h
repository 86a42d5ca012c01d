// The timestamp of an Authenticode signer: when a trusted third party saw
// the signature. Two forms are read from the signer's unauthenticated
// attributes:
//   - an RFC 3161 token (attribute 1.3.6.1.4.1.311.3.3.1): a SignedData
//     whose content is a TSTInfo with a messageImprint (algorithm and
//     digest) and the genTime;
//   - a PKCS#9 countersignature (1.2.840.113549.1.9.6): a SignerInfo whose
//     authenticated attributes hold a messageDigest and a signingTime.
// Either binds the time to the signature by a digest of the outer
// signer's encryptedDigest (the signature value's bytes); that digest is
// checked here, as is (for a token) the token signer's messageDigest over
// the TSTInfo. Whether the timestamp's own signature and chain hold at its
// time is the caller's to say (TimestampSignerCheck): the verification
// core does that with the same roots as for the file's signer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sign/pkcs7/der_reader.h"
#include "sign/pkcs7/signer_info.h"

enum TimestampKind : int {
  TIMESTAMP_KIND_NONE = 0,
  TIMESTAMP_KIND_RFC3161 = 1,
  TIMESTAMP_KIND_PKCS9 = 2,
};

// One timestamp as read, every span into the caller's bytes.
struct TimestampView {
  TimestampKind nKind = TIMESTAMP_KIND_NONE;
  int64_t nTime = 0;             // genTime or signingTime, Unix seconds (UTC)
  DerElement imprintAlgorithm;   // the OBJECT IDENTIFIER of the imprint's digest
  const uint8_t* pbImprint = nullptr;  // digest of the outer signature value
  uint32_t cbImprint = 0;
  SignerInfoView signer;         // the token's signer, or the countersignature itself
  // A token's own certificates (content of its [0] field), null when it
  // carries none; a countersigner's certificate is among the outer
  // signature's certificates.
  const uint8_t* pbCertificates = nullptr;
  uint32_t cbCertificates = 0;
  const uint8_t* pbTstInfo = nullptr;  // a token's TSTInfo, what its signer signed
  uint32_t cbTstInfo = 0;
};

// Reads one attribute value: pbValue..pbEnd is the first element of the
// attribute's SET of values. False when it does not read as that kind.
bool ReadRfc3161Token(const uint8_t* pbValue, const uint8_t* pbEnd, TimestampView* pView);
bool ReadCountersignature(const uint8_t* pbValue, const uint8_t* pbEnd, TimestampView* pView);

enum TimestampStatus : int {
  TIMESTAMP_VERIFIED = 0,
  TIMESTAMP_ABSENT,          // the signer carries no timestamp
  TIMESTAMP_MALFORMED,       // a timestamp attribute that does not read
  TIMESTAMP_UNKNOWN_DIGEST,  // its digest algorithm is not one we compute
  TIMESTAMP_WRONG_IMPRINT,   // it does not cover this signature's value
  TIMESTAMP_WRONG_CONTENT,   // a token whose signer did not sign its TSTInfo
  TIMESTAMP_SIGNER_FAILED,   // its own signature or chain does not hold
};

// What the modern profile needs: a verified time, or why there is none.
struct TimestampResult {
  TimestampStatus nStatus = TIMESTAMP_ABSENT;
  TimestampKind nKind = TIMESTAMP_KIND_NONE;
  int64_t nTime = 0;       // set whenever a timestamp was read
  std::string strReason;   // in words, empty when verified or absent
};

// Verifies the timestamp's signer: its signature over its authenticated
// attributes and its chain at view.nTime. True when both hold; otherwise
// *pstrReason tells why.
using TimestampSignerCheck = std::function<bool(const TimestampView& view, std::string* pstrReason)>;

// The outer signer's timestamp. Tokens are tried before countersignatures,
// each in the order of the attributes; the first that verifies is the
// answer, else the failure of the first one met.
TimestampResult CheckTimestamp(const SignerInfoView& outer, const TimestampSignerCheck& check);

// A short text for a status ("verified", "no timestamp", ...).
const char* TimestampStatusText(TimestampStatus nStatus);
