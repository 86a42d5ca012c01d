// What sign-verify finds out about one file: the modern profile's verdict
// with every signature it judged, the classic verdict as CheckFileSign_Own
// answers it, the system's verdict (Windows) as CheckFileSign_Com answers
// it, and where they disagree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text16.h"

// One signature as the modern profile judged it. Texts are UTF-8.
struct SignatureVerdict {
  std::string strWhere;        // "certificate entry 1", "nested in signature 1", "catalog x.cat"
  bool bVerified = false;
  std::string strSigner;       // the signer's common name, empty when none was found
  std::string strDigest;       // "sha256", ...; empty when unknown
  std::string strSigningTime;  // "YYYY-MM-DD HH:MM:SS UTC", empty when none
  std::string strTimeSource;   // "timestamp" or "current time"
  std::string strTimestamp;    // what became of its timestamp, in words; empty when none
  std::string strReason;       // why it failed, empty when verified
};

struct ModernVerdict {
  bool bVerified = false;
  std::string strReason;  // the file's failure in words, empty when verified
  std::vector<SignatureVerdict> signatures;
};

// An export's answer: 1 or 0, the status word and the delivered name (the
// ANSI bytes turned into UTF-8).
struct ExportVerdict {
  bool bAvailable = false;  // false: this system has no such route
  int nResult = 0;
  uint32_t dwStatus = 0;
  std::string strName;
};

struct FileVerdicts {
  String16 strPath;
  bool bReadable = true;
  ModernVerdict modern;
  ExportVerdict classic;
  ExportVerdict system;
  std::vector<std::string> differences;  // one line per pair that disagrees
};

// Fills verdicts.differences from the three verdicts: verified or not, and
// for two that both verified, the signer's name when both have one
// (compared without regard to ASCII case, since the exports upper-case it).
void FindDifferences(FileVerdicts* pVerdicts);
