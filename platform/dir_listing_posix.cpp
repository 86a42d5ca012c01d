// POSIX implementation of dir_listing.h: the pattern's folder is read with
// readdir. An entry counts as a folder when it is one or links to one, as a
// Windows search reports a folder link with the directory attribute.
#include "platform/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace {

DIR* AsDir(intptr_t h) { return reinterpret_cast<DIR*>(h); }

}  // namespace

bool CDirListing::Open(const Char16* pszPattern) {
  Close();
  std::u16string_view pattern(pszPattern);
  constexpr std::u16string_view kAll = u"/*.*";
  if (pattern.size() < kAll.size() || pattern.substr(pattern.size() - kAll.size()) != kAll) {
    return false;
  }
  std::string folder = String16ToUtf8(pattern.substr(0, pattern.size() - kAll.size() + 1));
  DIR* pDir = ::opendir(folder.c_str());
  if (pDir == nullptr) return false;
  m_hFind = reinterpret_cast<intptr_t>(pDir);
  return true;
}

bool CDirListing::Next() {
  if (m_hFind == 0) return false;
  DIR* pDir = AsDir(m_hFind);
  const dirent* pEntry = ::readdir(pDir);
  if (pEntry == nullptr) return false;
  m_strName = Utf8ToString16(pEntry->d_name);
  if (pEntry->d_type == DT_DIR) {
    m_bDirectory = true;
  } else if (pEntry->d_type == DT_REG) {
    m_bDirectory = false;
  } else {
    struct stat st;
    m_bDirectory = ::fstatat(::dirfd(pDir), pEntry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
  }
  return true;
}

void CDirListing::Close() {
  if (m_hFind != 0) ::closedir(AsDir(m_hFind));
  m_hFind = 0;
  m_bPending = false;
  m_strName.clear();
  m_bDirectory = false;
}
