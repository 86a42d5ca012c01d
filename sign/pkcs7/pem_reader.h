// Certificates in PEM text: the blocks between "-----BEGIN CERTIFICATE-----"
// and "-----END CERTIFICATE-----", base64-decoded. Text outside the blocks
// (the comments of a bundle) is passed over; other block types are too.
//
// The decoder is strict about what it reads (the 64 base64 characters,
// whitespace between them, '=' padding only at the end) and bounded: at
// most PEM_MAX_CERTIFICATES blocks are taken and a block's text may not
// exceed PEM_MAX_BLOCK_CHARS, so no input can make it allocate more than a
// fixed multiple of its own size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t PEM_MAX_CERTIFICATES = 4096;
constexpr size_t PEM_MAX_BLOCK_CHARS = 1u << 20;

// Standard base64 (RFC 4648, section 4) of pch..+cch, whitespace ignored,
// into *pOut (replaced). False for any other character, padding anywhere
// but at the end, or a length that is not a whole number of quanta.
bool DecodeBase64(const char* pch, size_t cch, std::vector<uint8_t>* pOut);

// True when the bytes hold a PEM certificate block's opening line.
bool LooksLikePem(const uint8_t* pb, size_t cb);

struct PemCertificates {
  std::vector<std::vector<uint8_t>> Certificates;  // DER, in the order of the text
  uint32_t nBadBlocks = 0;  // certificate blocks that did not decode or had no end line
};

// Every certificate block of the text. Never fails: what does not decode
// is counted in nBadBlocks.
PemCertificates ReadPemCertificates(const uint8_t* pb, size_t cb);
