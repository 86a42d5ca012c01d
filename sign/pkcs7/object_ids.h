// The object identifiers the signature reader recognises, as the content
// octets of their OBJECT IDENTIFIER elements. An identifier matches only
// with exactly its length and bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sign/pkcs7/der_reader.h"
#include "sign/pkcs7/digest_kind.h"

inline constexpr uint8_t OID_SIGNED_DATA[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
inline constexpr uint8_t OID_SHA1[] = {0x2B, 0x0E, 0x03, 0x02, 0x1A};
inline constexpr uint8_t OID_MD5[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x05};
inline constexpr uint8_t OID_MESSAGE_DIGEST[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x04};
inline constexpr uint8_t OID_COMMON_NAME[] = {0x55, 0x04, 0x03};
inline constexpr uint8_t OID_AUTHORITY_KEY_ID_OLD[] = {0x55, 0x1D, 0x01};
inline constexpr uint8_t OID_AUTHORITY_KEY_ID[] = {0x55, 0x1D, 0x23};
inline constexpr uint8_t OID_SUBJECT_KEY_ID[] = {0x55, 0x1D, 0x0E};
inline constexpr uint8_t OID_MD5_WITH_RSA[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x04};
inline constexpr uint8_t OID_SHA1_WITH_RSA[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x05};

// True when the content of an identifier element is exactly oid.
template <size_t N>
bool IsObjectId(const DerElement& element, const uint8_t (&oid)[N]) {
  return element.cbContent == N && std::memcmp(element.pbContent, oid, N) == 0;
}

// MD5 or SHA-1 named by a digest algorithm identifier, else DIGEST_NONE.
inline DigestKind DigestKindOfObjectId(const DerElement& element) {
  if (IsObjectId(element, OID_SHA1)) return DIGEST_SHA1;
  if (IsObjectId(element, OID_MD5)) return DIGEST_MD5;
  return DIGEST_NONE;
}

// Timestamps: the RFC 3161 token attribute of an Authenticode signer, the
// PKCS#9 countersignature, the token's content type and signing time.
inline constexpr uint8_t OID_RFC3161_TIMESTAMP[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x03, 0x03, 0x01};
inline constexpr uint8_t OID_COUNTERSIGNATURE[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x06};
inline constexpr uint8_t OID_SIGNING_TIME[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x05};
inline constexpr uint8_t OID_TST_INFO[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x10, 0x01, 0x04};
