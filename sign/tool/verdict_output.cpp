/*
 * Turns the verdicts on one file into text for a reader or JSON for a program. VerdictText and
 * VerdictJson walk the same FileVerdicts in the same order: path, modern verdict with its
 * signatures, a catalog that vouched, the two export answers, the differences. Both take time,
 * time source and reasons from the same small helpers, so the two forms agree on them. An empty
 * string from those helpers becomes null in the JSON. Nothing is kept between calls.
 */
#include "sign/tool/verdict_output.h"

#include "common/json_text.h"
#include "sign/pkcs7/der_time.h"

namespace {

// Report strings are UTF-8 while JsonString takes UTF-16, hence the conversion. JsonString also
// supplies the surrounding quotes, so callers add none.
std::string Json(const std::string& strUtf8) { return JsonString(Utf8ToString16(strUtf8)); }

std::string JsonOrNull(const std::string& strUtf8) {
  return strUtf8.empty() ? "null" : Json(strUtf8);
}

// Inner quotes are not escaped: this is for the text block only, and JSON strings must go through
// Json.
std::string Quoted(const std::string& str) { return "\"" + str + "\""; }

// The signing time ("YYYY-MM-DD HH:MM:SS UTC"), empty when none.
std::string SigningTimeText(const SignatureReport& s) {
  char szTime[DER_TIME_TEXT_CHARS];
  // A time of 0 means none is known. A time that cannot be formatted is treated the same way, so
  // szTime is read only after it was filled.
  if (s.nSigningTime == 0 || !FormatUtcTime(s.nSigningTime, szTime, sizeof szTime)) return "";
  return std::string(szTime) + " UTC";
}

// Where the time a signature was judged at came from: its timestamp, else
// the clock or the time the user gave.
std::string TimeSource(const SignatureReport& s, bool bGivenTime) {
  // Tied to the time text, so a source is never reported without a time: in JSON both are null
  // together.
  if (SigningTimeText(s).empty()) return "";
  if (s.bTimestamped) return "timestamp";
  return bGivenTime ? "given time" : "current time";
}

std::string ReasonText(const SignatureReport& s) {
  if (s.bVerified) return "";
  return s.bUnsupported ? "not supported: " + s.strReason : s.strReason;
}

std::string ModernReason(const FileReport& report) {
  if (report.bVerified) return "";
  // The fallback keeps the result non-empty for a file that failed, so the JSON "reason" is null
  // exactly when the file verified.
  return report.strReason.empty() ? "not verified" : report.strReason;
}

// A catalog that vouched for the file is listed after the signatures.
bool CatalogListed(const FileReport& report) { return report.bCatalog && report.bVerified; }

// nIndex counts from 1. Signer, digest, time and timestamp are each left out when empty, so the
// line's length varies but its order does not.
std::string SignatureText(size_t nIndex, const SignatureReport& s, bool bGivenTime) {
  std::string str = "    signature " + std::to_string(nIndex) + " (" + s.strWhere + "): " +
                    (s.bVerified ? "verified" : "not verified: " + ReasonText(s));
  if (!s.strSigner.empty()) str += "; signer " + Quoted(s.strSigner);
  if (!s.strDigest.empty()) str += "; digest " + s.strDigest;
  const std::string strTime = SigningTimeText(s);
  if (!strTime.empty()) {
    // Without a timestamp the certificates were judged now, not at signing.
    str += (s.bTimestamped ? "; signing time " : "; checked at ") + strTime + " (" +
           TimeSource(s, bGivenTime) + ")";
  }
  if (!s.strTimestamp.empty()) str += "; timestamp: " + s.strTimestamp;
  return str + "\n";
}

std::string ExportText(const char* pszLabel, const ExportVerdict& v) {
  std::string str = std::string("  ") + pszLabel + std::to_string(v.nResult) + ", status " +
                    std::to_string(v.dwStatus);
  // The name counts only with result 1; after another answer strName may hold text that means
  // nothing.
  if (v.nResult == 1) str += ", " + Quoted(v.strName);
  return str + "\n";
}

std::string SignatureJson(const SignatureReport& s, bool bGivenTime) {
  return "{\"where\":" + Json(s.strWhere) + ",\"verified\":" + (s.bVerified ? "true" : "false") +
         ",\"signer\":" + JsonOrNull(s.strSigner) + ",\"digest\":" + JsonOrNull(s.strDigest) +
         ",\"signing_time\":" + JsonOrNull(SigningTimeText(s)) +
         ",\"time_source\":" + JsonOrNull(TimeSource(s, bGivenTime)) +
         ",\"timestamp\":" + JsonOrNull(s.strTimestamp) + ",\"reason\":" + JsonOrNull(ReasonText(s)) +
         "}";
}

std::string CatalogJson(const FileReport& report) {
  // Carries the same keys as SignatureJson, so a reader of the "signatures" array needs no special
  // case. A key added there belongs here too.
  return "{\"where\":" + Json("catalog " + report.strCatalog) +
         ",\"verified\":true,\"signer\":null,\"digest\":null,\"signing_time\":null,"
         "\"time_source\":null,\"timestamp\":null,\"reason\":null}";
}

std::string ExportJson(const ExportVerdict& v) {
  // null says the export could not be asked, which differs from an object with result 0.
  if (!v.bAvailable) return "null";
  return "{\"result\":" + std::to_string(v.nResult) + ",\"status\":" + std::to_string(v.dwStatus) +
         ",\"name\":" + (v.nResult == 1 ? Json(v.strName) : "null") + "}";
}

}  // namespace

