// What sign-verify finds out about one file: the modern profile's verdict
// with every signature it judged, the classic verdict as CheckFileSign_Own
// answers it, the system's verdict (Windows) as CheckFileSign_Com answers
// it, and where they disagree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text16.h"
#include "sign/verify/modern_verify.h"

// An export's answer: 1 or 0, the status word and the delivered name (the
// ANSI bytes turned into UTF-8).
struct ExportVerdict {
  bool bAvailable = false;  // false: this system has no such route
  int nResult = 0;
  uint32_t dwStatus = 0;
  std::string strName;
  // Classic: the certificate its rule took as the signer's ("" none), and
  // whether by serial number alone (else as the end of the issuer run).
  std::string strCertificate;
  bool bBySerial = false;
};

struct FileVerdicts {
  String16 strPath;
  bool bReadable = true;
  bool bGivenTime = false;  // verified as of --time, not the clock's time
  FileReport modern;  // the modern profile's report, as the verification gives it
  ExportVerdict classic;
  ExportVerdict system;
  std::vector<std::string> differences;  // one line per pair that disagrees
};

// Fills verdicts.differences from the three verdicts: verified or not, and
// for two that both verified, the signer's name when both have one
// (compared without regard to ASCII case, since the exports upper-case it).
// A difference that involves the classic verdict names the certificate
// its rule took, when it took one.
void FindDifferences(FileVerdicts* pVerdicts);
