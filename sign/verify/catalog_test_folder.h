// The system catalog folder as the tests see it: on POSIX a private tree
// that TV_SYSTEM_DIR points at, on Windows (Wine) the real folder of the
// prefix, where tests add catalogs under names of their own and remove them.
#pragma once

#include <filesystem>
#include <string>

#include "sign/verify/catalog_builder.h"

// The folder, created when missing, with the system directory pointing
// at it. Stays for the rest of the test program.
std::filesystem::path SystemCatalogFolder();

// Makes the system directory unusable (POSIX: an empty TV_SYSTEM_DIR) until
// the object goes; false on Windows, where that cannot be arranged.
class CNoSystemDirectory {
 public:
  CNoSystemDirectory();
  ~CNoSystemDirectory();
  CNoSystemDirectory(const CNoSystemDirectory&) = delete;
  CNoSystemDirectory& operator=(const CNoSystemDirectory&) = delete;
  bool Active() const { return m_bActive; }

 private:
  bool m_bActive = false;
  std::string m_strBefore;
};

// A fresh, empty scratch folder under the temporary directory.
std::filesystem::path MakeScratchFolder(const char* pszWhat);

void WriteFileBytes(const std::filesystem::path& path, const Bytes& data);
