// The object identifiers the signature reader recognises, as the content
// octets of their OBJECT IDENTIFIER elements. An identifier matches only
// with exactly its length and bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sign/pkcs7/der_reader.h"
#include "sign/digest/digest_kind.h"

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
// The older OIW identifiers of the same two algorithms (1.3.14.3.2.3 and
// 1.3.14.3.2.29), still found in certificates issued long ago.
inline constexpr uint8_t OID_MD5_WITH_RSA_OIW[] = {0x2B, 0x0E, 0x03, 0x02, 0x03};
inline constexpr uint8_t OID_SHA1_WITH_RSA_OIW[] = {0x2B, 0x0E, 0x03, 0x02, 0x1D};
// Catalogs: the certificate trust list (1.3.6.1.4.1.311.10.1) and the
// member attribute holding the digest, indirect data (1.3.6.1.4.1.311.2.1.4).
inline constexpr uint8_t OID_TRUST_LIST[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x0A, 0x01};
inline constexpr uint8_t OID_INDIRECT_DATA[] = {0x2B, 0x06, 0x01, 0x04, 0x01,
                                                0x82, 0x37, 0x02, 0x01, 0x04};

// What the modern profile reads besides: the SHA-2 digests, RSA signature
// algorithms over them, the key and signature algorithms it recognises only
// to report them as not supported, key usages and nested signatures.
inline constexpr uint8_t OID_SHA256[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
inline constexpr uint8_t OID_SHA384[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02};
inline constexpr uint8_t OID_SHA512[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03};
inline constexpr uint8_t OID_RSA[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
inline constexpr uint8_t OID_RSA_PSS[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0A};
inline constexpr uint8_t OID_SHA256_WITH_RSA[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B};
inline constexpr uint8_t OID_SHA384_WITH_RSA[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0C};
inline constexpr uint8_t OID_SHA512_WITH_RSA[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0D};
inline constexpr uint8_t OID_EC_PUBLIC_KEY[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};
inline constexpr uint8_t OID_ECDSA_PREFIX[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04};  // ecdsa-with-*
inline constexpr uint8_t OID_EXT_KEY_USAGE[] = {0x55, 0x1D, 0x25};
inline constexpr uint8_t OID_BASIC_CONSTRAINTS[] = {0x55, 0x1D, 0x13};
inline constexpr uint8_t OID_KEY_USAGE[] = {0x55, 0x1D, 0x0F};
inline constexpr uint8_t OID_CERTIFICATE_POLICIES[] = {0x55, 0x1D, 0x20};
inline constexpr uint8_t OID_NAME_CONSTRAINTS[] = {0x55, 0x1D, 0x1E};
inline constexpr uint8_t OID_ANY_EXT_KEY_USAGE[] = {0x55, 0x1D, 0x25, 0x00};
inline constexpr uint8_t OID_KP_CODE_SIGNING[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x03};
inline constexpr uint8_t OID_KP_TIME_STAMPING[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x08};
inline constexpr uint8_t OID_NESTED_SIGNATURE[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x04, 0x01};

// True when the content of an identifier element is exactly oid.
template <size_t N>
bool IsObjectId(const DerElement& element, const uint8_t (&oid)[N]) {
  return element.cbContent == N && std::memcmp(element.pbContent, oid, N) == 0;
}

// The same test for a span that holds an identifier's content.
template <size_t N>
bool IsObjectIdBytes(const uint8_t* pb, uint32_t cb, const uint8_t (&oid)[N]) {
  return pb != nullptr && cb == N && std::memcmp(pb, oid, N) == 0;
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

// The digest of an RSA certificate signature algorithm: md5WithRSAEncryption
// and sha1WithRSAEncryption, or their OIW forms (the same algorithms under
// older identifiers); DIGEST_NONE for any other.
inline DigestKind SignatureDigestOfObjectId(const DerElement& element) {
  if (IsObjectId(element, OID_SHA1_WITH_RSA) || IsObjectId(element, OID_SHA1_WITH_RSA_OIW))
    return DIGEST_SHA1;
  if (IsObjectId(element, OID_MD5_WITH_RSA) || IsObjectId(element, OID_MD5_WITH_RSA_OIW))
    return DIGEST_MD5;
  return DIGEST_NONE;
}

// The modern profile's digests: MD5, SHA-1 and the SHA-2 family.
inline DigestKind ModernDigestKindOfObjectId(const DerElement& element) {
  if (IsObjectId(element, OID_SHA256)) return DIGEST_SHA256;
  if (IsObjectId(element, OID_SHA384)) return DIGEST_SHA384;
  if (IsObjectId(element, OID_SHA512)) return DIGEST_SHA512;
  return DigestKindOfObjectId(element);
}

// The modern profile's RSA certificate signatures: the classic ones and
// sha256/384/512WithRSAEncryption.
inline DigestKind ModernSignatureDigestOfObjectId(const DerElement& element) {
  if (IsObjectId(element, OID_SHA256_WITH_RSA)) return DIGEST_SHA256;
  if (IsObjectId(element, OID_SHA384_WITH_RSA)) return DIGEST_SHA384;
  if (IsObjectId(element, OID_SHA512_WITH_RSA)) return DIGEST_SHA512;
  return SignatureDigestOfObjectId(element);
}

// An ECDSA signature algorithm (1.2.840.10045.4.*).
inline bool IsEcdsaSignatureOid(const DerElement& element) {
  return element.cbContent > sizeof OID_ECDSA_PREFIX &&
         std::memcmp(element.pbContent, OID_ECDSA_PREFIX, sizeof OID_ECDSA_PREFIX) == 0;
}
