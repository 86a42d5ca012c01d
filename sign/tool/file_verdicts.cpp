/*
 * Compares the verdicts on one file two at a time and writes a line of text for each pair that
 * disagrees. An export that is not available is left out before the pairs are formed, so it never
 * counts as a disagreement. A pair is compared by verified or not first; the signers' names matter
 * only when both verified.
 */
#include "sign/tool/file_verdicts.h"

namespace {

struct Side {
  const char* pszName;
  bool bVerified;
  const std::string* pstrSigner;
  std::string strTook;  // classic: which certificate its rule took, in words
};

std::string TookText(const ExportVerdict& classic) {
  if (classic.strCertificate.empty()) return "";
  return " (the classic rule took certificate \"" + classic.strCertificate + "\" " +
         (classic.bBySerial ? "by serial number alone" : "as the end of its issuer run") + ")";
}

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  // Lengths are UTF-8 bytes. Folding changes only the letters a to z, so "Acme" equals "ACME",
  // while a letter outside ASCII must match byte for byte.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char ca = a[i], cb = b[i];
    if (ca >= 'a' && ca <= 'z') ca = static_cast<char>(ca - 0x20);
    if (cb >= 'a' && cb <= 'z') cb = static_cast<char>(cb - 0x20);
    if (ca != cb) return false;
  }
  return true;
}

const char* Word(bool bVerified) { return bVerified ? "verified" : "not verified"; }

}  // namespace

void FindDifferences(FileVerdicts* pVerdicts) {
  // Emptied first, so a repeated call does not pile up lines and an unreadable file ends with
  // none.
  pVerdicts->differences.clear();
  if (!pVerdicts->bReadable) return;
  // The modern signer is the first verified signature's.
  const std::string* pstrModernSigner = nullptr;
  // With no verified signature the pointer stays null, and the name comparison below is skipped.
  for (const SignatureReport& signature : pVerdicts->modern.signatures) {
    if (signature.bVerified) {
      pstrModernSigner = &signature.strSigner;
      break;
    }
  }
  std::vector<Side> sides = {{"modern", pVerdicts->modern.bVerified, pstrModernSigner, ""}};
  if (pVerdicts->classic.bAvailable)
    sides.push_back({"classic", pVerdicts->classic.nResult == 1, &pVerdicts->classic.strName,
                     TookText(pVerdicts->classic)});
  if (pVerdicts->system.bAvailable)
    sides.push_back({"system", pVerdicts->system.nResult == 1, &pVerdicts->system.strName, ""});
  for (size_t i = 0; i < sides.size(); ++i) {
    // Starting at i + 1 takes a pair once: modern-classic, modern-system, classic-system.
    for (size_t j = i + 1; j < sides.size(); ++j) {
      const Side& a = sides[i];
      const Side& b = sides[j];
      if (a.bVerified != b.bVerified) {
        pVerdicts->differences.push_back(std::string(a.pszName) + " " + Word(a.bVerified) + ", " +
                                         b.pszName + " " + Word(b.bVerified) + a.strTook + b.strTook);
      } else if (a.bVerified && a.pstrSigner != nullptr && b.pstrSigner != nullptr &&
                 !a.pstrSigner->empty() && !b.pstrSigner->empty() &&
                 !SameIgnoringAsciiCase(*a.pstrSigner, *b.pstrSigner)) {
        pVerdicts->differences.push_back(std::string(a.pszName) + " signer \"" + *a.pstrSigner +
                                         "\", " + b.pszName + " signer \"" + *b.pstrSigner + "\"" +
                                         a.strTook + b.strTook);
      }
    }
  }
}
