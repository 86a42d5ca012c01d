/*
 * Builds DER certificates from editable parts and checks what the parser keeps of them, which
 * malformed ones it refuses, and where it says the next element starts. Most cases are table rows:
 * a row changes one default set of parts, a shared test body builds and parses the bytes, then
 * runs the row's own check on the record. The first table is parsed with the classic profile only;
 * the second runs the same bytes through both profiles and checks the modern record. Separate
 * tests cover bounds, nesting, name constraints and direct calls of the name and key readers.
 * Records hold spans into the built bytes, so those bytes must stay alive and unmoved until the
 * checks are done.
 */
#include "sign/pkcs7/certificate.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "sign/pkcs7/der_builder_test.h"

namespace {


TEST(ParseCertificate, ReadsEveryFieldOfAVersion3Certificate) {
  const CertificateParts parts;
  // The record points into this buffer, so it must outlive every check below and must not be
  // resized.
  const Bytes der = parts.Build();
  const uint8_t* pbEnd = der.data() + der.size();
  CertificateRecord record;
  const uint8_t* pbNext = nullptr;
  ASSERT_TRUE(ParseCertificate(der.data(), pbEnd, &record, &pbNext));

  EXPECT_EQ(pbNext, pbEnd);
  EXPECT_EQ(record.pbEncoded, der.data());
  EXPECT_EQ(record.cbEncoded, der.size());
  // Built a second time from the same parts, so the content can be compared without trusting the
  // parser's own lengths; the address check that follows pins where the span starts.
  const Bytes tbs = parts.Tbs();
  EXPECT_EQ(SpanBytes(record.pbToBeSigned, record.cbToBeSigned), tbs);
  EXPECT_EQ(record.pbToBeSigned, der.data() + 4);  // after 30 82 xx xx
  EXPECT_EQ(SpanBytes(record.pbSerialNumber, record.cbSerialNumber), Bytes({0x01, 0x23, 0x45}));
  EXPECT_EQ(SpanBytes(record.pbIssuerName, record.cbIssuerName),
            Rdn(OID_COMMON_NAME, 0x13, "Test Issuer"));
  EXPECT_EQ(SpanBytes(record.pbIssuerCN, record.cbIssuerCN), Text("Test Issuer"));
  EXPECT_EQ(record.dwIssuerCNTag, 0x13u);
  // The subject's first RDN is an organisation; the common name follows.
  EXPECT_EQ(SpanBytes(record.pbSubjectCN, record.cbSubjectCN), Text("Test Subject"));
  EXPECT_EQ(record.dwSubjectCNTag, 0x0Cu);
  // The expected 128 bytes are one fewer than the INTEGER holds, because the parser drops the
  // first content byte. The exponent below keeps all of its bytes.
  EXPECT_EQ(SpanBytes(record.pbModulus, record.cbModulus), Filled(128, 0xC5));
  EXPECT_EQ(SpanBytes(record.pbExponent, record.cbExponent), Bytes({0x01, 0x00, 0x01}));
  EXPECT_EQ(SpanBytes(record.pbSubjectKeyId, record.cbSubjectKeyId), Filled(20, 0x5C));
  EXPECT_EQ(SpanBytes(record.pbAuthorityKeyId, record.cbAuthorityKeyId), Filled(20, 0xA4));
  EXPECT_EQ(SpanBytes(record.pbAuthoritySerial, record.cbAuthoritySerial), Bytes({0x7E, 0x57}));
  EXPECT_EQ(record.nSignatureDigest, DIGEST_SHA1);
  EXPECT_EQ(SpanBytes(record.pbSignature, record.cbSignature), Filled(128, 0x51));
}

// One case of the classic table. The callbacks are std::function, not plain pointers, because some
// checks are lambdas that carry their expected values with them. The name becomes part of the
// test's name, so it must be unique in the table and use only letters, digits and underscores.
struct CertificateRow {
  const char* szName;
  std::function<void(CertificateParts&)> change;
  bool bParses;
  std::function<void(const CertificateRecord&)> check;  // when it parses
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name when a case fails;
// without it the message would show the raw bytes of the struct.
void PrintTo(const CertificateRow& row, std::ostream* os) { *os << row.szName; }

// Fills the check column of rows that must fail. The test body calls a check only after a
// successful parse, so this one is not reached there.
void NoCheck(const CertificateRecord&) {}

// Wraps the listed extensions in a SEQUENCE inside context tag 3, the form a certificate's
// extensions field takes. An empty list still gives both wrappers, A3 02 30 00, which is not the
// same case as leaving the field out.
Bytes Extensions(std::initializer_list<Bytes> list) { return Tlv(0xA3, Tlv(0x30, Cat(list))); }

// What makes a certificate an issuer: version, basic constraints (critical
// or not, with or without a path length) and the keyCertSign bit of its key
// usage. Extensions that do not read grant nothing and fail nothing.
struct IssuerFields {
  // The rows fill this by position, so the order of the fields matters. For example {3, true,
  // true, 256, true, true} means version 3, basic constraints present with cA set, path length
  // 256, key usage present with keyCertSign set. Swapping two of the bools here would still
  // compile and silently change what the rows expect.
  uint32_t nVersion;
  bool bBasicConstraints, bCa;
  int32_t nPathLength;
  bool bKeyUsage, bKeyCertSign;
};

// Takes and captures the fields by value: the braced argument in a row is a temporary that is gone
// long before the test runs the returned check.
std::function<void(const CertificateRecord&)> Expect(IssuerFields f) {
  return [f](const CertificateRecord& r) {
    EXPECT_EQ(r.nVersion, f.nVersion);
    EXPECT_EQ(r.bBasicConstraints, f.bBasicConstraints);
    EXPECT_EQ(r.bCertificateAuthority, f.bCa);
    EXPECT_EQ(r.nPathLength, f.nPathLength);
    EXPECT_EQ(r.bKeyUsage, f.bKeyUsage);
    EXPECT_EQ(r.bKeyCertSign, f.bKeyCertSign);
  };
}

// The content is what stands inside the SEQUENCE. Empty content is a valid extension that leaves
// cA at its default, FALSE.
Bytes BasicConstraints(const Bytes& content, bool bCritical) {
  return Extension(OID_BASIC_CONSTRAINTS, Tlv(0x30, content), bCritical);
}

// An extension no checker knows (1.3.6.1.4.1.55555.1).
inline constexpr uint8_t OID_UNKNOWN_FOR_TESTS[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x83, 0xB2, 0x03, 0x01};

// Checks the flag and not the parse result: an unknown critical extension does not fail the parse,
// it only marks the record for the chain walk to refuse.
std::function<void(const CertificateRecord&)> ExpectUnknownCritical(bool bUnknownCritical) {
  return [bUnknownCritical](const CertificateRecord& r) {
    EXPECT_EQ(r.bUnknownCritical, bUnknownCritical);
  };
}

// Each row starts from a fresh default certificate, so it states only its difference. Some
// expectations therefore rest on the defaults: the row that only spoils the version still expects
// basic constraints present without cA and no key usage, which come from the default extensions.
// Changing those defaults changes what such rows mean. That same row expects version 3 for a
// version field that does not read, so a damaged field cannot pass a certificate off as version 1.
const CertificateRow kCertificateRows[] = {
    {"unknown_extension_marked_critical",
     [](CertificateParts& p) {
       p.extensions =
           Extensions({BasicConstraints({}, false), Extension(OID_UNKNOWN_FOR_TESTS, Null(), true)});
     },
     true, ExpectUnknownCritical(true)},
    {"processed_extensions_critical_and_unknown_ones_not",
     [](CertificateParts& p) {
       // Every extension marked critical here is one the chain walk counts as processed,
       // certificate policies included, and the unknown one is not critical. The flag needs both
       // conditions at once, unknown and critical, so it stays false.
       p.extensions = Extensions({BasicConstraints({}, true),
                                  Extension(OID_KEY_USAGE, Tlv(0x03, {0x07, 0x80}), true),
                                  Extension(OID_EXT_KEY_USAGE, Tlv(0x30, Oid(OID_KP_CODE_SIGNING)), true),
                                  Extension(OID_CERTIFICATE_POLICIES, Tlv(0x30, {}), true),
                                  Extension(OID_UNKNOWN_FOR_TESTS, Null(), false)});
     },
     true, ExpectUnknownCritical(false)},
    {"issuer_fields_of_a_ca_with_path_length_and_key_usage",
     [](CertificateParts& p) {
       // The path length is the two-byte INTEGER 01 00, which is 256, so a reader that kept only
       // one byte would show up. In the key usage, 01 says one bit is unused and 06 is binary
       // 00000110; counted from the top bit as 0, that sets bits 5 and 6, and bit 5 is
       // keyCertSign.
       p.extensions = Extensions({BasicConstraints(Cat({Tlv(0x01, {0xFF}), Int({0x01, 0x00})}), true),
                                  Extension(OID_KEY_USAGE, Tlv(0x03, {0x01, 0x06}), true)});
     },
     true, Expect({3, true, true, 256, true, true})},
    {"issuer_fields_of_an_end_entity",
     [](CertificateParts& p) {
       // Here key usage has seven unused bits and the value 80, so only bit 0 is set: the
       // extension is present but keyCertSign is not. The empty basic constraints likewise count
       // as present with cA false, and -1 stands for no path length.
       p.extensions = Extensions({BasicConstraints({}, false),
                                  Extension(OID_KEY_USAGE, Tlv(0x03, {0x07, 0x80}))});
     },
     true, Expect({3, true, false, -1, true, false})},
    {"issuer_fields_of_a_version_1_certificate",
     [](CertificateParts& p) {
       // Both fields go, because a version 1 certificate has neither. The record then has to
       // report version 1 with nothing present, not merely nothing granted.
       p.version.clear();
       p.extensions.clear();
     },
     true, Expect({1, false, false, -1, false, false})},
    {"basic_constraints_that_do_not_read_grant_nothing",
     [](CertificateParts& p) {
       // Both values have the wrong type: an INTEGER where the SEQUENCE belongs and an OCTET
       // STRING where the BIT STRING belongs. The presence flags must still be set, since a chain
       // walk that took these for absent could apply the rules for certificates without them.
       p.extensions = Extensions({Extension(OID_BASIC_CONSTRAINTS, Int({0x01})),
                                  Extension(OID_KEY_USAGE, Octets({}))});
     },
     true, Expect({3, true, false, -1, true, false})},
    {"negative_path_length_grants_nothing",
     [](CertificateParts& p) {
       // The INTEGER FF is -1 in two's complement, the very value the record uses for no path
       // length. Stored as it is, it would read as no limit at all, so the extension counts as
       // unreadable and even its TRUE cA is dropped.
       p.extensions = Extensions({BasicConstraints(Cat({Tlv(0x01, {0xFF}), Int({0xFF})}), true)});
     },
     true, Expect({3, true, false, -1, false, false})},
    {"unreadable_version_asks_the_most",
     [](CertificateParts& p) { p.version = Tlv(0xA0, Null()); }, true,
     Expect({3, true, false, -1, false, false})},
    {"version1_without_version_field", [](CertificateParts& p) { p.version.clear(); }, true,
     [](const CertificateRecord& r) {
       // With no version field the serial number is the first element of the tbsCertificate, so
       // looking for the version must not consume it.
       EXPECT_EQ(SpanBytes(r.pbSerialNumber, r.cbSerialNumber), Bytes({0x01, 0x23, 0x45}));
     }},
    {"modulus_of_129_bytes_loses_its_first_byte_whatever_it_is",
     [](CertificateParts& p) { p.modulus = Int(Cat({{0x7F}, Filled(128, 0xC5)})); }, true,
     [](const CertificateRecord& r) {
       // The INTEGER holds 1 + 128 = 129 bytes and starts with 7F, not with the usual zero sign
       // byte. The parser drops the first byte without looking at it, which leaves 128.
       EXPECT_EQ(r.cbModulus, 128u);
       EXPECT_EQ(SpanBytes(r.pbModulus, r.cbModulus), Filled(128, 0xC5));
     }},
    {"modulus_of_one_byte_is_empty", [](CertificateParts& p) { p.modulus = Int({0x00}); }, true,
     [](const CertificateRecord& r) {
       // One content byte less the dropped one leaves length 0 with a pointer that is still set.
       // An INTEGER with no content has no byte to drop, and 0 - 1 would wrap around in an
       // unsigned length, which is why the next row must fail.
       EXPECT_NE(r.pbModulus, nullptr);
       EXPECT_EQ(r.cbModulus, 0u);
     }},
    {"empty_modulus_fails", [](CertificateParts& p) { p.modulus = Tlv(0x02, {}); }, false, NoCheck},
    {"key_with_unused_bits_fails", [](CertificateParts& p) { p.bKeyUnusedBits = 1; }, false,
     NoCheck},
    {"empty_key_bit_string_fails",
     [](CertificateParts& p) {
       // The key algorithm carries extra elements here, so the first thing after the identifier is
       // a BIT STRING with no content. The 00 and the key SEQUENCE that follow it are bait: a
       // reader that took the unused-bits byte without checking the length would find zero there
       // and read a whole key from outside the BIT STRING.
       p.keyAlgorithm = Cat({AlgorithmId(OID_RSA), Tlv(0x03, {}), {0x00},
                             Seq({p.modulus, p.exponent})});
     },
     false, NoCheck},
    {"key_not_a_bit_string_fails",
     [](CertificateParts& p) { p.keyAlgorithm = Cat({AlgorithmId(OID_RSA), Octets({0x00})}); },
     false, NoCheck},
    {"serial_missing_fails", [](CertificateParts& p) { p.serial.clear(); }, false, NoCheck},
    {"issuer_not_a_sequence_fails", [](CertificateParts& p) { p.issuer = Set({}); }, false,
     NoCheck},
    {"unique_identifier_hides_the_extensions",
     [](CertificateParts& p) { p.afterKey = Tlv(0x81, {0x00, 0x42}); }, true,
     [](const CertificateRecord& r) {
       // Tag 81 is a unique identifier placed between the key and the extensions. The parser looks
       // for the extensions right after the key, finds another tag and leaves their fields empty
       // without failing. The signature is still found, so its place does not depend on how far
       // the reading inside the tbsCertificate got.
       EXPECT_EQ(r.pbSubjectKeyId, nullptr);
       EXPECT_EQ(r.pbAuthorityKeyId, nullptr);
       EXPECT_EQ(r.pbAuthoritySerial, nullptr);
       EXPECT_EQ(r.nSignatureDigest, DIGEST_SHA1);
     }},
    {"no_extensions", [](CertificateParts& p) { p.extensions.clear(); }, true,
     [](const CertificateRecord& r) {
       EXPECT_EQ(r.pbSubjectKeyId, nullptr);
       EXPECT_EQ(r.pbAuthorityKeyId, nullptr);
     }},
    {"empty_extension_list", [](CertificateParts& p) { p.extensions = Extensions({}); }, true,
     [](const CertificateRecord& r) { EXPECT_EQ(r.pbSubjectKeyId, nullptr); }},
    {"critical_subject_key_id_fails",
     [](CertificateParts& p) {
       // The identifier itself is well formed, so only the critical flag can be what makes this
       // fail. The authority identifier in the next row is built the same way.
       p.extensions = Extensions({Extension(OID_SUBJECT_KEY_ID, Octets(Filled(20, 1)), true)});
     },
     false, NoCheck},
    {"critical_authority_key_id_fails",
     [](CertificateParts& p) {
       p.extensions = Extensions(
           {Extension(OID_AUTHORITY_KEY_ID, Seq({Tlv(0x80, Filled(20, 1))}), true)});
     },
     false, NoCheck},
    {"critical_other_extension_is_skipped",
     [](CertificateParts& p) {
       // The critical flag is an extra BOOLEAN between the identifier and the value. Reading the
       // second extension correctly shows that it was stepped over and that the walk went on.
       p.extensions = Extensions({Extension(OID_BASIC_CONSTRAINTS, Seq({}), true),
                                  Extension(OID_SUBJECT_KEY_ID, Octets({0x11}))});
     },
     true,
     [](const CertificateRecord& r) {
       EXPECT_EQ(SpanBytes(r.pbSubjectKeyId, r.cbSubjectKeyId), Bytes({0x11}));
     }},
    {"old_authority_key_id_identifier",
     [](CertificateParts& p) {
       // The older identifier fills the same fields as the current one. The serial, tag 82, stands
       // before the key identifier, tag 80, so the parts are recognised by tag and not by
       // position.
       p.extensions = Extensions(
           {Extension(OID_AUTHORITY_KEY_ID_OLD, Seq({Tlv(0x82, {0x09}), Tlv(0x80, {0x0A})}))});
     },
     true,
     [](const CertificateRecord& r) {
       EXPECT_EQ(SpanBytes(r.pbAuthorityKeyId, r.cbAuthorityKeyId), Bytes({0x0A}));
       EXPECT_EQ(SpanBytes(r.pbAuthoritySerial, r.cbAuthoritySerial), Bytes({0x09}));
     }},
    {"later_identifiers_replace_earlier_ones",
     [](CertificateParts& p) {
       // Two of each kind, with the second authority extension under the older identifier, so the
       // two identifiers also replace each other. That second one has a key identifier but no
       // serial. The earlier serial 03 must go as well, or the record would pair key identifier 05
       // with a serial from a different extension.
       p.extensions = Extensions({
           Extension(OID_SUBJECT_KEY_ID, Octets({0x01})),
           Extension(OID_AUTHORITY_KEY_ID, Seq({Tlv(0x80, {0x02}), Tlv(0x82, {0x03})})),
           Extension(OID_SUBJECT_KEY_ID, Octets({0x04})),
           Extension(OID_AUTHORITY_KEY_ID_OLD, Seq({Tlv(0x80, {0x05})})),
       });
     },
     true,
     [](const CertificateRecord& r) {
       EXPECT_EQ(SpanBytes(r.pbSubjectKeyId, r.cbSubjectKeyId), Bytes({0x04}));
       EXPECT_EQ(SpanBytes(r.pbAuthorityKeyId, r.cbAuthorityKeyId), Bytes({0x05}));
       EXPECT_EQ(r.pbAuthoritySerial, nullptr);  // the later extension had none
     }},
    {"extension_not_a_sequence_fails",
     [](CertificateParts& p) { p.extensions = Extensions({Oid(OID_SUBJECT_KEY_ID)}); }, false,
     NoCheck},
    {"extension_without_identifier_fails",
     [](CertificateParts& p) { p.extensions = Extensions({Seq({Octets({0x01})})}); }, false,
     NoCheck},
    {"extensions_without_sequence_fail",
     [](CertificateParts& p) { p.extensions = Tlv(0xA3, Octets({})); }, false, NoCheck},
    {"subject_key_id_not_nested_octets_fails",
     [](CertificateParts& p) {
       // A subject key identifier is an OCTET STRING inside the extension's own OCTET STRING. Here
       // the 20 key bytes stand there bare, and 5C is not the OCTET STRING tag 04.
       p.extensions = Extensions({Extension(OID_SUBJECT_KEY_ID, Filled(20, 0x5C))});
     },
     false, NoCheck},
    {"authority_key_id_not_a_sequence_fails",
     [](CertificateParts& p) {
       p.extensions = Extensions({Extension(OID_AUTHORITY_KEY_ID, Octets(Filled(20, 1)))});
     },
     false, NoCheck},
    {"md5_signed", [](CertificateParts& p) { p.outerAlgorithm = AlgorithmId(OID_MD5_WITH_RSA); },
     true, [](const CertificateRecord& r) { EXPECT_EQ(r.nSignatureDigest, DIGEST_MD5); }},
    // The OIW identifiers name the same two algorithms.
    {"sha1_signed_under_the_oiw_identifier",
     [](CertificateParts& p) { p.outerAlgorithm = AlgorithmId(OID_SHA1_WITH_RSA_OIW); }, true,
     [](const CertificateRecord& r) { EXPECT_EQ(r.nSignatureDigest, DIGEST_SHA1); }},
    {"md5_signed_under_the_oiw_identifier",
     [](CertificateParts& p) { p.outerAlgorithm = AlgorithmId(OID_MD5_WITH_RSA_OIW); }, true,
     [](const CertificateRecord& r) { EXPECT_EQ(r.nSignatureDigest, DIGEST_MD5); }},
    // The bare OIW SHA-1 digest identifier is no signature algorithm.
    {"sha1_digest_identifier_is_no_signature_algorithm",
     [](CertificateParts& p) { p.outerAlgorithm = AlgorithmId(OID_SHA1); }, true,
     [](const CertificateRecord& r) { EXPECT_EQ(r.nSignatureDigest, DIGEST_NONE); }},
    {"other_signature_algorithm_keeps_the_signature",
     [](CertificateParts& p) { p.outerAlgorithm = AlgorithmId(OID_SHA256_WITH_RSA); }, true,
     [](const CertificateRecord& r) {
       // The classic digest stays empty for an algorithm the classic checks do not know, but the
       // signature bytes are kept. A set pbSignature therefore does not mean that nSignatureDigest
       // names a digest.
       EXPECT_EQ(r.nSignatureDigest, DIGEST_NONE);
       EXPECT_EQ(SpanBytes(r.pbSignature, r.cbSignature), Filled(128, 0x51));
     }},
    {"signature_with_unused_bits_is_no_signature",
     [](CertificateParts& p) { p.signatureValue = Tlv(0x03, {0x01, 0x51}); }, true,
     [](const CertificateRecord& r) {
       // The default algorithm before the BIT STRING reads well, yet the digest is dropped along
       // with the signature: when the signature value does not read, neither field is set.
       EXPECT_EQ(r.nSignatureDigest, DIGEST_NONE);
       EXPECT_EQ(r.pbSignature, nullptr);
     }},
    {"empty_signature_bit_string_is_no_signature",
     // The zero byte after it is no unused-bits count: it lies outside the
     // BIT STRING, and taking it would make the signature 2^32 - 1 bytes long.
     [](CertificateParts& p) { p.signatureValue = Cat({Tlv(0x03, {}), {0x00}}); }, true,
     [](const CertificateRecord& r) {
       EXPECT_EQ(r.pbSignature, nullptr);
       EXPECT_EQ(r.cbSignature, 0u);
     }},
    {"signature_algorithm_without_identifier_is_no_signature",
     [](CertificateParts& p) { p.outerAlgorithm = Seq({Null()}); }, true,
     [](const CertificateRecord& r) {
       EXPECT_EQ(r.nSignatureDigest, DIGEST_NONE);
       EXPECT_EQ(r.pbSignature, nullptr);
     }},
    {"no_outer_signature_at_all",
     [](CertificateParts& p) {
       // The certificate element now ends right after the tbsCertificate. It still parses, and the
       // test body also checks that the next element is placed exactly at the end.
       p.outerAlgorithm.clear();
       p.signatureValue.clear();
     },
     true,
     [](const CertificateRecord& r) {
       EXPECT_EQ(r.nSignatureDigest, DIGEST_NONE);
       EXPECT_EQ(r.pbSignature, nullptr);
     }},
    {"subject_without_common_name", [](CertificateParts& p) {
       p.subject = Seq({Rdn(OID_ORGANIZATION, 0x0C, "Org")});
     }, true, [](const CertificateRecord& r) {
       // A missing common name is no failure and concerns only the name it is missing from; the
       // issuer's must still be there.
       EXPECT_EQ(r.pbSubjectCN, nullptr);
       EXPECT_NE(r.pbIssuerCN, nullptr);
     }},
    {"empty_subject", [](CertificateParts& p) { p.subject = Seq({}); }, true,
     [](const CertificateRecord& r) { EXPECT_EQ(r.pbSubjectCN, nullptr); }},
    {"common_name_behind_another_first_attribute_is_hidden",
     [](CertificateParts& p) {
       // A single RDN with two attributes. Only the first attribute of each RDN is looked at, so
       // the common name in second place is not found and the subject counts as having none.
       p.subject = Seq({Set({Seq({Oid(OID_ORGANIZATION), Tlv(0x0C, Text("Org"))}),
                             Seq({Oid(OID_COMMON_NAME), Tlv(0x0C, Text("Hidden"))})})});
     },
     true, [](const CertificateRecord& r) { EXPECT_EQ(r.pbSubjectCN, nullptr); }},
    {"first_of_two_common_names",
     [](CertificateParts& p) {
       // Tag 1E is a BMPString, yet the text is stored one byte per letter. The parser must hand
       // out those bytes and the tag as they are; converting is left to SubjectCommonNameText. The
       // two RDNs differ in both tag and text, so taking the wrong one fails both checks.
       p.subject = Seq({Rdn(OID_COMMON_NAME, 0x1E, "First"), Rdn(OID_COMMON_NAME, 0x0C, "Second")});
     },
     true,
     [](const CertificateRecord& r) {
       EXPECT_EQ(SpanBytes(r.pbSubjectCN, r.cbSubjectCN), Text("First"));
       EXPECT_EQ(r.dwSubjectCNTag, 0x1Eu);
     }},
    {"common_name_of_any_string_type",
     [](CertificateParts& p) { p.issuer = Seq({Rdn(OID_COMMON_NAME, 0x16, "ia5")}); }, true,
     [](const CertificateRecord& r) {
       // Tag 16 is an IA5String. The value is accepted with this tag as well as with the 13, 0C
       // and 1E used elsewhere, and the tag is reported so that a caller can tell them apart.
       EXPECT_EQ(r.dwIssuerCNTag, 0x16u);
       EXPECT_EQ(SpanBytes(r.pbIssuerCN, r.cbIssuerCN), Text("ia5"));
     }},
    {"rdn_not_a_set_fails",
     [](CertificateParts& p) { p.subject = Seq({Seq({Seq({Oid(OID_COMMON_NAME), Null()})})}); },
     false, NoCheck},
    {"attribute_not_a_sequence_fails",
     [](CertificateParts& p) { p.subject = Seq({Set({Oid(OID_COMMON_NAME)})}); }, false,
     NoCheck},
    {"attribute_without_identifier_fails",
     [](CertificateParts& p) { p.subject = Seq({Set({Seq({Null()})})}); }, false, NoCheck},
};

class ParseCertificateRows : public testing::TestWithParam<CertificateRow> {};

// An ASSERT guards the outcome, so the branches below run only when the parse did what the row
// lists. Each row that parses must also end exactly at the end of the bytes, whatever fields were
// removed or damaged.
TEST_P(ParseCertificateRows, ParsesOrFailsAsListed) {
  CertificateParts parts;
  GetParam().change(parts);
  const Bytes der = parts.Build();
  const uint8_t* pbEnd = der.data() + der.size();
  CertificateRecord record;
  record.pbModulus = der.data();  // a failure must leave an empty record
  const uint8_t* pbNext = nullptr;
  const bool bOk = ParseCertificate(der.data(), pbEnd, &record, &pbNext);
  ASSERT_EQ(bOk, GetParam().bParses);
  if (bOk) {
    EXPECT_EQ(pbNext, pbEnd);
    GetParam().check(record);
  } else {
    EXPECT_EQ(record.pbModulus, nullptr);
    EXPECT_EQ(record.pbEncoded, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Certificates, ParseCertificateRows, testing::ValuesIn(kCertificateRows),
                         [](const auto& row) { return std::string(row.param.szName); });

// A short bound fails even where it cuts only the outer signature, although a signature that does
// not read is no failure by itself: the certificate's own length already reaches past the bound.
// With cb 0 the copy is empty and its data pointer may be null.
TEST(ParseCertificate, EveryShorterBoundFailsAndTheExactOneParses) {
  const Bytes der = CertificateParts{}.Build();
  CertificateRecord record;
  const uint8_t* pbNext = nullptr;
  for (size_t cb = 0; cb < der.size(); ++cb) {
    // A copy of exactly cb bytes, so a read past the bound is caught by ASan.
    const Bytes cut(der.begin(), der.begin() + static_cast<std::ptrdiff_t>(cb));
    EXPECT_FALSE(ParseCertificate(cut.data(), cut.data() + cut.size(), &record, &pbNext)) << cb;
  }
  EXPECT_TRUE(ParseCertificate(der.data(), der.data() + der.size(), &record, &pbNext));
}

TEST(ParseCertificate, LengthsAreCheckedAgainstTheBoundOnly) {
  // The certificate's own length claims to end right after the
  // tbsCertificate; the signature that follows still lies before E and is
  // read, and the next certificate would start where the element says.
  const CertificateParts parts;
  const Bytes tbs = parts.Tbs();
  const Bytes tail = Cat({parts.outerAlgorithm, parts.signatureValue});
  // The outer length covers only the tbsCertificate; the algorithm and signature are appended
  // behind the element, not inside it.
  const Bytes der = Cat({Tlv(0x30, tbs), tail});
  CertificateRecord record;
  const uint8_t* pbNext = nullptr;
  ASSERT_TRUE(ParseCertificate(der.data(), der.data() + der.size(), &record, &pbNext));
  EXPECT_EQ(record.nSignatureDigest, DIGEST_SHA1);
  EXPECT_EQ(SpanBytes(record.pbSignature, record.cbSignature), Filled(128, 0x51));
  EXPECT_EQ(pbNext, der.data() + der.size() - tail.size());
}

// The modern profile reads every element inside the one holding it; the
// classic parse bounds each by E alone and reads these. Each row makes one
// inner length run past its parent (the bytes it reaches still lie before
// E), so a field read there would come from bytes outside its parent.
TEST(ParseCertificate, ModernReadsEachElementInsideItsParent) {
  const CertificateParts parts;
  const struct {
    const char* szName;
    // The exact encoding to look for in the built certificate. It has to match what the default
    // parts produce, or there is nothing to lengthen.
    Bytes element;
    bool bModernParses;  // a certificate whose outer signature does not read still parses
  } rows[] = {
      {"common_name_past_its_name", Tlv(0x0C, Text("Test Subject")), false},
      {"extensions_past_the_tbs_certificate", parts.extensions, false},
      {"key_identifier_past_its_extension", Octets(Filled(20, 0x5C)), false},
      {"exponent_past_the_key", parts.exponent, false},
      {"signature_past_the_certificate", parts.signatureValue, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szName);
    Bytes der = parts.Build();
    const size_t cbCertificate = der.size();
    // Adds 2 to the element's length without adding bytes, so the element claims the two bytes
    // that follow it. The assertion matters: if the change did not apply, the row would be testing
    // an intact certificate.
    ASSERT_TRUE(Lengthen(&der, row.element, 2));
    // Eight spare bytes cover the two extra ones even for the signature, which is the last element
    // of the certificate. Without them that row would run past the bound and the classic parse
    // could not read it either.
    der.resize(cbCertificate + 8, 0x00);  // what follows the certificate, before E
    const uint8_t* pbEnd = der.data() + der.size();
    CertificateRecord record;
    const uint8_t* pbNext = nullptr;
    ASSERT_TRUE(ParseCertificate(der.data(), pbEnd, &record, &pbNext));
    EXPECT_NE(record.pbSignature, nullptr);
    EXPECT_EQ(ParseCertificate(der.data(), pbEnd, &record, &pbNext, PROFILE_MODERN),
              row.bModernParses);
    // Holds for both outcomes, by different routes: a failed parse leaves an empty record, and the
    // signature row parses but keeps no signature. The same record still held the classic result,
    // so this also shows that it is cleared first.
    EXPECT_EQ(record.pbSignature, nullptr);
  }
}

// Name constraints are kept for the path search: the subtrees' contents,
// whether critical, whether they read; classic and modern alike.
TEST(ParseCertificate, KeepsNameConstraints) {
  // The permitted subtree holds a directory name, tag A4, and the excluded one a DNS name, tag 82.
  // The parser keeps both as raw contents; telling the kinds of name apart is not its task.
  const Bytes base = Seq({Rdn(OID_ORGANIZATION, 0x0C, "Org")});
  const Bytes permitted = Seq({Tlv(0xA4, base)});
  const Bytes excluded = Seq({Tlv(0x82, Text("example.com"))});
  const struct {
    const char* szName;
    Bytes value;
    bool bCritical;
    bool bUnread;
    Bytes permitted;  // content of [0], empty: none
    Bytes excluded;
  } rows[] = {
      {"both_critical", Seq({Tlv(0xA0, permitted), Tlv(0xA1, excluded)}), true, false, permitted,
       excluded},
      {"permitted_only", Seq({Tlv(0xA0, permitted)}), false, false, permitted, {}},
      {"excluded_before_permitted", Seq({Tlv(0xA1, excluded), Tlv(0xA0, permitted)}), true, true,
       {}, excluded},
      {"not_a_sequence", Octets({}), true, true, {}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szName);
    CertificateParts parts;
    parts.extensions = Tlv(0xA3, Seq({Extension(OID_NAME_CONSTRAINTS, row.value, row.bCritical)}));
    const Bytes der = parts.Build();
    // Both profiles must agree here, although they bound the inner elements differently.
    for (SignProfile nProfile : {PROFILE_CLASSIC, PROFILE_MODERN}) {
      CertificateRecord r;
      const uint8_t* pbNext = nullptr;
      ASSERT_TRUE(ParseCertificate(der.data(), der.data() + der.size(), &r, &pbNext, nProfile));
      EXPECT_TRUE(r.bNameConstraints);
      EXPECT_EQ(r.bNameConstraintsCritical, row.bCritical);
      EXPECT_EQ(r.bNameConstraintsUnread, row.bUnread);
      EXPECT_FALSE(r.bUnknownCritical);  // name constraints have flags of their own
      // When the extension did not read, the spans are not compared, so the last two columns of
      // those rows have no effect. Where it did read, a side that is absent compares as empty
      // bytes.
      if (!row.bUnread) {
        EXPECT_EQ(SpanBytes(r.pbPermittedSubtrees, r.cbPermittedSubtrees), row.permitted);
        EXPECT_EQ(SpanBytes(r.pbExcludedSubtrees, r.cbExcludedSubtrees), row.excluded);
      }
    }
  }
}

TEST(FindCommonName, StaysInsideItsBounds) {
  // Only the content of a Name, a single RDN without the outer SEQUENCE, as FindCommonName
  // expects. Its one-letter value is the last byte, hence the pbEnd - 1 below.
  const Bytes name = Rdn(OID_COMMON_NAME, 0x13, "x");
  const uint8_t* pbCN = nullptr;
  uint32_t cbCN = 0, dwTag = 0;
  const uint8_t* pbEnd = name.data() + name.size();
  ASSERT_TRUE(FindCommonName(name.data(), static_cast<uint32_t>(name.size()), pbEnd, &pbCN,
                             &cbCN, &dwTag));
  EXPECT_EQ(pbCN, pbEnd - 1);
  // A Name said to run past E, a missing Name and the value cut off by E.
  EXPECT_FALSE(FindCommonName(name.data(), static_cast<uint32_t>(name.size()) + 1, pbEnd, &pbCN,
                              &cbCN, &dwTag));
  // A null name fails even with length 0, while a real pointer with length 0 succeeds further
  // down: a missing Name and an empty one are different results.
  EXPECT_FALSE(FindCommonName(nullptr, 0, pbEnd, &pbCN, &cbCN, &dwTag));
  EXPECT_FALSE(FindCommonName(name.data(), static_cast<uint32_t>(name.size()) - 1, pbEnd - 1,
                              &pbCN, &cbCN, &dwTag));
  // The first call had set this pointer, so null here shows that a failing call does not leave an
  // earlier result behind.
  EXPECT_EQ(pbCN, nullptr);
  // An empty Name has no common name and is no failure.
  EXPECT_TRUE(FindCommonName(name.data(), 0, pbEnd, &pbCN, &cbCN, &dwTag));
  EXPECT_EQ(pbCN, nullptr);
}

}  // namespace

namespace {

TEST(ReadRsaPublicKey, StopsRightAfterTheExponent) {
  const Bytes key = Seq({AlgorithmId(OID_RSA),
                         Tlv(0x03, Cat({{0x00}, Seq({Int({0x00, 0xB1, 0xB2}), Int({0x03})})}))});
  // The empty context tag 3 stands where a certificate's extensions would. The exponent is the
  // last thing in the key, so the first byte after it is also the first byte of that element.
  const Bytes der = Cat({key, Tlv(0xA3, {})});
  const uint8_t* pbModulus = nullptr;
  const uint8_t* pbExponent = nullptr;
  const uint8_t* pbNext = nullptr;
  uint32_t cbModulus = 0, cbExponent = 0;
  ASSERT_TRUE(ReadRsaPublicKey(der.data(), der.data() + der.size(), &pbModulus, &cbModulus,
                               &pbExponent, &cbExponent, &pbNext));
  // The INTEGER is 00 B1 B2 and loses its first byte. The exponent, a single 03, must keep its
  // only one.
  EXPECT_EQ(SpanBytes(pbModulus, cbModulus), Bytes({0xB1, 0xB2}));
  EXPECT_EQ(SpanBytes(pbExponent, cbExponent), Bytes({0x03}));
  EXPECT_EQ(pbNext, der.data() + key.size());
  // Without the exponent's last byte the key does not read.
  EXPECT_FALSE(ReadRsaPublicKey(der.data(), der.data() + key.size() - 1, &pbModulus, &cbModulus,
                                &pbExponent, &cbExponent, &pbNext));
}

// What the modern profile reads besides, and what it keeps that the
// classic parse refuses. Each row parses the same bytes in both profiles.
struct ProfileRow {
  // Plain function pointers are enough here because the lambdas in these rows capture nothing; a
  // lambda with captures would not convert.
  const char* szName;
  void (*change)(CertificateParts&);
  bool bClassicParses;
  bool bModernParses;
  void (*check)(const CertificateRecord&);  // on the modern record
};

// Content octets only, without tag and length, which Oid() adds. That is why the checks can
// compare a record's identifier span directly with such an array.
inline constexpr uint8_t OID_P256_FOR_TESTS[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
inline constexpr uint8_t OID_ECDSA_SHA256_FOR_TESTS[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x02};

// Both results are listed for every row, but the check sees only the modern record. A classic
// digest tested in a check is thus the classic field as the modern parse fills it.
const ProfileRow kProfileRows[] = {
    {"validity_read_as_unix_seconds",
     [](CertificateParts& p) {
       // Uses both time forms: tag 17 has a two-digit year, where 20 means 2020, and tag 18 a
       // four-digit one. They give 1577836800 for the start of 2020 and 1924991999 for the last
       // second of 2030. The row has to set its own validity, because the default one does not
       // read, as the next row relies on.
       p.validity = Seq({Tlv(0x17, Text("200101000000Z")), Tlv(0x18, Text("20301231235959Z"))});
     },
     true, true,
     [](const CertificateRecord& r) {
       EXPECT_TRUE(r.bValidity);
       EXPECT_EQ(r.nNotBefore, 1577836800);
       EXPECT_EQ(r.nNotAfter, 1924991999);
     }},
    // The classic checks never needed a validity that reads.
    {"unreadable_validity_kept_as_unknown", [](CertificateParts&) {}, true, true,
     [](const CertificateRecord& r) { EXPECT_FALSE(r.bValidity); }},
    {"sha256_with_rsa_for_the_modern_checks_only",
     [](CertificateParts& p) { p.outerAlgorithm = AlgorithmId(OID_SHA256_WITH_RSA); }, true, true,
     [](const CertificateRecord& r) {
       // The two digest fields are kept apart so that a SHA-256 signature cannot become acceptable
       // to the classic checks just because the modern ones know it.
       EXPECT_EQ(r.nSignatureDigest, DIGEST_NONE);
       EXPECT_EQ(r.nModernSignatureDigest, DIGEST_SHA256);
     }},
    {"sha384_with_rsa", [](CertificateParts& p) { p.outerAlgorithm = AlgorithmId(OID_SHA384_WITH_RSA); },
     true, true,
     [](const CertificateRecord& r) { EXPECT_EQ(r.nModernSignatureDigest, DIGEST_SHA384); }},
    {"sha512_with_rsa", [](CertificateParts& p) { p.outerAlgorithm = AlgorithmId(OID_SHA512_WITH_RSA); },
     true, true,
     [](const CertificateRecord& r) { EXPECT_EQ(r.nModernSignatureDigest, DIGEST_SHA512); }},
    {"oiw_sha1_in_both", [](CertificateParts& p) { p.outerAlgorithm = AlgorithmId(OID_SHA1_WITH_RSA_OIW); },
     true, true,
     [](const CertificateRecord& r) {
       EXPECT_EQ(r.nSignatureDigest, DIGEST_SHA1);
       EXPECT_EQ(r.nModernSignatureDigest, DIGEST_SHA1);
     }},
    {"ecdsa_signature_is_no_rsa_digest",
     [](CertificateParts& p) { p.outerAlgorithm = Seq({Oid(OID_ECDSA_SHA256_FOR_TESTS)}); }, true, true,
     [](const CertificateRecord& r) {
       // The algorithm's identifier is kept even though no digest is set for it, so a caller can
       // still tell which algorithm was used.
       EXPECT_EQ(r.nModernSignatureDigest, DIGEST_NONE);
       EXPECT_EQ(SpanBytes(r.pbSignatureOid, r.cbSignatureOid),
                 Bytes(std::begin(OID_ECDSA_SHA256_FOR_TESTS), std::end(OID_ECDSA_SHA256_FOR_TESTS)));
     }},
    // An EC key: the classic parse fails (as today); the modern one keeps
    // the certificate, marked, so the check can say "not supported".
    {"ec_key_kept_by_the_modern_parse_only",
     [](CertificateParts& p) {
       // Replaces the RSA identifier; the second identifier is the curve, as the algorithm's
       // parameter. The key bytes set below are 1 + 64 = 65 raw bytes and not two INTEGERs, so
       // they cannot be read as an RSA key.
       p.keyAlgorithm = Seq({Oid(OID_EC_PUBLIC_KEY), Oid(OID_P256_FOR_TESTS)});
       p.modulus = Bytes{0x04};  // the point's bytes stand where the RSA key would
       p.exponent = Filled(64, 0x33);
     },
     false, true,
     [](const CertificateRecord& r) {
       EXPECT_FALSE(r.bRsaKey);
       EXPECT_EQ(SpanBytes(r.pbKeyOid, r.cbKeyOid),
                 Bytes(std::begin(OID_EC_PUBLIC_KEY), std::end(OID_EC_PUBLIC_KEY)));
       EXPECT_NE(r.pbSubjectKeyId, nullptr);  // extensions after the key still read
     }},
    {"extended_key_usage_list",
     [](CertificateParts& p) {
       p.extensions = Extensions({Extension(OID_EXT_KEY_USAGE, Seq({Oid(OID_KP_CODE_SIGNING)}))});
     },
     true, true,
     [](const CertificateRecord& r) {
       // The span is the inside of the SEQUENCE, so each purpose in it still has its own tag and
       // length. The expected value is a whole OID element for that reason, not just its content.
       EXPECT_EQ(SpanBytes(r.pbExtKeyUsage, r.cbExtKeyUsage), Oid(OID_KP_CODE_SIGNING));
     }},
    // Marked critical, as a time-stamping authority's is: read past the flag,
    // and never a failure (the classic reader skips it).
    {"critical_extended_key_usage",
     [](CertificateParts& p) {
       p.extensions = Extensions(
           {Extension(OID_EXT_KEY_USAGE, Seq({Oid(OID_KP_SERVER_AUTH)}), true)});
     },
     true, true,
     [](const CertificateRecord& r) {
       EXPECT_EQ(SpanBytes(r.pbExtKeyUsage, r.cbExtKeyUsage), Oid(OID_KP_SERVER_AUTH));
     }},
    // Present but unreadable: kept as present with no purpose at all.
    {"unreadable_extended_key_usage_allows_nothing",
     [](CertificateParts& p) {
       p.extensions = Extensions({Extension(OID_EXT_KEY_USAGE, Octets({0x01}))});
     },
     true, true,
     [](const CertificateRecord& r) {
       // A set pointer with length 0 means present but allowing nothing, and a null pointer means
       // absent, as the last row shows. Callers must test the pointer: going by the length alone
       // would treat the two alike.
       EXPECT_NE(r.pbExtKeyUsage, nullptr);
       EXPECT_EQ(r.cbExtKeyUsage, 0u);
     }},
    {"no_extended_key_usage", [](CertificateParts&) {}, true, true,
     [](const CertificateRecord& r) { EXPECT_EQ(r.pbExtKeyUsage, nullptr); }},
};

class ParseCertificateProfiles : public testing::TestWithParam<ProfileRow> {};

TEST_P(ParseCertificateProfiles, ModernReadsMoreAndKeepsOtherKeys) {
  CertificateParts parts;
  GetParam().change(parts);
  const Bytes der = parts.Build();
  const uint8_t* pbEnd = der.data() + der.size();
  // Separate records, so the fields checked below can only come from the modern parse.
  CertificateRecord classic, modern;
  const uint8_t* pbNext = nullptr;
  EXPECT_EQ(ParseCertificate(der.data(), pbEnd, &classic, &pbNext), GetParam().bClassicParses);
  // The modern call comes second because both calls share pbNext, and the check below is about
  // where the modern parse ended. A wrong classic result is only noted, while a wrong modern one
  // stops the test, since its record could not be checked.
  ASSERT_EQ(ParseCertificate(der.data(), pbEnd, &modern, &pbNext, PROFILE_MODERN),
            GetParam().bModernParses);
  if (GetParam().bModernParses) {
    EXPECT_EQ(pbNext, pbEnd);
    GetParam().check(modern);
  }
}

INSTANTIATE_TEST_SUITE_P(Certificates, ParseCertificateProfiles, testing::ValuesIn(kProfileRows),
                         [](const auto& row) { return std::string(row.param.szName); });

}  // namespace
