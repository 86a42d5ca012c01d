/*
 * Converts between UTF-8 and UTF-16 so that bytes which are not valid UTF-8 survive the round
 * trip. Each such byte becomes a lone low surrogate from 0xDC80 to 0xDCFF, which the way back
 * turns into the same byte again. Both directions copy the leading ASCII run directly, then go on
 * one code point at a time.
 */
#include "platform/text16.h"

#include <cstdint>

namespace {

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

size_t DecodeUtf8(std::string_view bytes, uint32_t* pCodePoint) {
  if (bytes.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  unsigned char b0 = p[0];
  if (b0 < 0x80) {
    *pCodePoint = b0;
    return 1;
  }
  size_t n;
  uint32_t cp;
  uint32_t min;
  // The lead byte gives the length n and the top bits of cp; min is the smallest code point that
  // needs that length.
  if ((b0 & 0xE0) == 0xC0) {
    n = 2; cp = b0 & 0x1F; min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3; cp = b0 & 0x0F; min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4; cp = b0 & 0x07; min = 0x10000;
  } else {
    // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a sequence.
    return 0;
  }
  if (bytes.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Overlong forms are refused: C0 80 decodes to 0, below the min of 0x80. Encoded surrogates are
  // refused too, so ED B2 80 cannot pass for the escape 0xDC80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *pCodePoint = cp;
  return n;
}

void AppendUtf16(String16* pstr, uint32_t nCodePoint) {
  if (nCodePoint >= 0x10000) {
    nCodePoint -= 0x10000;
    *pstr += static_cast<Char16>(0xD800 + (nCodePoint >> 10));
    *pstr += static_cast<Char16>(0xDC00 + (nCodePoint & 0x3FF));
  } else {
    *pstr += static_cast<Char16>(nCodePoint);
  }
}

String16 Utf8ToString16(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // Names and paths are mostly ASCII, which converts one to one.
  size_t i = 0;
  while (i < bytes.size() && p[i] < 0x80) ++i;
  String16 out(p, p + i);
  out.reserve(bytes.size());
  while (i < bytes.size()) {
    uint32_t cp = 0;
    size_t n = DecodeUtf8(bytes.substr(i), &cp);
    if (n == 0) {
      // Byte 0xFF becomes 0xDCFF. Only one byte is consumed, so decoding resumes at the very next
      // one.
      out += static_cast<Char16>(0xDC00 + p[i]);  // p[i] >= 0x80 here
      i += 1;
      continue;
    }
    AppendUtf16(&out, cp);
    i += n;
  }
  return out;
}

std::string String16ToUtf8(std::u16string_view text) {
  // Names and paths are mostly ASCII, which converts one to one.
  size_t i = 0;
  while (i < text.size() && text[i] < 0x80) ++i;
  std::string out(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(i));
  out.reserve(text.size());
  for (; i < text.size(); ++i) {
    uint32_t c = text[i];
    // Pairs are tested before the escape range, because the low half of a real pair may itself lie
    // in 0xDC80 to 0xDCFF.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      out += static_cast<char>(c - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // Other lone surrogates stand for no byte, so they become the replacement character and are
      // lost.
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

size_t Length16(const Char16* psz) {
  size_t n = 0;
  while (psz[n] != 0) ++n;
  return n;
}

bool EqualsAscii(std::u16string_view text, std::string_view ascii) {
  if (text.size() != ascii.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // Without the cast, a byte above 0x7F would be negative where char is signed and could not
    // equal its 16-bit counterpart.
    if (text[i] != static_cast<unsigned char>(ascii[i])) return false;
  }
  return true;
}
