// POSIX side of catalog_test_folder.h: a private system directory.
#include <stdlib.h>

#include "sign/verify/catalog_test_folder.h"

namespace fs = std::filesystem;

namespace {

// The private system directory, removed when the test program ends.
struct CScratchSystemDir {
  // root is built from scratch, so scratch has to stay declared first.
  CScratchSystemDir() : scratch(MakeScratchFolder("sysdir")), root(scratch / "system32") {
    fs::create_directories(root);
  }
  ~CScratchSystemDir() {
    std::error_code ec;
    fs::remove_all(scratch, ec);
  }
  fs::path scratch;
  fs::path root;
};

}  // namespace

// The directory is made on the first call only, but the variable is set on every call, replacing
// whatever another test left there.
fs::path SystemCatalogFolder() {
  static const CScratchSystemDir s_dir;
  setenv("TV_SYSTEM_DIR", s_dir.root.c_str(), 1);
  fs::path folder = s_dir.root / "CatRoot" / "{F750E6C3-38EE-11D1-85E5-00C04FC295EE}";
  fs::create_directories(folder);
  return folder;
}

CNoSystemDirectory::CNoSystemDirectory() {
  // The value is copied because the setenv below may invalidate the pointer. An unset variable is
  // remembered as empty.
  const char* psz = getenv("TV_SYSTEM_DIR");
  m_strBefore = psz != nullptr ? psz : "";
  setenv("TV_SYSTEM_DIR", "", 1);
  m_bActive = true;
}

CNoSystemDirectory::~CNoSystemDirectory() { setenv("TV_SYSTEM_DIR", m_strBefore.c_str(), 1); }
