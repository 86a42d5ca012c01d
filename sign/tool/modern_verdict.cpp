#include "sign/tool/modern_verdict.h"

// Placeholder until the modern verification core lands (not for main).
ModernVerdict ModernVerdictOf(const Char16*, const String16&) {
  ModernVerdict verdict;
  verdict.strReason = "modern profile not wired yet";
  return verdict;
}
