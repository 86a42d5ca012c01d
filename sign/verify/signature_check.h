// One Authenticode signature of a PE image, checked under the rules of a
// profile (sign_profile.h): the one check both the export's route and the
// modern verification run.
#pragma once

#include <cstdint>

#include "sign/pkcs7/certificate.h"
#include "sign/pkcs7/sign_profile.h"
#include "sign/pkcs7/signed_data.h"
#include "sign/verify/verify_report.h"

// The mapped image and where its certificate table starts (the image digest
// ends there).
struct ImageToCheck {
  const uint8_t* pbView = nullptr;
  uint32_t cbFile = 0;
  uint32_t dwTable = 0;
};

// The signature view (parsed with the same profile) against the image:
// content digest, signer certificate, the signer's RSA signature, (modern:
// signature algorithm, timestamp, validity and key usage) the chain to a
// root, the image digest. VERIFY_OK with *ppSigner set, VERIFY_FAILED, or
// VERIFY_UNREADABLE when the view faulted. The image is read under the read
// guard. pReport (modern) receives the digest, signer, time and reason.
int CheckImageSignature(const ImageToCheck& image, const SignedDataView& view, SignProfile nProfile,
                        int64_t nNow, const CertificateRecord** ppSigner, SignatureReport* pReport);

// Loads the registry's ROOT and AuthROOT stores when the root lists are
// empty, as every verification does first.
void LoadRootStoresIfEmpty();
