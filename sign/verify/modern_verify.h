// The modern verification profile: what the library's own checks say about
// a file signed the way files are signed today, with a reason in words for
// every failure. Not exported from the library; the sign-verify tool uses it.
//
// One verification core serves both profiles. The classic profile is what
// CheckFileSign_Own answers (MD5 and SHA-1, the first certificate-table entry,
// no validity, no reasons). The modern profile runs the same code with:
//   - image, content and signer digests of MD5, SHA-1, SHA-256, SHA-384 and
//     SHA-512; certificate signatures md5/sha1/sha256/sha384/sha512 with RSA
//     and the OIW forms of md5/sha1 with RSA;
//   - every WIN_CERTIFICATE entry of the certificate table, and the nested
//     signatures of unauthenticated attribute 1.3.6.1.4.1.311.2.4.1: the file
//     verifies when at least one signature does, and each is reported;
//   - the signer's certificate is the one its SignerInfo names (RFC 5652,
//     5.3): issuer Name and serial number, compared as DER bytes, or in
//     version 3 the subject key identifier; none: the signature fails. The
//     same for timestamp tokens and countersignatures;
//   - a path to a root of the process-wide root lists (root_store.h: the
//     registry stores, and roots added from files by AddRootCertificate),
//     searched over every candidate issuer (path_search.h), each
//     certificate of the path within its validity period at the signing
//     time: the time of a verified timestamp (timestamp.h), else now, and
//     the directoryName name constraints of the authorities applied;
//   - every element read inside the element that holds it;
//   - a signer certificate with an extended key usage extension must allow
//     code signing (1.3.6.1.5.5.7.3.3);
//   - RSA PKCS#1 v1.5 only: an ECDSA or RSA-PSS signature or key is reported
//     as not supported, not as a forgery.
// The root lists are process-wide and unguarded, as for the exports: do not
// run two verifications at the same time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text16.h"
#include "sign/verify/signature_report.h"

// The whole file.
struct FileReport {
  bool bVerified = false;      // at least one signature verified (or a catalog lists it)
  bool bCatalog = false;       // the verdict came from a catalog
  std::string strCatalog;      // then: the catalog file's name, UTF-8
  std::string strReason;       // empty when verified; else why not, in words
  std::vector<SignatureReport> signatures;  // every signature met, in order
};

// What the modern checks are given besides the file.
struct ModernOptions {
  int64_t nNow = 0;  // "now" in Unix seconds for the validity check; 0: the clock's time
};

// Modern verdict for the file at pszPath. Without a usable embedded signature
// the catalog folder pszCatRoot is searched (null: the system's catalog
// folder), by the file's SHA-1 and SHA-256 catalog digests. Returns 0 when the file verified,
// SIGN_FILE_OPEN_FAILED, SIGN_FILE_MAPPING_FAILED or SIGN_FILE_VIEW_FAILED
// when it cannot be read, SIGN_NO_EMBEDDED_SIGNATURE / SIGN_NOT_IN_CATALOG when
// there is nothing to verify, SIGN_EMBEDDED_INVALID when no signature
// verified. *pReport is always filled (reasons included).
int VerifyFileModern(const Char16* pszPath, const Char16* pszCatRoot, FileReport* pReport,
                     const ModernOptions& options = {});

// The same for a file's bytes (no catalog search): 0, SIGN_NO_EMBEDDED_SIGNATURE,
// SIGN_EMBEDDED_INVALID or SIGN_FILE_VIEW_FAILED (the view faulted).
int VerifyImageModern(const uint8_t* pbView, uint32_t cbFile, FileReport* pReport,
                      const ModernOptions& options = {});
