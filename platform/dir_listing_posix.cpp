// POSIX implementation of dir_listing.h: opendir / readdir for a folder
// pattern, stat for the pattern of one entry.
#include "platform/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

bool StatIsDirectory(const std::string& path, bool* pbDirectory) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  *pbDirectory = S_ISDIR(st.st_mode);
  return true;
}

std::string WorkingFolder() {
  std::string buf(256, '\0');
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

// The absolute form of a path, folded lexically.
std::string AbsolutePath(const std::string& path) {
  std::string full;
  if (path.empty() || path[0] != '/') {
    full = WorkingFolder();
    full += '/';
  }
  full += path;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= full.size()) {
    size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    std::string part = full.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& part : parts) {
    out += '/';
    out += part;
  }
  if (out.empty()) out.push_back('/');
  // Keep a trailing separator: it marks "the folder itself".
  if (full.back() == '/' && out.back() != '/') out += '/';
  return out;
}

}  // namespace

uint32_t GetPathAttributes(const Char16* pszPath) {
  bool bDirectory = false;
  if (!StatIsDirectory(String16ToUtf8(pszPath), &bDirectory)) return ATTRIBUTES_INVALID;
  return bDirectory ? ATTRIBUTE_DIRECTORY : 0x80;  // 0x80: a normal file
}

bool GetFolderIdentity(const Char16* pszPath, FolderIdentity* pIdentity) {
  struct stat st;
  if (::stat(String16ToUtf8(pszPath).c_str(), &st) != 0) return false;
  pIdentity->qwVolume = static_cast<uint64_t>(st.st_dev);
  pIdentity->qwFile = static_cast<uint64_t>(st.st_ino);
  return true;
}

bool CDirListing::Open(const Char16* pszPattern) {
  Close();
  std::string full = AbsolutePath(String16ToUtf8(pszPattern));
  size_t nSep = full.rfind('/');
  std::string root = full.substr(0, nSep + 1);
  std::string last = full.substr(nSep + 1);

  if (last == "*.*") {
    m_hFind.Reset(::opendir(root.c_str()));
    if (!m_hFind.IsValid()) return false;
    m_strRoot = Utf8ToString16(root);
    return true;
  }
  // The pattern names one entry.
  bool bDirectory = false;
  if (last.empty() || !StatIsDirectory(full, &bDirectory)) return false;
  m_strRoot = Utf8ToString16(root);
  m_strName = Utf8ToString16(last);
  m_bDirectory = bDirectory;
  m_bPending = true;
  return true;
}

bool CDirListing::ReadNext() {
  DIR* pDir = m_hFind.Get();
  const dirent* pEntry = ::readdir(pDir);
  if (pEntry == nullptr) return false;
  m_strName = Utf8ToString16(pEntry->d_name);
  m_bLeadsNowhere = false;
  if (pEntry->d_type == DT_DIR) {
    m_bDirectory = true;
  } else if (pEntry->d_type == DT_REG) {
    m_bDirectory = false;
  } else {
    // A link counts as what it leads to; so does an entry of unknown type.
    struct stat st;
    bool bFollowed = ::fstatat(::dirfd(pDir), pEntry->d_name, &st, 0) == 0;
    m_bDirectory = bFollowed && S_ISDIR(st.st_mode);
    // A missing target, or a chain of links that never ends.
    if (!bFollowed && (errno == ENOENT || errno == ELOOP)) {
      m_bLeadsNowhere =
          ::fstatat(::dirfd(pDir), pEntry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    }
  }
  return true;
}
