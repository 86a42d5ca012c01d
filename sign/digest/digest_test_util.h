// Helpers shared by the digest tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One message of cb bytes and its expected digests, all as hex text. Tests compare the digests
// with ToHex output, so they must be in lower case.
struct DigestVector {
  uint32_t cb;
  const char* pszDataHex;
  const char* pszMd5Hex;
  const char* pszSha1Hex;
  const char* pszSha256Hex;
  const char* pszSha384Hex;
  const char* pszSha512Hex;
};

inline std::vector<uint8_t> FromHex(const std::string& strHex) {
  std::vector<uint8_t> bytes;
  // Takes two digits per byte; an odd last digit is dropped, so "abc" gives the single byte 0xab.
  for (size_t i = 0; i + 1 < strHex.size(); i += 2)
    bytes.push_back(uint8_t(std::stoul(strHex.substr(i, 2), nullptr, 16)));
  return bytes;
}

inline std::string ToHex(const uint8_t* pb, size_t cb) {
  static const char kDigits[] = "0123456789abcdef";
  std::string str;
  for (size_t i = 0; i < cb; ++i) {
    str += kDigits[pb[i] >> 4];
    str += kDigits[pb[i] & 15];
  }
  return str;
}

inline std::vector<uint8_t> Bytes(const std::string& str) {
  return std::vector<uint8_t>(str.begin(), str.end());
}

// Random messages with their digests as openssl computed them at build time.
inline const std::vector<DigestVector>& OpensslVectors() {
  // Built on the first call and shared by later ones; the rows come from the included list.
  static const std::vector<DigestVector> vectors = {
#include "digest_vectors.inc"
  };
  return vectors;
}
