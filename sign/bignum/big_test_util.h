// Helpers shared by the big-number tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sign/bignum/big_integer.h"

inline std::vector<uint8_t> HexBytes(const std::string& strHex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < strHex.size(); i += 2)
    bytes.push_back(uint8_t(std::stoul(strHex.substr(i, 2), nullptr, 16)));
  return bytes;
}

inline BigInteger BigFromHex(const std::string& strHex) {
  const std::vector<uint8_t> bytes = HexBytes(strHex);
  return BigFromBytes(bytes.data(), uint32_t(bytes.size()));
}

// The magnitude in as few bytes as it needs, as hex; "invalid" for a
// handle without one.
inline std::string BigToHex(const BigInteger& x) {
  if (!x.IsValid()) return "invalid";
  const uint32_t cb = (x.pMagnitude->BitLength() + 7) / 8;
  std::vector<uint8_t> bytes(cb);
  if (!BigToBytes(x, bytes.data(), cb)) return "does not fit";
  static const char kDigits[] = "0123456789abcdef";
  std::string str;
  for (uint8_t b : bytes) {
    str += kDigits[b >> 4];
    str += kDigits[b & 15];
  }
  return str;
}

// Loads words (least significant first) through SetWord, top down.
inline void LoadWords(BigMagnitude& mag, const std::vector<uint32_t>& words) {
  mag.SetSmall(0);
  for (size_t i = words.size(); i-- > 0;) mag.SetWord(uint32_t(i), words[i]);
}

inline std::vector<uint32_t> UsedWords(const BigMagnitude& mag) {
  return std::vector<uint32_t>(mag.pdwWords, mag.pdwWords + mag.cdwUsed);
}
