#include "sign/tool/modern_verdict.h"

#include "sign/pkcs7/der_time.h"
#include "sign/verify/verify_report.h"

namespace {

SignatureVerdict VerdictOf(const SignatureReport& report) {
  SignatureVerdict verdict;
  verdict.strWhere = report.strWhere;
  verdict.bVerified = report.bVerified;
  verdict.strSigner = report.strSigner;
  verdict.strDigest = report.strDigest;
  char szTime[DER_TIME_TEXT_CHARS];
  if (report.nSigningTime != 0 && FormatUtcTime(report.nSigningTime, szTime, sizeof szTime)) {
    verdict.strSigningTime = std::string(szTime) + " UTC";
    verdict.strTimeSource = report.bTimestamped ? "timestamp" : "current time";
  }
  verdict.strTimestamp = report.strTimestamp;
  if (!report.bVerified) {
    verdict.strReason = report.bUnsupported ? "not supported: " + report.strReason : report.strReason;
  }
  return verdict;
}

}  // namespace

ModernVerdict ModernVerdictOf(const Char16* pszPath, const String16& strCatalogFolder) {
  FileReport report;
  VerifyFileModern(pszPath, strCatalogFolder.empty() ? nullptr : strCatalogFolder.c_str(), &report);
  ModernVerdict verdict;
  verdict.bVerified = report.bVerified;
  verdict.strReason = report.bVerified ? std::string() : report.strReason;
  if (!report.bVerified && verdict.strReason.empty()) verdict.strReason = "not verified";
  for (const SignatureReport& signature : report.signatures) verdict.signatures.push_back(VerdictOf(signature));
  if (report.bCatalog && report.bVerified) {
    SignatureVerdict catalog;
    catalog.strWhere = "catalog " + report.strCatalog;
    catalog.bVerified = report.bVerified;
    verdict.signatures.push_back(catalog);
  }
  return verdict;
}
