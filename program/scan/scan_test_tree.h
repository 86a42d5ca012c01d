// Temporary folder trees for the scan's tests: made fresh per test, removed
// afterwards; paths in the form the walk reports them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/dir_listing.h"
#include "platform/text16.h"
#include "samples/sample_image.h"

#ifdef _WIN32
#include "platform/win32_api.h"
#endif

class CTestTree {
 public:
  CTestTree() {
    std::random_device rd;
    m_root = std::filesystem::temp_directory_path() /
             ("tv-scan-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(m_root);
    // The walk reports absolute paths with links resolved as the system
    // names them; take the canonical form so the tests compare like with like.
    m_root = std::filesystem::canonical(m_root);
  }
  ~CTestTree() {
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }
  CTestTree(const CTestTree&) = delete;
  CTestTree& operator=(const CTestTree&) = delete;

  // Path of a relative name ("a/b.exe") in the walk's form.
  String16 Path(const std::string& strRelative = "") const {
    String16 str = Root16();
    for (char c : strRelative) str += c == '/' ? PATH_SEPARATOR : static_cast<Char16>(c);
    return str;
  }
  // The root folder with a trailing separator.
  String16 Root16() const {
    String16 str = Native16(m_root);
    if (str.back() != PATH_SEPARATOR) str += PATH_SEPARATOR;
    return str;
  }
  std::string Utf8(const std::string& strRelative = "") const { return String16ToUtf8(Path(strRelative)); }

  void Folder(const std::string& strRelative) { std::filesystem::create_directories(m_root / strRelative); }
  void File(const std::string& strRelative, const std::vector<uint8_t>& bytes) {
    auto path = m_root / strRelative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void Worm(const std::string& strRelative, int nSignature = 5) {
    File(strRelative, BuildSampleImage(nSignature));
  }
  void Clean(const std::string& strRelative) { File(strRelative, BuildSampleImage(-1)); }
  const std::filesystem::path& Root() const { return m_root; }

  // A symbolic link at strLink (relative) to strTarget (relative), a
  // folder or a file; false when links cannot be made here. On Windows
  // through CreateSymbolicLinkW, as the standard library there makes none
  // (Wine 8 makes none either, and says it did: the link must be there).
  bool Link(const std::string& strTarget, const std::string& strLink, bool bFolder = true) {
    std::filesystem::path target = m_root / strTarget, link = m_root / strLink;
#ifdef _WIN32
    constexpr DWORD ALLOW_UNPRIVILEGED = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    DWORD dwFlags = ALLOW_UNPRIVILEGED | (bFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    return CreateSymbolicLinkW(link.c_str(), target.c_str(), dwFlags) != 0 &&
           GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    std::error_code ec;
    if (bFolder) {
      std::filesystem::create_directory_symlink(target, link, ec);
    } else {
      std::filesystem::create_symlink(target, link, ec);
    }
    return !ec;
#endif
  }

  static String16 Native16(const std::filesystem::path& path) {
    if constexpr (sizeof(std::filesystem::path::value_type) == 2) {
      const auto& native = path.native();
      return String16(reinterpret_cast<const Char16*>(native.data()), native.size());
    } else {
      return Utf8ToString16(std::string(reinterpret_cast<const char*>(path.native().data()),
                                        path.native().size()));
    }
  }

 private:
  std::filesystem::path m_root;
};

inline std::string U8(const String16& str) { return String16ToUtf8(str); }
