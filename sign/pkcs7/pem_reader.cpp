#include "sign/pkcs7/pem_reader.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view PEM_BEGIN = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view PEM_END = "-----END CERTIFICATE-----";

// The value of a base64 character, -1 for anything else.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool DecodeBase64(const char* pch, size_t cch, std::vector<uint8_t>* pOut) {
  pOut->clear();
  pOut->reserve(cch / 4 * 3);
  uint32_t dwQuantum = 0;
  int nChars = 0;    // characters of the current quantum
  int nPadding = 0;  // '=' met; only more '=' and whitespace may follow
  for (size_t i = 0; i < cch; ++i) {
    const char c = pch[i];
    if (IsSpace(c)) continue;
    if (c == '=') {
      // One '=' after three characters, two after two.
      if (nChars + nPadding < 2) return false;
      ++nPadding;
      if (nChars + nPadding > 4) return false;
      continue;
    }
    const int nValue = Base64Value(c);
    if (nValue < 0 || nPadding != 0) return false;
    dwQuantum = (dwQuantum << 6) | static_cast<uint32_t>(nValue);
    if (++nChars == 4) {
      pOut->push_back(static_cast<uint8_t>(dwQuantum >> 16));
      pOut->push_back(static_cast<uint8_t>(dwQuantum >> 8));
      pOut->push_back(static_cast<uint8_t>(dwQuantum));
      dwQuantum = 0;
      nChars = 0;
    }
  }
  if (nPadding == 0) return nChars == 0;
  if (nChars + nPadding != 4) return false;
  // The bits the padding stands for must be zero (RFC 4648, section 3.5).
  if (nChars == 2) {
    if ((dwQuantum & 0x0F) != 0) return false;
    pOut->push_back(static_cast<uint8_t>(dwQuantum >> 4));
  } else {
    if ((dwQuantum & 0x03) != 0) return false;
    pOut->push_back(static_cast<uint8_t>(dwQuantum >> 10));
    pOut->push_back(static_cast<uint8_t>(dwQuantum >> 2));
  }
  return true;
}

bool LooksLikePem(const uint8_t* pb, size_t cb) {
  const std::string_view text(reinterpret_cast<const char*>(pb), cb);
  return text.find(PEM_BEGIN) != std::string_view::npos;
}

PemCertificates ReadPemCertificates(const uint8_t* pb, size_t cb) {
  PemCertificates result;
  if (pb == nullptr) return result;
  const std::string_view text(reinterpret_cast<const char*>(pb), cb);
  size_t nPos = 0;
  while (result.Certificates.size() < PEM_MAX_CERTIFICATES) {
    const size_t nBegin = text.find(PEM_BEGIN, nPos);
    if (nBegin == std::string_view::npos) break;
    const size_t nBody = nBegin + PEM_BEGIN.size();
    const size_t nEnd = text.find(PEM_END, nBody);
    if (nEnd == std::string_view::npos) {
      ++result.nBadBlocks;
      break;
    }
    nPos = nEnd + PEM_END.size();
    std::vector<uint8_t> der;
    if (nEnd - nBody > PEM_MAX_BLOCK_CHARS || !DecodeBase64(text.data() + nBody, nEnd - nBody, &der) ||
        der.empty()) {
      ++result.nBadBlocks;
      continue;
    }
    result.Certificates.push_back(std::move(der));
  }
  return result;
}
