// Placeholder for the catalog half of the own route until its search code
// lands: it finds nothing, so a file without an embedded signature is
// answered as not signed. Delete this file, and its line in CMakeLists.txt,
// when the real catalog route is added.
#include "sign/api/result_codes.h"
#include "sign/verify/own_route.h"

int CheckCatalogRoute(const Char16*, int* pbFound) {
  *pbFound = 0;
  return SIGN_NOT_IN_CATALOG;
}
