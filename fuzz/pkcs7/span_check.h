// Checks for the fuzz targets: a span or a record handed out by the reader
// must lie inside the fuzzer's input, and what the modern profile keeps
// inside the element it belongs to; a violation traps.
#pragma once

#include <cstdint>
#include <utility>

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

// A span (when present) inside the span pbOuter..+cbOuter, which must then
// be present.
inline void CheckInside(const uint8_t* pb, uint32_t cb, const uint8_t* pbOuter, uint32_t cbOuter) {
  if (pb == nullptr) return;
  if (pbOuter == nullptr) __builtin_trap();
  CheckSpan(pb, cb, pbOuter, pbOuter + cbOuter);
}

// A certificate as the modern profile reads it: its tbsCertificate inside
// it, every field kept from the tbsCertificate inside that, each common
// name inside its Name, and the outer signature after the tbsCertificate.
inline void CheckCertificateNesting(const CertificateRecord& r) {
  CheckInside(r.pbToBeSigned, r.cbToBeSigned, r.pbEncoded, r.cbEncoded);
  const uint8_t* pbTbs = r.pbToBeSigned;
  const uint32_t cbTbs = r.cbToBeSigned;
  for (const auto& span : {std::make_pair(r.pbSerialNumber, r.cbSerialNumber),
                           std::make_pair(r.pbIssuerName, r.cbIssuerName),
                           std::make_pair(r.pbSubjectName, r.cbSubjectName),
                           std::make_pair(r.pbModulus, r.cbModulus),
                           std::make_pair(r.pbExponent, r.cbExponent),
                           std::make_pair(r.pbKeyOid, r.cbKeyOid),
                           std::make_pair(r.pbAuthorityKeyId, r.cbAuthorityKeyId),
                           std::make_pair(r.pbAuthoritySerial, r.cbAuthoritySerial),
                           std::make_pair(r.pbSubjectKeyId, r.cbSubjectKeyId),
                           std::make_pair(r.pbExtKeyUsage, r.cbExtKeyUsage),
                           std::make_pair(r.pbPermittedSubtrees, r.cbPermittedSubtrees),
                           std::make_pair(r.pbExcludedSubtrees, r.cbExcludedSubtrees)})
    CheckInside(span.first, span.second, pbTbs, cbTbs);
  CheckInside(r.pbIssuerCN, r.cbIssuerCN, r.pbIssuerName, r.cbIssuerName);
  CheckInside(r.pbSubjectCN, r.cbSubjectCN, r.pbSubjectName, r.cbSubjectName);
  const uint8_t* pbAfterTbs = pbTbs + cbTbs;
  const uint32_t cbAfterTbs = static_cast<uint32_t>(r.pbEncoded + r.cbEncoded - pbAfterTbs);
  CheckInside(r.pbSignatureOid, r.cbSignatureOid, pbAfterTbs, cbAfterTbs);
  CheckInside(r.pbSignature, r.cbSignature, pbAfterTbs, cbAfterTbs);
}
