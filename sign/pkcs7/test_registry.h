// Registry certificate stores made for one test. On POSIX they are a
// temporary folder tree handed to the platform as HKEY_LOCAL_MACHINE; on
// Windows they are keys below HKEY_CURRENT_USER with HKEY_LOCAL_MACHINE
// redirected to them for this process, so no test writes to the machine's
// own stores. The root store's lists are emptied when the object is made
// and when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CTestRegistry {
 public:
  CTestRegistry();
  ~CTestRegistry();
  CTestRegistry(const CTestRegistry&) = delete;
  CTestRegistry& operator=(const CTestRegistry&) = delete;

  // Adds the subkey pszName to the store key (as ROOT_STORE_KEY, with its
  // trailing backslash), with a "Blob" value when pBlob is given.
  void AddKey(const char* pszStoreKey, const std::string& name, const std::vector<uint8_t>* pBlob);

 private:
  std::string m_strBase;
  [[maybe_unused]] void* m_hBase = nullptr;
};

// A "Blob" value holding the certificate as property 32, after a few other
// properties when bOthersFirst (as the system writes them: a hash, a
// friendly name).
std::vector<uint8_t> MakeRootBlob(const std::vector<uint8_t>& certificate, bool bOthersFirst);

// The SHA-1 thumbprint of the bytes as 40 upper-case hexadecimal digits.
std::string Thumbprint(const std::vector<uint8_t>& certificate);

std::vector<uint8_t> ReadFileBytes(const std::string& path);

// The Unix seconds that a fetched cache's fetch-time.txt holds (the time its
// files were fetched, which the tests verify them at); 0 when missing.
int64_t ReadFetchTime(const std::string& path);

// $TV_BINARY_DIR/fixtures/<sub>/<name>: the files the build made for tests.
std::string FixturePath(const char* pszSub, const std::string& name);
// The bytes of that file (none when it cannot be read).
std::vector<uint8_t> ReadFixture(const char* pszSub, const std::string& name);
// key=value lines of a fixture description (.txt beside the fixture).
std::string DescriptionValue(const std::string& path, const std::string& key);
std::vector<uint8_t> HexBytes(const std::string& hex);
