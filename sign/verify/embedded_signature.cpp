#include "sign/verify/embedded_signature.h"

#include "platform/mapped_file.h"
#include "sign/result_codes.h"
#include "sign/verify/guarded_call.h"
#include "sign/verify/own_route.h"
#include "sign/verify/pe_image.h"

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
