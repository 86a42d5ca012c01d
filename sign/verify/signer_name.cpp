/*
 * Turns the raw bytes of a certificate's common name into UTF-16 and delivers it whole or not at
 * all. ConvertSignerName screens null pointers and memory shortage, ConvertName picks the decoder
 * by tag, and WriteName makes the single copy into the caller's buffer. Decoding goes to temporary
 * storage first, so a refusal leaves that buffer untouched.
 */
#include "sign/verify/signer_name.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/ansi_text.h"

namespace {

// The value up to its first zero byte, as a C string.
std::string AsCString(const uint8_t* pb, uint32_t cb) {
  const void* pZero = std::memchr(pb, 0, cb);
  size_t cbText = pZero != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(pZero) - pb) : cb;
  return std::string(reinterpret_cast<const char*>(pb), cbText);
}

int WriteName(const Char16* pText, size_t cchText, Char16* pszName, uint32_t cchName) {
  // The terminator needs a unit too: three units of text require a capacity of 4.
  if (cchText + 1 > cchName) return VERIFY_OK_NO_NAME;
  std::memcpy(pszName, pText, cchText * sizeof(Char16));
  pszName[cchText] = 0;
  return VERIFY_OK;
}

int ConvertName(const CertificateRecord& signer, Char16* pszName, uint32_t cchName) {
  const uint8_t* pb = signer.pbSubjectCN;
  const uint32_t cb = signer.cbSubjectCN;
  switch (signer.dwSubjectCNTag) {
    case CN_TAG_PRINTABLE: {
      // The limit is on twice the byte count, not on the resulting text: a capacity of 520 takes
      // 260 bytes and refuses 261.
      if (2ull * cb > cchName) return VERIFY_OK_NO_NAME;
      // One unit per byte at most, and the terminator.
      std::vector<Char16> text(static_cast<size_t>(cb) + 1);
      if (!AnsiToUtf16(AsCString(pb, cb).c_str(), text.data(), text.size())) return VERIFY_OK_NO_NAME;
      return WriteName(text.data(), Length16(text.data()), pszName, cchName);
    }
    case CN_TAG_TELETEX: {
      if (2ull * cb > cchName) return VERIFY_OK_NO_NAME;
      String16 text = Utf8ToString16(AsCString(pb, cb));
      return WriteName(text.data(), text.size(), pszName, cchName);
    }
    case CN_TAG_BMP: {
      // Here bytes are compared with units, so 6 bytes pass a capacity of 6 and become 3 units.
      if (cb > cchName) return VERIFY_OK_NO_NAME;
      std::vector<Char16> text(cb / 2);
      for (uint32_t i = 0; i < cb / 2; ++i)
        text[i] = static_cast<Char16>((pb[2 * i] << 8) | pb[2 * i + 1]);
      return WriteName(text.data(), text.size(), pszName, cchName);
    }
    case CN_TAG_UTF8: {
      std::vector<Char16> text(cb);
      uint32_t cch = Utf8ToUtf16(pb, cb, text.data());
      return WriteName(text.data(), cch, pszName, cchName);
    }
    default:
      return VERIFY_OK_NO_NAME;
  }
}

}  // namespace

uint32_t Utf8ToUtf16(const uint8_t* pb, uint32_t cb, Char16* pOut) {
  uint32_t cch = 0;
  uint32_t i = 0;
  while (i < cb) {
    uint8_t b = pb[i];
    uint32_t cbSequence = (b & 0x80) == 0 ? 1 : (b & 0x20) == 0 ? 2 : 3;
    // Since i is below cb, the subtraction cannot wrap, as i + cbSequence could.
    if (cbSequence > cb - i) break;
    uint32_t unit;
    if (cbSequence == 1) {
      unit = b;
    } else if (cbSequence == 2) {
      unit = ((b & 0x1Fu) << 6) | (pb[i + 1] & 0x3Fu);
    } else {
      // E4 B8 AD gives 0x4000 | 0xE00 | 0x2D, which is 0x4E2D.
      unit = ((b & 0x0Fu) << 12) | ((pb[i + 1] & 0x3Fu) << 6) | (pb[i + 2] & 0x3Fu);
    }
    pOut[cch++] = static_cast<Char16>(unit);
    i += cbSequence;
  }
  return cch;
}

int ConvertSignerName(const CertificateRecord& signer, Char16* pszName, uint32_t cchName) {
  if (signer.pbSubjectCN == nullptr || pszName == nullptr) return VERIFY_OK_NO_NAME;
  try {
    return ConvertName(signer, pszName, cchName);
  } catch (const std::bad_alloc&) {
    return VERIFY_OK_NO_NAME;
  }
}
