// POSIX implementation of dir_search.h: opendir / readdir for a folder
// pattern, stat for the pattern of one entry. Relative patterns are made
// absolute against the working folder, with "." and ".." folded away as
// the path's text says (links are not resolved).
#include "platform/dir_search.h"

#include <dirent.h>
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

bool DirSearch::Start(const String16& strPattern) {
  Close();
  if (strPattern.size() >= SEARCH_PATTERN_MAX) return false;
  std::string full = AbsolutePath(String16ToUtf8(strPattern));
  size_t nSep = full.rfind('/');
  std::string root = full.substr(0, nSep + 1);
  std::string last = full.substr(nSep + 1);
  m_strRootBytes = root;
  m_strRoot = Utf8ToString16(root);

  if (last == "*.*") {
    DIR* pDir = ::opendir(root.c_str());
    if (pDir == nullptr) return false;
    m_hFind = reinterpret_cast<intptr_t>(pDir);
    return Next();
  }
  // The pattern names one entry.
  bool bDirectory = false;
  if (last.empty() || !StatIsDirectory(full, &bDirectory)) return false;
  m_bSingle = true;
  m_strName = Utf8ToString16(last);
  m_bDirectory = bDirectory;
  return true;
}

bool DirSearch::Next() {
  if (m_bSingle || m_hFind == -1) return false;
  errno = 0;
  struct dirent* pEntry = ::readdir(reinterpret_cast<DIR*>(m_hFind));
  if (pEntry == nullptr) return false;
  m_pData = pEntry;
  return Load();
}

bool DirSearch::Load() {
  const auto* pEntry = static_cast<const struct dirent*>(m_pData);
  m_strName = Utf8ToString16(pEntry->d_name);
  if (pEntry->d_type == DT_DIR) {
    m_bDirectory = true;
  } else if (pEntry->d_type == DT_LNK || pEntry->d_type == DT_UNKNOWN) {
    // A link counts as what it leads to, as a folder junction does.
    bool bDirectory = false;
    m_bDirectory = StatIsDirectory(m_strRootBytes + pEntry->d_name, &bDirectory) && bDirectory;
  } else {
    m_bDirectory = false;
  }
  return true;
}

void DirSearch::Close() {
  if (m_hFind != -1) ::closedir(reinterpret_cast<DIR*>(m_hFind));
  m_hFind = -1;
  m_pData = nullptr;
  m_bSingle = false;
}
