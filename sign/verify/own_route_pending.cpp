// Placeholder for the own route until its embedded-signature and catalog
// code lands: it verifies nothing, so CheckFileSign_Own answers every file
// as not signed (0, status 0). Delete this file, and its line in
// CMakeLists.txt, when the real route is added.
#include "sign/api/result_codes.h"
#include "sign/verify/own_route.h"

int VerifyEmbeddedSignature(const Char16*, int* pbSigned, Char16*, uint32_t) {
  *pbSigned = 0;
  return SIGN_EMBEDDED_INVALID;
}

int CheckCatalogRoute(const Char16*, int* pbFound) {
  *pbFound = 0;
  return SIGN_NOT_IN_CATALOG;
}
