// The library's own check of a PE image's embedded Authenticode signature.
//
// The image is read from a read-only view of the whole file, every read
// under a read guard: the first entry of its certificate table is copied
// out and parsed into spans of the copy, the content and signer digests are
// checked, the signer's RSA signature and its chain to a registry root
// verified, and the image digest compared over the view; the signer's
// common name is then delivered. This is the classic profile of the one
// signature check (signature_check.h). Every failed check gives the one
// answer VERIFY_FAILED; no reason is kept.
//
// The root store is loaded on the first check that gets to the signature
// and kept; the checks are not safe to run on two threads at once.
// VerifyEmbeddedSignature itself is declared in own_route.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text16.h"
#include "sign/verify/signer_name.h"

// Result code (0, SIGN_NO_EMBEDDED_SIGNATURE, SIGN_EMBEDDED_INVALID,
// SIGN_SIGNER_NAME_UNAVAILABLE, or SIGN_FILE_VIEW_FAILED when the view
// faulted: the file was cut short under it) for the whole file's bytes;
// *pbSigned is 1 for 0 and SIGN_SIGNER_NAME_UNAVAILABLE, else 0. Every read
// of the view runs under a read guard; the signature itself is parsed from
// a copy of its certificate-table entry.
int VerifyMappedImage(const uint8_t* pbView, uint32_t cbFile, int* pbSigned, Char16* pszName,
                      uint32_t cchName);

// VERIFY_FAILED, VERIFY_OK, VERIFY_OK_NO_NAME or VERIFY_UNREADABLE for the
// signature in the certificate table at dwTable (as LocateCertificateTable
// found it).
int VerifySignedData(const uint8_t* pbView, uint32_t cbFile, uint32_t dwTable, Char16* pszName,
                     uint32_t cchName);

// Which certificate the classic rule (SelectSignerCertificate) takes as the
// signer's in the file's first certificate-table entry, for the sign-verify
// tool's words (the export gives no reason): its subject common name as
// UTF-8 and whether the serial number alone chose it. False when the file
// carries no classic signature that reads or the rule takes none.
bool FindClassicSigner(const Char16* pszPath, std::string* pstrName, bool* pbBySerial);
