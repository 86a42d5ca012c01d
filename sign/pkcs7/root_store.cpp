#include "sign/pkcs7/root_store.h"

#include <new>

#include "platform/machine_registry.h"

namespace {

std::vector<std::string> g_RootThumbprints;
std::vector<RootCertificate> g_RootCertificates;

void LoadStoreKey(const char* pszStoreKey) {
  CMachineRegistryKey store;
  if (!store.Open(pszStoreKey)) return;
  char szName[ROOT_NAME_CAPACITY];
  std::vector<uint8_t> blob(ROOT_BLOB_CAPACITY);
  for (uint32_t nIndex = 0; store.EnumSubkey(nIndex, szName, sizeof szName); ++nIndex) {
    g_RootThumbprints.push_back(szName);
    std::string strPath = std::string(pszStoreKey) + szName + "\\";
    CMachineRegistryKey subkey;
    if (!subkey.Open(strPath.c_str())) continue;
    uint32_t cbBlob = ROOT_BLOB_CAPACITY;
    if (!subkey.QueryValue("Blob", blob.data(), &cbBlob)) continue;
    RootCertificate root;
    if (ReadRootBlob(blob.data(), cbBlob, &root)) g_RootCertificates.push_back(std::move(root));
  }
}

}  // namespace

const std::vector<std::string>& RootThumbprints() { return g_RootThumbprints; }
const std::vector<RootCertificate>& RootCertificates() { return g_RootCertificates; }

void LoadRootStore(const char* pszStoreKey) {
  // Memory running out only shortens what is read, like any other failure.
  try {
    LoadStoreKey(pszStoreKey);
  } catch (const std::bad_alloc&) {
  }
}

void ReleaseRootStore() {
  std::vector<std::string>().swap(g_RootThumbprints);
  std::vector<RootCertificate>().swap(g_RootCertificates);
}
