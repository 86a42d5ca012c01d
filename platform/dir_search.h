// A directory search over one pattern, as the walk uses it.
//
// A pattern is either a folder followed by "*.*" (every entry of the folder,
// "." and ".." included, in the file system's order) or the path of one
// entry (that entry alone). Patterns of SEARCH_PATTERN_MAX characters or
// more are refused before any search. Each entry's full path is the
// absolute folder of the pattern followed by the entry's name.
//
// On POSIX the separator is "/", entries are folders when they lead to a
// folder (links included), and everything else counts as a file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text16.h"

#ifdef _WIN32
constexpr Char16 PATH_SEPARATOR = u'\\';
#else
constexpr Char16 PATH_SEPARATOR = u'/';
#endif

constexpr size_t SEARCH_PATTERN_MAX = 260;

// Attribute bits of a path; ATTRIBUTES_INVALID (every bit set) when they
// cannot be read.
constexpr uint32_t ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t ATTRIBUTES_INVALID = 0xFFFFFFFF;
uint32_t GetPathAttributes(const Char16* pszPath);

class DirSearch {
 public:
  DirSearch() = default;
  ~DirSearch() { Close(); }
  DirSearch(const DirSearch&) = delete;
  DirSearch& operator=(const DirSearch&) = delete;

  // Starts the search and moves to its first entry; false when it finds
  // nothing or cannot be started.
  bool Start(const String16& strPattern);
  // Moves to the next entry; false when there is none.
  bool Next();
  void Close();

  const String16& Name() const { return m_strName; }
  bool IsDirectory() const { return m_bDirectory; }
  bool IsDots() const { return m_strName == u"." || m_strName == u".."; }
  // The absolute folder of the pattern followed by the entry's name.
  String16 FullPath() const { return m_strRoot + m_strName; }

 private:
  bool Load();  // fills name and kind from the current OS entry

  String16 m_strRoot;  // absolute folder of the pattern, with its separator
  std::string m_strRootBytes;  // POSIX: the same folder as the system's bytes
  String16 m_strName;
  bool m_bDirectory = false;
  intptr_t m_hFind = -1;     // Win32 find handle; POSIX DIR*
  void* m_pData = nullptr;   // OS record of the current entry
  bool m_bSingle = false;    // POSIX: the pattern named one entry
};
