/*
 * Makes the root blobs and thumbprints that tests put into the registry, and reads their fixture
 * files. The readers report failure through an empty vector, a zero or a marker string, so callers
 * must check what they get.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "sign/digest/digest_stream.h"
#include "sign/pkcs7/rsa_signature.h"
#include "sign/pkcs7/test_registry.h"

namespace {

void AppendProperty(std::vector<uint8_t>& blob, uint32_t dwId, const std::vector<uint8_t>& data) {
  // id, then 1 in the reserved field (the encoding type some readers want),
  // then the length.
  for (uint32_t dw : {dwId, 1u, static_cast<uint32_t>(data.size())}) {
    // Writes the least significant byte first whatever the host's byte order: id 32 becomes 20 00
    // 00 00.
    for (int i = 0; i < 4; ++i) blob.push_back(static_cast<uint8_t>(dw >> (8 * i)));
  }
  blob.insert(blob.end(), data.begin(), data.end());
}

}  // namespace

std::vector<uint8_t> MakeRootBlob(const std::vector<uint8_t>& certificate, bool bOthersFirst) {
  std::vector<uint8_t> blob;
  if (bOthersFirst) {
    // Filler properties of 20 and 10 data bytes; a reader has to use each stored length to reach
    // the certificate under id 32.
    AppendProperty(blob, 3, std::vector<uint8_t>(20, 0xAB));
    AppendProperty(blob, 11, {'T', 0, 'e', 0, 's', 0, 't', 0, 0, 0});
  }
  AppendProperty(blob, 32, certificate);
  return blob;
}

std::string Thumbprint(const std::vector<uint8_t>& certificate) {
  uint8_t digest[20];
  ComputeDigest(DIGEST_SHA1, certificate.data(), static_cast<uint32_t>(certificate.size()), digest);
  std::string hex;
  // Two digits and the terminating zero. The fixed width keeps leading zeros, so 20 bytes always
  // give 40 characters.
  char sz[3];
  for (uint8_t b : digest) {
    std::snprintf(sz, sizeof sz, "%02X", b);
    hex += sz;
  }
  return hex;
}

// One read of the known size: a byte-at-a-time copy goes through the
// stream's small buffer, a system call per 512 bytes under mingw's runtime,
// which over the real signed files cost seconds under Wine.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  // Opening at the end makes tellg return the file's size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff cbFile = in.tellg();
  // Covers an empty file as well as tellg's -1 on failure.
  if (cbFile <= 0) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(cbFile));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), cbFile)) return {};
  return bytes;
}

int64_t ReadFetchTime(const std::string& path) {
  std::ifstream in(path);
  long long nSeconds = 0;
  // A missing file and text that is not a number both give 0.
  return in >> nSeconds ? static_cast<int64_t>(nSeconds) : 0;
}

std::string FixturePath(const char* pszSub, const std::string& name) {
  // Falls back to the current directory when the variable is not set.
  const char* pszDir = std::getenv("TV_BINARY_DIR");
  return std::string(pszDir != nullptr ? pszDir : ".") + "/fixtures/" + pszSub + "/" + name;
}

std::vector<uint8_t> ReadFixture(const char* pszSub, const std::string& name) {
  return ReadFileBytes(FixturePath(pszSub, name));
}

std::string DescriptionValue(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // The equals sign is part of the comparison, so key "a" does not match the line "ab=1". The
    // first matching line wins.
    if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
  }
  return "<missing " + key + ">";
}

std::vector<uint8_t> HexBytes(const std::string& hex) {
  std::vector<uint8_t> out;
  // Takes digits in pairs and drops an odd last one: "0A1" gives the single byte 0A.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}
