// Any bytes as a signer's SignerInfo and as a timestamp attribute value:
// the SignerInfo reader, the token and countersignature readers and the
// imprint checks must stay inside the input and always answer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/pkcs7/span_check.h"
#include "sign/pkcs7/timestamp.h"

namespace {

void CheckSignerInfo(const SignerInfoView& v, const uint8_t* pbBegin, const uint8_t* pbEnd) {
  CheckSpan(v.pbIssuerName, v.cbIssuerName, pbBegin, pbEnd);
  CheckSpan(v.pbSerial, v.cbSerial, pbBegin, pbEnd);
  CheckSpan(v.pbSubjectKeyId, v.cbSubjectKeyId, pbBegin, pbEnd);
  CheckSpan(v.pbAuthAttrs, v.cbAuthAttrs, pbBegin, pbEnd);
  CheckSpan(v.pbEncryptedDigest, v.cbEncryptedDigest, pbBegin, pbEnd);
  CheckSpan(v.pbUnauthAttrs, v.cbUnauthAttrs, pbBegin, pbEnd);
}

void CheckView(const TimestampView& v, const uint8_t* pbBegin, const uint8_t* pbEnd) {
  CheckSignerInfo(v.signer, pbBegin, pbEnd);
  CheckSpan(v.pbImprint, v.cbImprint, pbBegin, pbEnd);
  CheckSpan(v.pbCertificates, v.cbCertificates, pbBegin, pbEnd);
  CheckSpan(v.pbTstInfo, v.cbTstInfo, pbBegin, pbEnd);
  // A token's imprint is read from inside its TSTInfo.
  if (v.nKind == TIMESTAMP_KIND_RFC3161) CheckInside(v.pbImprint, v.cbImprint, v.pbTstInfo, v.cbTstInfo);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* pbEnd = data + size;
  SignerInfoView outer;
  if (ParseSignerInfo(data, pbEnd, &outer, nullptr)) {
    CheckSignerInfo(outer, data, pbEnd);
    TimestampResult result = CheckTimestamp(outer, [&](const TimestampView& view, std::string*) {
      CheckView(view, data, pbEnd);
      // A token's certificates set, as the verification reads it.
      std::vector<CertificateRecord> certificates;
      std::vector<uint32_t> unread;
      const uint8_t* pbSetEnd = view.pbCertificates + view.cbCertificates;
      if (view.pbCertificates != nullptr &&
          ReadCertificateSet(view.pbCertificates, pbSetEnd, pbSetEnd, PROFILE_MODERN, &certificates,
                             &unread)) {
        for (const CertificateRecord& r : certificates) {
          CheckCertificate(r, data, pbEnd);
          CheckCertificateNesting(r);
          CheckInside(r.pbEncoded, r.cbEncoded, view.pbCertificates, view.cbCertificates);
        }
      }
      return true;
    });
    if (result.nStatus == TIMESTAMP_VERIFIED && result.nKind == TIMESTAMP_KIND_NONE) __builtin_trap();
  }
  TimestampView view;
  if (ReadRfc3161Token(data, pbEnd, &view)) CheckView(view, data, pbEnd);
  if (ReadCountersignature(data, pbEnd, &view)) CheckView(view, data, pbEnd);
  return 0;
}