std::string VerdictText(const FileVerdicts& v) {
  std::string str = String16ToUtf8(v.strPath) + "\n";
  if (!v.bReadable) return str + "  cannot be read\n";
  str += "  modern:  ";
  str += v.modern.bVerified ? "verified\n" : "not verified: " + ModernReason(v.modern) + "\n";
  const std::vector<SignatureReport>& signatures = v.modern.signatures;
  for (size_t i = 0; i < signatures.size(); ++i)
    str += SignatureText(i + 1, signatures[i], v.bGivenTime);
  // Numbered on from the embedded signatures: after two of them the catalog is signature 3, and
  // with none it is signature 1.
  if (CatalogListed(v.modern))
    str += "    signature " + std::to_string(signatures.size() + 1) + " (catalog " +
           v.modern.strCatalog + "): verified\n";
  if (v.classic.bAvailable) str += ExportText("classic: ", v.classic);
  if (v.system.bAvailable) str += ExportText("system:  ", v.system);
  for (const std::string& strDifference : v.differences) str += "  ! differs: " + strDifference + "\n";
  return str;
}

std::string VerdictJson(const FileVerdicts& v) {
  std::string str = "{\"file\":" + JsonString(v.strPath) + ",\"readable\":" + (v.bReadable ? "true" : "false");
  if (!v.bReadable) return str + "}\n";
  // The std::string is needed: without it two character pointers would be added, which does not
  // compile.
  str += ",\"modern\":{\"verified\":" + std::string(v.modern.bVerified ? "true" : "false") +
         ",\"reason\":" + JsonOrNull(ModernReason(v.modern)) + ",\"signatures\":[";
  const std::vector<SignatureReport>& signatures = v.modern.signatures;
  for (size_t i = 0; i < signatures.size(); ++i) {
    if (i != 0) str += ",";
    str += SignatureJson(signatures[i], v.bGivenTime);
  }
  // The comma depends on whether a signature was written before; a catalog alone must open the
  // array without one.
  if (CatalogListed(v.modern)) str += (signatures.empty() ? "" : ",") + CatalogJson(v.modern);
  str += "]},\"classic\":" + ExportJson(v.classic) + ",\"system\":" + ExportJson(v.system) +
         ",\"differences\":[";
  for (size_t i = 0; i < v.differences.size(); ++i) {
    if (i != 0) str += ",";
    str += Json(v.differences[i]);
  }
  return str + "]}\n";
}
