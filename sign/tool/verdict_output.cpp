#include "sign/tool/verdict_output.h"

#include "common/json_text.h"

namespace {

std::string Json(const std::string& strUtf8) { return JsonString(Utf8ToString16(strUtf8)); }

std::string JsonOrNull(const std::string& strUtf8) {
  return strUtf8.empty() ? "null" : Json(strUtf8);
}

std::string Quoted(const std::string& str) { return "\"" + str + "\""; }

std::string SignatureText(size_t nIndex, const SignatureVerdict& s) {
  std::string str = "    signature " + std::to_string(nIndex) + " (" + s.strWhere + "): " +
                    (s.bVerified ? "verified" : "not verified: " + s.strReason);
  if (!s.strSigner.empty()) str += "; signer " + Quoted(s.strSigner);
  if (!s.strDigest.empty()) str += "; digest " + s.strDigest;
  if (!s.strSigningTime.empty()) {
    // Without a timestamp the certificates were judged now, not at signing.
    str += (s.strTimeSource == "timestamp" ? "; signing time " : "; checked at ") + s.strSigningTime +
           " (" + s.strTimeSource + ")";
  }
  if (!s.strTimestamp.empty()) str += "; timestamp: " + s.strTimestamp;
  return str + "\n";
}

std::string ExportText(const char* pszLabel, const ExportVerdict& v) {
  std::string str = std::string("  ") + pszLabel + std::to_string(v.nResult) + ", status " +
                    std::to_string(v.dwStatus);
  if (v.nResult == 1) str += ", " + Quoted(v.strName);
  return str + "\n";
}

std::string SignatureJson(const SignatureVerdict& s) {
  return "{\"where\":" + Json(s.strWhere) + ",\"verified\":" + (s.bVerified ? "true" : "false") +
         ",\"signer\":" + JsonOrNull(s.strSigner) + ",\"digest\":" + JsonOrNull(s.strDigest) +
         ",\"signing_time\":" + JsonOrNull(s.strSigningTime) +
         ",\"time_source\":" + JsonOrNull(s.strTimeSource) +
         ",\"timestamp\":" + JsonOrNull(s.strTimestamp) + ",\"reason\":" + JsonOrNull(s.strReason) +
         "}";
}

std::string ExportJson(const ExportVerdict& v) {
  if (!v.bAvailable) return "null";
  return "{\"result\":" + std::to_string(v.nResult) + ",\"status\":" + std::to_string(v.dwStatus) +
         ",\"name\":" + (v.nResult == 1 ? Json(v.strName) : "null") + "}";
}

}  // namespace

std::string VerdictText(const FileVerdicts& v) {
  std::string str = String16ToUtf8(v.strPath) + "\n";
  if (!v.bReadable) return str + "  cannot be read\n";
  str += "  modern:  ";
  str += v.modern.bVerified ? "verified\n" : "not verified: " + v.modern.strReason + "\n";
  for (size_t i = 0; i < v.modern.signatures.size(); ++i) str += SignatureText(i + 1, v.modern.signatures[i]);
  if (v.classic.bAvailable) str += ExportText("classic: ", v.classic);
  if (v.system.bAvailable) str += ExportText("system:  ", v.system);
  for (const std::string& strDifference : v.differences) str += "  ! differs: " + strDifference + "\n";
  return str;
}

std::string VerdictJson(const FileVerdicts& v) {
  std::string str = "{\"file\":" + JsonString(v.strPath) + ",\"readable\":" + (v.bReadable ? "true" : "false");
  if (!v.bReadable) return str + "}\n";
  str += ",\"modern\":{\"verified\":" + std::string(v.modern.bVerified ? "true" : "false") +
         ",\"reason\":" + JsonOrNull(v.modern.strReason) + ",\"signatures\":[";
  for (size_t i = 0; i < v.modern.signatures.size(); ++i) {
    if (i != 0) str += ",";
    str += SignatureJson(v.modern.signatures[i]);
  }
  str += "]},\"classic\":" + ExportJson(v.classic) + ",\"system\":" + ExportJson(v.system) +
         ",\"differences\":[";
  for (size_t i = 0; i < v.differences.size(); ++i) {
    if (i != 0) str += ",";
    str += Json(v.differences[i]);
  }
  return str + "]}\n";
}
