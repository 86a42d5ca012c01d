// Walks arbitrary bytes as nested DER elements, entering every constructed
// element, and checks that each element stays inside the input. The same
// bytes are read as the text form of a UTC time (sign-verify --time): what
// that reader accepts must be written back as exactly the same text.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/pkcs7/span_check.h"
#include "sign/pkcs7/der_reader.h"
#include "sign/pkcs7/der_time.h"

namespace {

void Walk(const uint8_t* pb, const uint8_t* pbLimit, const uint8_t* pbBegin,
          const uint8_t* pbEnd, int nDepth) {
  DerCursor cursor(pb, pbEnd);
  while (cursor.Before(pbLimit)) {
    const uint8_t* pbBefore = cursor.Pos();
    DerElement element;
    if (!cursor.ReadAny(&element)) return;
    if (element.pbNext <= pbBefore) __builtin_trap();  // no progress
    CheckSpan(element.pbContent, element.cbContent, pbBegin, pbEnd);
    if (element.pbNext != element.pbContent + element.cbContent) __builtin_trap();
    if ((element.bTag & 0x20) != 0 && nDepth < 16) {
      Walk(element.pbContent, element.pbNext, pbBegin, pbEnd, nDepth + 1);
    }
  }
}

void CheckTimeText(const uint8_t* pb, size_t cb) {
  int64_t nSeconds = 0;
  if (!ReadUtcTimeText(reinterpret_cast<const char*>(pb), cb, &nSeconds)) return;
  char szText[DER_TIME_TEXT_CHARS];
  if (!FormatUtcTime(nSeconds, szText, sizeof szText) || std::strlen(szText) != cb ||
      std::memcmp(szText, pb, cb) != 0)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Walk(data, data + size, data, data + size, 0);
  CheckTimeText(data, size);
  return 0;
}
