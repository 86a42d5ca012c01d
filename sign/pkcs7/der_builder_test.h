// Hand-built DER for the reader's tests: small pieces that concatenate, and
// a certificate and a SignedData whose every part a test row can replace.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "sign/pkcs7/object_ids.h"

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The characters of a text as bytes.
inline Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The bytes a parsed view points at (none for a null pointer).
inline Bytes SpanBytes(const uint8_t* pb, uint32_t cb) { return pb ? Bytes(pb, pb + cb) : Bytes(); }

inline Bytes Cat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Tag, length (short form below 0x80, else 0x81..0x83 and the length
// bytes), content.
inline Bytes Tlv(uint8_t bTag, const Bytes& content) {
  Bytes out = {bTag};
  const size_t cb = content.size();
  if (cb < 0x80) {
    out.push_back(static_cast<uint8_t>(cb));
  } else if (cb <= 0xFF) {
    out.insert(out.end(), {0x81, static_cast<uint8_t>(cb)});
  } else if (cb <= 0xFFFF) {
    out.insert(out.end(), {0x82, static_cast<uint8_t>(cb >> 8), static_cast<uint8_t>(cb)});
  } else {
    out.insert(out.end(), {0x83, static_cast<uint8_t>(cb >> 16), static_cast<uint8_t>(cb >> 8),
                           static_cast<uint8_t>(cb)});
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

// Makes the first copy of element inside *pDer claim cbMore more content
// bytes than it has (its length short-form or 0x81), the lengths around it
// unchanged: it then runs past the element that holds it. False when the
// element is not there or its length cannot grow so.
inline bool Lengthen(Bytes* pDer, const Bytes& element, uint8_t cbMore) {
  const auto it = std::search(pDer->begin(), pDer->end(), element.begin(), element.end());
  if (it == pDer->end() || element.size() < 3) return false;
  const size_t nAt = static_cast<size_t>(it - pDer->begin()) + 1;
  const size_t nLength = (*pDer)[nAt] == 0x81 ? nAt + 1 : nAt;
  if ((*pDer)[nAt] > 0x81 || (nLength == nAt && (*pDer)[nLength] + cbMore >= 0x80) ||
      (*pDer)[nLength] + cbMore > 0xFF)
    return false;
  (*pDer)[nLength] = static_cast<uint8_t>((*pDer)[nLength] + cbMore);
  return true;
}

template <size_t N>
Bytes Oid(const uint8_t (&oid)[N]) {
  return Tlv(0x06, Bytes(oid, oid + N));
}
inline Bytes Seq(std::initializer_list<Bytes> parts) { return Tlv(0x30, Cat(parts)); }
inline Bytes Set(std::initializer_list<Bytes> parts) { return Tlv(0x31, Cat(parts)); }
inline Bytes Int(const Bytes& content) { return Tlv(0x02, content); }
inline Bytes Octets(const Bytes& content) { return Tlv(0x04, content); }
inline Bytes Null() { return {0x05, 0x00}; }
inline Bytes Filled(size_t cb, uint8_t b) { return Bytes(cb, b); }

template <size_t N>
Bytes AlgorithmId(const uint8_t (&oid)[N]) {
  return Seq({Oid(oid), Null()});
}

inline constexpr uint8_t OID_KP_SERVER_AUTH[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x01};
inline constexpr uint8_t OID_ORGANIZATION[] = {0x55, 0x04, 0x0A};
inline constexpr uint8_t OID_DATA[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};
inline constexpr uint8_t OID_CONTENT_TYPE[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x03};

// One attribute of a Name: SET { SEQUENCE { type, value } }.
template <size_t N>
Bytes Rdn(const uint8_t (&type)[N], uint8_t bStringTag, const char* sz) {
  const Bytes value(sz, sz + std::char_traits<char>::length(sz));
  return Set({Seq({Oid(type), Tlv(bStringTag, value)})});
}

// An extension: SEQUENCE { id, [critical,] OCTET STRING { value } }.
template <size_t N>
Bytes Extension(const uint8_t (&oid)[N], const Bytes& value, bool bCritical = false) {
  if (bCritical) return Seq({Oid(oid), Tlv(0x01, {0xFF}), Octets(value)});
  return Seq({Oid(oid), Octets(value)});
}

// A version 3 RSA certificate; every part can be replaced before Build().
struct CertificateParts {
  Bytes version = Tlv(0xA0, Int({0x02}));
  Bytes serial = Int({0x01, 0x23, 0x45});
  Bytes signature = AlgorithmId(OID_SHA1_WITH_RSA);
  Bytes issuer = Seq({Rdn(OID_COMMON_NAME, 0x13, "Test Issuer")});
  Bytes validity = Seq({Tlv(0x17, Bytes(13, '0')), Tlv(0x17, Bytes(13, '1'))});
  Bytes subject = Seq({Rdn(OID_ORGANIZATION, 0x0C, "Org"), Rdn(OID_COMMON_NAME, 0x0C, "Test Subject")});
  Bytes keyAlgorithm = AlgorithmId(OID_RSA);
  Bytes modulus = Int(Cat({{0x00}, Filled(128, 0xC5)}));
  Bytes exponent = Int({0x01, 0x00, 0x01});
  uint8_t bKeyUnusedBits = 0;
  Bytes afterKey;  // unique identifiers
  Bytes extensions = Tlv(0xA3, Seq({
      Extension(OID_BASIC_CONSTRAINTS, Seq({})),
      Extension(OID_SUBJECT_KEY_ID, Octets(Filled(20, 0x5C))),
      Extension(OID_AUTHORITY_KEY_ID,
                Seq({Tlv(0x80, Filled(20, 0xA4)), Tlv(0xA1, Seq({})), Tlv(0x82, {0x7E, 0x57})})),
  }));
  Bytes outerAlgorithm = AlgorithmId(OID_SHA1_WITH_RSA);
  Bytes signatureValue = Tlv(0x03, Cat({{0x00}, Filled(128, 0x51)}));

  Bytes Tbs() const {
    Bytes key = Seq({keyAlgorithm, Tlv(0x03, Cat({{bKeyUnusedBits}, Seq({modulus, exponent})}))});
    return Tlv(0x30, Cat({version, serial, signature, issuer, validity, subject, key, afterKey,
                          extensions}));
  }
  Bytes Build() const { return Tlv(0x30, Cat({Tbs(), outerAlgorithm, signatureValue})); }
};

// An Authenticode SignedData with one signer; every part can be replaced.
struct SignedDataParts {
  Bytes contentType = Oid(OID_SIGNED_DATA);
  Bytes version = Int({0x01});
  Bytes digestAlgorithms = Set({AlgorithmId(OID_SHA1)});
  Bytes indirectType = Oid(OID_INDIRECT_DATA);
  Bytes indirectData = Seq({Oid(OID_DATA), Seq({})});
  Bytes digestInfo = Seq({AlgorithmId(OID_SHA1), Octets(Filled(20, 0xD1))});
  Bytes certificates = Tlv(0xA0, CertificateParts{}.Build());
  Bytes afterCertificates;  // CRLs
  Bytes signerVersion = Int({0x01});
  Bytes issuerAndSerial = Seq({Seq({Rdn(OID_COMMON_NAME, 0x13, "Test Issuer")}), Int({0x01, 0x23, 0x45})});
  Bytes signerDigest = AlgorithmId(OID_SHA1);
  std::vector<Bytes> attributes = {
      Seq({Oid(OID_CONTENT_TYPE), Set({Oid(OID_INDIRECT_DATA)})}),
      Seq({Oid(OID_MESSAGE_DIGEST), Set({Octets(Filled(20, 0x3D))})}),
  };
  Bytes encryptionAlgorithm = AlgorithmId(OID_RSA);
  Bytes encryptedDigest = Octets(Filled(128, 0xED));

  Bytes SignerInfos() const {
    return Set({Seq({signerVersion, issuerAndSerial, signerDigest, Tlv(0xA0, Cat(attributes)),
                     encryptionAlgorithm, encryptedDigest})});
  }
  Bytes Build() const {
    const Bytes content = Seq({indirectData, digestInfo});
    const Bytes signedData = Tlv(0x30, Cat({version, digestAlgorithms,
                                            Seq({indirectType, Tlv(0xA0, content)}), certificates,
                                            afterCertificates, SignerInfos()}));
    return Seq({contentType, Tlv(0xA0, signedData)});
  }
};
