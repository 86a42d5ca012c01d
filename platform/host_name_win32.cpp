// Win32 implementation of host_name.h: the DNS host name, which is what a
// POSIX machine's name is too; the NetBIOS name when there is none.
#include "platform/host_name.h"

#include "platform/win32_api.h"

namespace {

String16 ComputerName(COMPUTER_NAME_FORMAT format) {
  wchar_t szName[256] = {};
  DWORD cch = sizeof szName / sizeof szName[0];
  if (!::GetComputerNameExW(format, szName, &cch) || cch >= sizeof szName / sizeof szName[0]) return String16();
  return String16(AsChar16(szName), cch);
}

}  // namespace

String16 GetHostName() {
  String16 strName = ComputerName(ComputerNameDnsHostname);
  return strName.empty() ? ComputerName(ComputerNameNetBIOS) : strName;
}
