// POSIX half of test_registry.h: a temporary folder tree.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/machine_registry.h"
#include "sign/pkcs7/root_store.h"
#include "sign/pkcs7/test_registry.h"

namespace fs = std::filesystem;

CTestRegistry::CTestRegistry() {
  // The root lists are emptied before the folder is set, so nothing read from an earlier registry
  // is answered for this one.
  ReleaseRootStore();
  static int s_nCount = 0;
  // The process id and the counter keep test runs and objects apart: the second object in process
  // 812 gets tv_roots_812_2.
  m_strBase = (fs::temp_directory_path() /
               ("tv_roots_" + std::to_string(::getpid()) + "_" + std::to_string(++s_nCount)))
                  .string();
  fs::remove_all(m_strBase);
  fs::create_directories(m_strBase);
  SetMachineRegistryFolder(m_strBase.c_str());
}

CTestRegistry::~CTestRegistry() {
  SetMachineRegistryFolder(nullptr);
  fs::remove_all(m_strBase);
  ReleaseRootStore();
}

// Each backslash ends a folder level and empty parts are skipped, so the trailing one adds no
// level: "A\B\" with the name "C" becomes A/B/C.
void CTestRegistry::AddKey(const char* pszStoreKey, const std::string& name,
                           const std::vector<uint8_t>* pBlob) {
  fs::path folder = m_strBase;
  std::string part;
  for (const char* p = pszStoreKey; *p != '\0'; ++p) {
    if (*p == '\\') {
      if (!part.empty()) folder /= part;
      part.clear();
    } else {
      part += *p;
    }
  }
  if (!part.empty()) folder /= part;
  folder /= name;
  fs::create_directories(folder);
  if (pBlob != nullptr) {
    std::ofstream(folder / "Blob", std::ios::binary)
        .write(reinterpret_cast<const char*>(pBlob->data()), static_cast<std::streamsize>(pBlob->size()));
  }
}
