#include "sign/verify/embedded_signature.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "platform/mapped_file.h"
#include "sign/pkcs7/signed_data.h"
#include "sign/pkcs7/signer_chain.h"
#include "sign/result_codes.h"
#include "sign/verify/certificate_table.h"
#include "sign/verify/guarded_call.h"
#include "sign/verify/own_route.h"
#include "sign/verify/pe_image.h"
#include "sign/verify/signature_check.h"

namespace {

// The first certificate-table entry's end E, or 0 when its header does not
// hold: a table too small for the header, another revision or type, an
// entry running past the file, or a table that starts inside the headers
// the image digest leaves out. Runs under the read guard.
uint32_t CertificateEntryEnd(const uint8_t* pbView, uint32_t cbFile, uint32_t dwTable) {
  PeDigestRanges ranges;
  PeCertificateDirectory dir;
  if (!GetPeDigestRanges(pbView, cbFile, dwTable, &ranges) ||
      !ReadCertificateDirectory(pbView, cbFile, &dir)) {
    return 0;
  }
  if (dir.cbTable < WIN_CERT_HEADER_SIZE) return 0;
  if (!IsInBounds(cbFile, dwTable, WIN_CERT_HEADER_SIZE)) return 0;
  const CertificateEntryHeader entry = ReadCertificateEntryHeader(pbView + dwTable);
  const uint32_t cbEntry = entry.cbLength;
  if (!IsSignatureEntry(entry)) return 0;
  const uint64_t dwEnd = static_cast<uint64_t>(dwTable) + cbEntry;
  if (cbEntry < WIN_CERT_HEADER_SIZE || dwEnd > cbFile) return 0;
  return static_cast<uint32_t>(dwEnd);
}

// The signature is parsed and checked on a copy of its certificate-table
// entry, so the parse (which allocates) never runs on the mapped view; only
// the header read, the copy and the image digest read the view, each under
// the read guard.
int CheckSignedData(const uint8_t* pbView, uint32_t cbFile, uint32_t dwTable, Char16* pszName,
                    uint32_t cchName) {
  LoadRootStoresIfEmpty();

  uint32_t dwEntryEnd = 0;
  if (!CallGuarded(pbView, cbFile, &dwEntryEnd, CertificateEntryEnd, pbView, cbFile, dwTable))
    return VERIFY_UNREADABLE;
  if (dwEntryEnd == 0) return VERIFY_FAILED;

  const uint32_t cbSignature = dwEntryEnd - dwTable - WIN_CERT_HEADER_SIZE;
  std::vector<uint8_t> signature;
  if (!CopyFromView(pbView, cbFile, pbView + dwTable + WIN_CERT_HEADER_SIZE, cbSignature, &signature))
    return VERIFY_UNREADABLE;

  SignedDataView view;
  if (!ParseSignedData(signature.data(), signature.data() + signature.size(), &view))
    return VERIFY_FAILED;
  const CertificateRecord* pSigner = nullptr;
  const int nVerdict = CheckImageSignature(ImageToCheck{pbView, cbFile, dwTable}, view,
                                           PROFILE_CLASSIC, 0, &pSigner, nullptr);
  if (nVerdict != VERIFY_OK) return nVerdict;
  return ConvertSignerName(*pSigner, pszName, cchName);
}

// The certificate the classic rule takes, from the mapped file.
bool FindClassicSignerIn(const uint8_t* pbView, uint32_t cbFile, std::string* pstrName,
                         bool* pbBySerial) {
  uint32_t dwTable = 0, dwEntryEnd = 0;
  if (!CallGuarded(pbView, cbFile, &dwTable, LocateCertificateTable, pbView, cbFile) ||
      dwTable == 0 ||
      !CallGuarded(pbView, cbFile, &dwEntryEnd, CertificateEntryEnd, pbView, cbFile, dwTable) ||
      dwEntryEnd == 0)
    return false;
  std::vector<uint8_t> signature;
  if (!CopyFromView(pbView, cbFile, pbView + dwTable + WIN_CERT_HEADER_SIZE,
                    dwEntryEnd - dwTable - WIN_CERT_HEADER_SIZE, &signature))
    return false;
  SignedDataView view;
  if (!ParseSignedData(signature.data(), signature.data() + signature.size(), &view)) return false;
  const CertificateRecord* pSigner = SelectSignerCertificate(view);
  if (pSigner == nullptr) return false;
  *pstrName = SubjectCommonNameText(*pSigner);
  *pbBySerial = pSigner->cbSerialNumber == view.cbSignerSerial &&
                std::memcmp(pSigner->pbSerialNumber, view.pbSignerSerial, view.cbSignerSerial) == 0;
  return true;
}

}  // namespace

bool FindClassicSigner(const Char16* pszPath, std::string* pstrName, bool* pbBySerial) {
  MappedFile file;
  if (file.Open(pszPath, MAPSHARE_ALL, UINT64_MAX) != MAPPED_OK) return false;
  try {
    return FindClassicSignerIn(file.Data(), static_cast<uint32_t>(file.Size()), pstrName,
                               pbBySerial);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int VerifySignedData(const uint8_t* pbView, uint32_t cbFile, uint32_t dwTable, Char16* pszName,
                     uint32_t cchName) {
  if (pbView == nullptr) return VERIFY_FAILED;
  // Running out of memory for the copy or the certificate list is one more
  // failure.
  try {
    return CheckSignedData(pbView, cbFile, dwTable, pszName, cchName);
  } catch (const std::bad_alloc&) {
    return VERIFY_FAILED;
  }
}

int VerifyMappedImage(const uint8_t* pbView, uint32_t cbFile, int* pbSigned, Char16* pszName,
                      uint32_t cchName) {
  *pbSigned = 0;
  // The file is shared for writing: cut short under the view, it faults
  // instead of reading, and then cannot be checked.
  uint32_t dwTable = 0;
  if (!CallGuarded(pbView, cbFile, &dwTable, LocateCertificateTable, pbView, cbFile)) {
    return SIGN_FILE_VIEW_FAILED;
  }
  if (dwTable == 0) return SIGN_NO_EMBEDDED_SIGNATURE;
  int nVerdict = VerifySignedData(pbView, cbFile, dwTable, pszName, cchName);
  if (nVerdict == VERIFY_UNREADABLE) return SIGN_FILE_VIEW_FAILED;
  if (nVerdict == VERIFY_FAILED) return SIGN_EMBEDDED_INVALID;
  *pbSigned = 1;
  return nVerdict == VERIFY_OK ? SIGN_OK : SIGN_SIGNER_NAME_UNAVAILABLE;
}

int VerifyEmbeddedSignature(const Char16* pszPath, int* pbSigned, Char16* pszName,
                            uint32_t cchName) {
  *pbSigned = 0;
  MappedFile file;
  // Others may keep reading, writing and deleting the file while it is
  // checked, as with any file opened only to be read. Any size is mapped;
  // only its low 32 bits are used, like a 32-bit process sees it.
  switch (file.Open(pszPath, MAPSHARE_ALL, UINT64_MAX)) {
    case MAPPED_OK:
      break;
    case MAPPED_OPEN_FAILED:
      return SIGN_FILE_OPEN_FAILED;
    case MAPPED_VIEW_FAILED:
      return SIGN_FILE_VIEW_FAILED;
    default:
      return SIGN_FILE_MAPPING_FAILED;
  }
  return VerifyMappedImage(file.Data(), static_cast<uint32_t>(file.Size()), pbSigned, pszName,
                           cchName);
}
