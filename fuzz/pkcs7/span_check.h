// Checks for the fuzz targets: a span or a record handed out by the reader
// must lie inside the fuzzer's input; a violation traps.
#pragma once

#include <cstdint>

#include "sign/pkcs7/certificate.h"

inline void CheckSpan(const uint8_t* pb, uint32_t cb, const uint8_t* pbBegin,
                      const uint8_t* pbEnd) {
  if (pb == nullptr) {
    if (cb != 0) __builtin_trap();
    return;
  }
  if (pb < pbBegin || pb > pbEnd || static_cast<uint64_t>(pbEnd - pb) < cb) __builtin_trap();
}

inline void CheckCertificate(const CertificateRecord& r, const uint8_t* pbBegin, const uint8_t* pbEnd) {
  CheckSpan(r.pbModulus, r.cbModulus, pbBegin, pbEnd);
  CheckSpan(r.pbExponent, r.cbExponent, pbBegin, pbEnd);
  CheckSpan(r.pbIssuerCN, r.cbIssuerCN, pbBegin, pbEnd);
  CheckSpan(r.pbSubjectCN, r.cbSubjectCN, pbBegin, pbEnd);
  CheckSpan(r.pbAuthorityKeyId, r.cbAuthorityKeyId, pbBegin, pbEnd);
  CheckSpan(r.pbAuthoritySerial, r.cbAuthoritySerial, pbBegin, pbEnd);
  CheckSpan(r.pbSubjectKeyId, r.cbSubjectKeyId, pbBegin, pbEnd);
  CheckSpan(r.pbSerialNumber, r.cbSerialNumber, pbBegin, pbEnd);
  CheckSpan(r.pbEncoded, r.cbEncoded, pbBegin, pbEnd);
  CheckSpan(r.pbIssuerName, r.cbIssuerName, pbBegin, pbEnd);
  CheckSpan(r.pbToBeSigned, r.cbToBeSigned, pbBegin, pbEnd);
  CheckSpan(r.pbSignature, r.cbSignature, pbBegin, pbEnd);
  CheckSpan(r.pbSubjectName, r.cbSubjectName, pbBegin, pbEnd);
  CheckSpan(r.pbExtKeyUsage, r.cbExtKeyUsage, pbBegin, pbEnd);
  if (r.nVersion < 1 || r.nVersion > 3 || r.nPathLength < -1) __builtin_trap();
  CheckSpan(r.pbKeyOid, r.cbKeyOid, pbBegin, pbEnd);
  CheckSpan(r.pbSignatureOid, r.cbSignatureOid, pbBegin, pbEnd);
  if (r.pbEncoded == nullptr) __builtin_trap();
  // Only the modern parse keeps a key other than RSA, and then without one.
  if (r.bRsaKey != (r.pbModulus != nullptr && r.pbExponent != nullptr)) __builtin_trap();
}
