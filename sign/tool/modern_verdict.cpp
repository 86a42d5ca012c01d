/*
 * Runs the modern verification and returns its report, passing an empty catalog folder on as a
 * null pointer.
 */
#include "sign/tool/modern_verdict.h"

FileReport ModernVerdictOf(const Char16* pszPath, const String16& strCatalogFolder, int64_t nTime) {
  FileReport report;
  ModernOptions options;
  options.nNow = nTime;
  VerifyFileModern(pszPath, strCatalogFolder.empty() ? nullptr : strCatalogFolder.c_str(), &report,
                   options);
  return report;
}
