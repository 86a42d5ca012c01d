// POSIX implementation of machine_registry.h: a folder tree stands in for
// HKEY_LOCAL_MACHINE.
#include "platform/machine_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string g_strRegistryFolder;

// The key path as a folder below the root: backslashes become slashes,
// empty components go. Components "." and ".." would leave the tree and
// name no key.
bool KeyFolder(const char* pszPath, std::string* pstrFolder) {
  if (g_strRegistryFolder.empty() || pszPath == nullptr) return false;
  std::string folder = g_strRegistryFolder;
  std::string part;
  for (const char* p = pszPath;; ++p) {
    if (*p == '\\' || *p == '\0') {
      if (part == "." || part == "..") return false;
      if (!part.empty()) folder += "/" + part;
      part.clear();
      if (*p == '\0') break;
    } else if (*p == '/') {
      return false;  // not a separator in a registry path, and no file name may hold it
    } else {
      part += *p;
    }
  }
  *pstrFolder = folder;
  return true;
}

}  // namespace

void SetMachineRegistryFolder(const char* pszFolder) {
  g_strRegistryFolder = pszFolder != nullptr ? pszFolder : "";
}

bool CMachineRegistryKey::Open(const char* pszPath) {
  Close();
  std::string folder;
  if (!KeyFolder(pszPath, &folder)) return false;
  DirHandle hDir(::opendir(folder.c_str()));
  if (!hDir.IsValid()) return false;
  std::vector<std::string> subkeys;
  while (dirent* pEntry = ::readdir(hDir.Get())) {
    if (std::strcmp(pEntry->d_name, ".") == 0 || std::strcmp(pEntry->d_name, "..") == 0) continue;
    struct stat st;
    std::string path = folder + "/" + pEntry->d_name;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) subkeys.push_back(pEntry->d_name);
  }
  hDir.Reset();
  std::sort(subkeys.begin(), subkeys.end());
  m_key.strFolder = folder;
  m_key.subkeys = std::move(subkeys);
  return true;
}

void CMachineRegistryKey::Close() {
  m_key.strFolder.clear();
  m_key.subkeys.clear();
}

bool CMachineRegistryKey::EnumSubkey(uint32_t nIndex, char* pszName, uint32_t cchName) {
  if (m_key.strFolder.empty() || nIndex >= m_key.subkeys.size()) return false;
  const std::string& name = m_key.subkeys[nIndex];
  if (name.size() + 1 > cchName) return false;
  std::memcpy(pszName, name.c_str(), name.size() + 1);
  return true;
}

bool CMachineRegistryKey::QueryValue(const char* pszValue, uint8_t* pbData, uint32_t* pcbData) {
  if (m_key.strFolder.empty() || pszValue == nullptr || std::strchr(pszValue, '/') != nullptr)
    return false;
  std::string path = m_key.strFolder + "/" + pszValue;
  FileHandle hFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!hFile.IsValid()) return false;
  struct stat st;
  bool bOk = ::fstat(hFile.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
             static_cast<uint64_t>(st.st_size) <= *pcbData;
  uint32_t cbRead = 0;
  while (bOk && cbRead < static_cast<uint64_t>(st.st_size)) {
    ssize_t n = ::read(hFile.Get(), pbData + cbRead, *pcbData - cbRead);
    if (n <= 0) break;  // the file shrank: what was read is the value
    cbRead += static_cast<uint32_t>(n);
  }
  if (!bOk) return false;
  *pcbData = cbRead;
  return true;
}
