// POSIX side of catalog_test_folder.h: a private system directory.
#include <stdlib.h>

#include "sign/verify/catalog_test_folder.h"

namespace fs = std::filesystem;

fs::path SystemCatalogFolder() {
  static const fs::path s_root = [] {
    fs::path root = MakeScratchFolder("sysdir") / "system32";
    fs::create_directories(root);
    return root;
  }();
  setenv("TV_SYSTEM_DIR", s_root.c_str(), 1);
  fs::path folder = s_root / "CatRoot" / "{F750E6C3-38EE-11D1-85E5-00C04FC295EE}";
  fs::create_directories(folder);
  return folder;
}

CNoSystemDirectory::CNoSystemDirectory() {
  const char* psz = getenv("TV_SYSTEM_DIR");
  m_strBefore = psz != nullptr ? psz : "";
  setenv("TV_SYSTEM_DIR", "", 1);
  m_bActive = true;
}

CNoSystemDirectory::~CNoSystemDirectory() { setenv("TV_SYSTEM_DIR", m_strBefore.c_str(), 1); }
