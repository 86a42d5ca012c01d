// Hand-built timestamps for the tests and the fuzz seeds: an outer
// SignerInfo whose unauthenticated attributes carry RFC 3161 tokens and
// PKCS#9 countersignatures, every part replaceable. Imprints are SHA-1 of
// the outer encryptedDigest unless a row says otherwise.
#pragma once

#include <vector>

#include "sign/pkcs7/der_builder_test.h"
#include "sign/digest/digest_stream.h"
#include "sign/pkcs7/rsa_signature.h"

inline constexpr uint8_t OID_MD2_FOR_TESTS[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x02};

inline Bytes Sha1Of(const Bytes& bytes) {
  Bytes digest(DIGEST_SHA1);
  ComputeDigest(DIGEST_SHA1, bytes.data(), static_cast<uint32_t>(bytes.size()), digest.data());
  return digest;
}

inline Bytes Attribute(const Bytes& oid, std::initializer_list<Bytes> values) {
  return Seq({oid, Tlv(0x31, Cat(values))});
}

// A SignerInfo; attributes are whole attribute SEQUENCEs.
struct SignerInfoParts {
  Bytes version = Int({0x01});
  Bytes signerId = Seq({Seq({Rdn(OID_COMMON_NAME, 0x13, "Test TSA")}), Int({0x0F})});
  Bytes digestAlgorithm = AlgorithmId(OID_SHA1);
  std::vector<Bytes> authAttrs;
  bool bAuthAttrs = true;
  Bytes signatureAlgorithm = AlgorithmId(OID_RSA);
  Bytes encryptedDigest = Octets(Filled(64, 0xE5));
  std::vector<Bytes> unauthAttrs;
  Bytes trailing;

  Bytes Build() const {
    Bytes out = Cat({version, signerId, digestAlgorithm});
    if (bAuthAttrs) out = Cat({out, Tlv(0xA0, Cat(authAttrs))});
    out = Cat({out, signatureAlgorithm, encryptedDigest});
    if (!unauthAttrs.empty()) out = Cat({out, Tlv(0xA1, Cat(unauthAttrs))});
    return Tlv(0x30, Cat({out, trailing}));
  }
};

// The outer signature value the timestamps below cover.
inline Bytes OuterSignatureValue() { return Filled(128, 0x5A); }

// An RFC 3161 token (ContentInfo) over the outer signature value.
struct TokenParts {
  Bytes imprintAlgorithm = AlgorithmId(OID_SHA1);
  Bytes imprint = Octets(Sha1Of(OuterSignatureValue()));
  Bytes genTime = Tlv(0x18, Text("20240315101112.5Z"));
  Bytes contentType = Oid(OID_TST_INFO);
  Bytes certificates = Tlv(0xA0, CertificateParts{}.Build());
  bool bSignerDigestsTstInfo = true;  // the signer's messageDigest is SHA-1 of the TSTInfo

  Bytes TstInfo() const {
    return Seq({Int({0x01}), Oid(OID_DATA), Seq({imprintAlgorithm, imprint}), Int({0x12, 0x34}),
                genTime});
  }
  Bytes Build() const {
    const Bytes tstInfo = TstInfo();
    SignerInfoParts signer;
    signer.version = Int({0x01});
    const Bytes digest = bSignerDigestsTstInfo ? Sha1Of(tstInfo) : Filled(20, 0x00);
    signer.authAttrs = {Attribute(Oid(OID_CONTENT_TYPE), {Oid(OID_TST_INFO)}),
                        Attribute(Oid(OID_MESSAGE_DIGEST), {Octets(digest)})};
    const Bytes signedData =
        Seq({Int({0x03}), Set({AlgorithmId(OID_SHA1)}),
             Seq({contentType, Tlv(0xA0, Octets(tstInfo))}), certificates, Set({signer.Build()})});
    return Seq({Oid(OID_SIGNED_DATA), Tlv(0xA0, signedData)});
  }
};

// A PKCS#9 countersignature (a SignerInfo) over the outer signature value.
inline SignerInfoParts CountersignatureParts(const Bytes& signingTime) {
  SignerInfoParts counter;
  counter.authAttrs = {
      Attribute(Oid(OID_CONTENT_TYPE), {Oid(OID_DATA)}),
      Attribute(Oid(OID_SIGNING_TIME), {signingTime}),
      Attribute(Oid(OID_MESSAGE_DIGEST), {Octets(Sha1Of(OuterSignatureValue()))}),
  };
  return counter;
}

// The outer signer carrying the given unauthenticated attributes.
inline Bytes OuterSignerInfo(std::vector<Bytes> unauthAttrs) {
  SignerInfoParts outer;
  outer.signerId = Seq({Seq({Rdn(OID_COMMON_NAME, 0x13, "Test Issuer")}), Int({0x01, 0x23, 0x45})});
  outer.authAttrs = {Attribute(Oid(OID_MESSAGE_DIGEST), {Octets(Filled(20, 0x3D))})};
  outer.encryptedDigest = Octets(OuterSignatureValue());
  outer.unauthAttrs = std::move(unauthAttrs);
  return outer.Build();
}

inline Bytes TokenAttribute(const TokenParts& token) {
  return Attribute(Oid(OID_RFC3161_TIMESTAMP), {token.Build()});
}
inline Bytes CounterAttribute(const SignerInfoParts& counter) {
  return Attribute(Oid(OID_COUNTERSIGNATURE), {counter.Build()});
}
