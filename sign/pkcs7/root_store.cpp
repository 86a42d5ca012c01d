/*
 * Fills and serves the two process-wide lists of trusted roots. LoadRootStore walks the subkeys of
 * a store key and appends without looking for duplicates, while AddRootCertificate takes one DER
 * certificate and first looks for its thumbprint. The accessors hand out references to the live
 * lists, so a later load, add or release changes what their holders see.
 */
#include "sign/pkcs7/root_store.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/machine_registry.h"
#include "sign/digest/sha1.h"

namespace {

// Can be longer than g_RootCertificates, so equal indexes need not mean the same root.
std::vector<std::string> g_RootThumbprints;
std::vector<RootCertificate> g_RootCertificates;

void LoadStoreKey(const char* pszStoreKey) {
  CMachineRegistryKey store;
  if (!store.Open(pszStoreKey)) return;
  char szName[ROOT_NAME_CAPACITY];
  std::vector<uint8_t> blob(ROOT_BLOB_CAPACITY);
  for (uint32_t nIndex = 0; store.EnumSubkey(nIndex, szName, sizeof szName); ++nIndex) {
    // Listed before its value is opened: a root whose "Blob" is missing, too long or unreadable
    // stays known by thumbprint.
    g_RootThumbprints.push_back(szName);
    std::string strPath = std::string(pszStoreKey) + szName + "\\";
    CMachineRegistryKey subkey;
    if (!subkey.Open(strPath.c_str())) continue;
    // Passed in as the capacity and used afterwards as the value's length, so it is set anew for
    // each subkey.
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
  // Swapping with an empty temporary also gives the memory back, which clear() would not.
  std::vector<std::string>().swap(g_RootThumbprints);
  std::vector<RootCertificate>().swap(g_RootCertificates);
}

std::string RootThumbprintOf(const uint8_t* pbCert, uint32_t cbCert) {
  uint8_t digest[20];
  Sha1Context context = {};
  Sha1Digest sha1;
  sha1.Reset(&context);
  if (cbCert != 0) sha1.Input(&context, pbCert, cbCert);
  sha1.Result(&context, digest);
  char szHex[2 * sizeof digest + 1];
  // Each pass writes two digits and a terminator that the next pass overwrites; the last
  // terminator lands in szHex[40].
  for (size_t i = 0; i < sizeof digest; ++i) std::snprintf(szHex + 2 * i, 3, "%02X", digest[i]);
  return szHex;
}

bool AddRootCertificate(const uint8_t* pbCert, uint32_t cbCert) {
  try {
    RootCertificate root;
    if (pbCert == nullptr || !ReadRootCertificate(pbCert, pbCert + cbCert, &root)) return false;
    std::string strThumbprint = RootThumbprintOf(pbCert, cbCert);
    // The comparison is case-sensitive, so it matches subkey names written in upper-case digits.
    if (std::find(g_RootThumbprints.begin(), g_RootThumbprints.end(), strThumbprint) !=
        g_RootThumbprints.end())
      return true;
    // Room first, so the two lists never end up one entry apart.
    g_RootThumbprints.reserve(g_RootThumbprints.size() + 1);
    g_RootCertificates.reserve(g_RootCertificates.size() + 1);
    // With room reserved, neither push_back allocates, so no bad_alloc can come between them.
    g_RootThumbprints.push_back(std::move(strThumbprint));
    g_RootCertificates.push_back(std::move(root));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
