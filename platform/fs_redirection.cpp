// The text rule of fs_redirection.h, the same on every system so that it is
// tested everywhere.
#include "platform/fs_redirection.h"

namespace {

Char16 LowerAscii(Char16 c) { return c >= u'A' && c <= u'Z' ? static_cast<Char16>(c - u'A' + u'a') : c; }

bool StartsWithNoCase(const String16& str, const String16& strHead) {
  if (str.size() < strHead.size()) return false;
  for (size_t i = 0; i < strHead.size(); ++i) {
    if (LowerAscii(str[i]) != LowerAscii(strHead[i])) return false;
  }
  return true;
}

}  // namespace

String16 SpellThroughSysnative(const String16& strFullPath, const String16& strWindowsDir) {
  // back() below needs a string that is not empty.
  if (strWindowsDir.empty()) return strFullPath;
  String16 strFolder = strWindowsDir;
  if (strFolder.back() != u'\\') strFolder += u'\\';
  size_t nName = strFolder.size();
  strFolder += u"system32";
  if (!StartsWithNoCase(strFullPath, strFolder)) return strFullPath;
  // The match must end at a name's end: "System32x" stays as it is, while the bare folder passes.
  if (strFullPath.size() > strFolder.size() && strFullPath[strFolder.size()] != u'\\') return strFullPath;
  // For "C:\Windows" nName is 11 and strFolder has 19 characters, so "C:\Windows\System32\a.exe"
  // becomes "C:\Windows\" + "Sysnative" + "\a.exe".
  return strFullPath.substr(0, nName) + u"Sysnative" + strFullPath.substr(strFolder.size());
}
