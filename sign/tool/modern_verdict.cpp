#include "sign/tool/modern_verdict.h"

FileReport ModernVerdictOf(const Char16* pszPath, const String16& strCatalogFolder) {
  FileReport report;
  VerifyFileModern(pszPath, strCatalogFolder.empty() ? nullptr : strCatalogFolder.c_str(), &report);
  return report;
}
