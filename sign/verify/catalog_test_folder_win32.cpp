// Windows side of catalog_test_folder.h: the real folder of the system.
#include "platform/win32_api.h"
#include "sign/verify/catalog_test_folder.h"

namespace fs = std::filesystem;

// Builds the catalog folder's path under the system directory and creates whatever part of it is
// missing before returning it; CNoSystemDirectory does nothing of its own here.
fs::path SystemCatalogFolder() {
  wchar_t sz[MAX_PATH];
  UINT cch = GetSystemDirectoryW(sz, MAX_PATH);
  fs::path folder = fs::path(std::wstring(sz, cch)) / "CatRoot" /
                    "{F750E6C3-38EE-11D1-85E5-00C04FC295EE}";
  fs::create_directories(folder);
  return folder;
}

CNoSystemDirectory::CNoSystemDirectory() = default;
CNoSystemDirectory::~CNoSystemDirectory() = default;
