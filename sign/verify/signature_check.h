// One Authenticode signature of a PE image, and one signer, checked under
// the rules of a profile (sign_profile.h): the one check both the export's
// route and the modern verification run. The file's signer (both profiles)
// and a timestamp's signer (modern) go through the same signer check.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sign/digest/digest_kind.h"
#include "sign/pkcs7/certificate.h"
#include "sign/pkcs7/sign_profile.h"
#include "sign/pkcs7/signed_data.h"
#include "sign/pkcs7/signer_chain.h"
#include "sign/pkcs7/signer_info.h"
#include "sign/verify/signature_report.h"
#include "sign/verify/signer_name.h"

// The mapped image and where its certificate table starts (the image digest
// ends there).
struct ImageToCheck {
  const uint8_t* pbView = nullptr;
  uint32_t cbFile = 0;
  uint32_t dwTable = 0;
};

// One signer: its certificate (already chosen among the certificates) and
// what it signed.
struct SignerToCheck {
  const CertificateRecord* pCertificate = nullptr;
  DigestKind nDigest = DIGEST_NONE;        // over the authenticated attributes
  const uint8_t* pbAuthAttrs = nullptr;    // from the 0xA0 tag, the whole element
  uint32_t cbAuthAttrs = 0;
  const uint8_t* pbEncryptedDigest = nullptr;
  uint32_t cbEncryptedDigest = 0;
  const DerElement* pSignatureOid = nullptr;  // modern: the SignerInfo's signature algorithm
  // PKCS#9 countersignatures alone: an MD5 or SHA-1 RSA block may also carry
  // the bare digest (rsa_signature.h). *pbBareDigest, when given, tells
  // whether the signature verified in that form.
  bool bBareDigestAllowed = false;
  bool* pbBareDigest = nullptr;
};

// The certificates a signer's chain is built from, and the places of those
// that do not read, named in the reason of a chain that fails.
struct CertificatesToUse {
  const std::vector<CertificateRecord>* pCertificates = nullptr;
  const std::vector<uint32_t>* pUnread = nullptr;
  const char* pszWhose = "";  // "the signature's", "the timestamp token's"
};

// The checks on one signer: (modern: an RSA PKCS#1 v1.5 signature
// algorithm and an RSA key) its signature over its authenticated
// attributes under its certificate's key, then its certificate's chain
// under policy (the profile, the time, the usage required). chainTime, when
// set, gives policy.nTime; it is asked only once the signature holds. True,
// or false with the reason in *pstrReason (when not null) and
// *pbUnsupported set when the failure is an algorithm the profile does not
// check. policy's own reason pointers are not used.
bool CheckSigner(const SignerToCheck& signer, const CertificatesToUse& certificates,
                 ChainPolicy policy, const std::function<int64_t()>& chainTime,
                 std::string* pstrReason, bool* pbUnsupported);

// The signature view (parsed with the same profile) against the image:
// content digest, signer certificate, the signer (CheckSigner; modern: at
// the time of its timestamp, for code signing), the image digest.
// VERIFY_OK with *ppSigner set, VERIFY_FAILED, or VERIFY_UNREADABLE when
// the view faulted. The image is read under the read guard. pReport
// (modern) receives the digest, signer, time and reason.
int CheckImageSignature(const ImageToCheck& image, const SignedDataView& view, SignProfile nProfile,
                        int64_t nNow, const CertificateRecord** ppSigner, SignatureReport* pReport);

// Loads the registry's ROOT and AuthROOT stores when the root lists are
// empty, as every verification does first.
void LoadRootStoresIfEmpty();
