// sign-verify: every verdict on a signed file side by side.
//
//   sign-verify [--json] [--roots FILE|DIR]... [--catroot DIR]
//               [--time 'YYYY-MM-DD HH:MM:SS'] FILE...
//
// Exit status 0 when every file verified under the modern profile, 1 when
// at least one did not, 2 on a usage error or a file that cannot be read.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text16.h"

constexpr int VERIFY_EXIT_VERIFIED = 0;
constexpr int VERIFY_EXIT_NOT_VERIFIED = 1;
constexpr int VERIFY_EXIT_USAGE = 2;

struct VerifyOptions {
  bool bJson = false;
  bool bHelp = false;
  bool bVersion = false;
  std::vector<String16> roots;  // each --roots, in order
  String16 strCatroot;  // --catroot, empty when not given
  int64_t nTime = 0;    // --time as Unix seconds (UTC); 0 when not given: the clock's
  std::vector<String16> files;
};

// args excludes the program name. False with *pstrError set on a usage
// error.
bool ParseVerifyOptions(const std::vector<String16>& args, VerifyOptions* pOptions,
                        String16* pstrError);

// The catalog folder a --catroot names: DIR's {F750E6C3-...} subfolder when
// it has one (DIR is a CatRoot folder), else DIR itself.
String16 CatalogFolderOf(const String16& strCatroot);

String16 VerifyUsageText(bool bWindows);

int RunSignVerify(const std::vector<String16>& args);
