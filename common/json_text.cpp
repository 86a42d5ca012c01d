#include "common/json_text.h"

#include <cstdio>

namespace {

void AppendEscape(std::string& out, Char16 c) {
  char sz[8];
  std::snprintf(sz, sizeof sz, "\\u%04x", static_cast<unsigned>(c));
  out += sz;
}

}  // namespace

std::string JsonString(std::u16string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    Char16 c = text[i];
    switch (c) {
      // continue moves the for loop on, skipping the tests below the switch.
      case u'"': out += "\\\""; continue;
      case u'\\': out += "\\\\"; continue;
      case u'\b': out += "\\b"; continue;
      case u'\f': out += "\\f"; continue;
      case u'\n': out += "\\n"; continue;
      case u'\r': out += "\\r"; continue;
      case u'\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      AppendEscape(out, c);
    } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Both halves are converted together as one character; without the extra step the low half
      // would be escaped again as a lone surrogate.
      out += String16ToUtf8(text.substr(i, 2));
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      AppendEscape(out, c);
    } else {
      out += String16ToUtf8(text.substr(i, 1));
    }
  }
  out += '"';
  return out;
}
