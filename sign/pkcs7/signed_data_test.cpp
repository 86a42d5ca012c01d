/*
 * Builds DER signatures from named parts, runs the parser over the raw bytes and compares the
 * resulting spans with the parts that went in. The default parts form a signature that both
 * profiles accept, so a case replaces the part it is about and expects the parse to hold or fail
 * for that reason. The row table covers the classic profile, and the later tests put classic and
 * modern side by side on the same bytes. Since a view holds pointers into the encoded buffer, each
 * test keeps that buffer alive until its last check.
 */
#include "sign/pkcs7/signed_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "sign/pkcs7/der_builder_test.h"

namespace {


// The values are taken as already encoded and are not wrapped here, so a case can put a SEQUENCE
// where the SET belongs and still get a well-formed attribute.
Bytes Attribute(const Bytes& oid, const Bytes& values) { return Seq({oid, values}); }
// This is the shape ReadMessageDigest follows once the identifier matches: enter the SET, then
// take its first OCTET STRING. The digest length is free because the parser reports it without
// comparing it with the signer's algorithm.
Bytes MessageDigest(const Bytes& digest) { return Attribute(Oid(OID_MESSAGE_DIGEST), Set({Octets(digest)})); }

TEST(ParseSignedData, ReadsEveryFieldOfAHandBuiltSignature) {
  const SignedDataParts parts;
  const Bytes der = parts.Build();
  SignedDataView view;
  ASSERT_TRUE(ParseSignedData(der.data(), der.data() + der.size(), &view));

  EXPECT_EQ(view.nContentDigest, DIGEST_SHA1);
  // The span covers the content octets, so the SEQUENCE's own tag and length are left out and the
  // data field joined to the DigestInfo must match exactly.
  EXPECT_EQ(SpanBytes(view.pbIndirectContent, view.cbIndirectContent),
            Cat({parts.indirectData, parts.digestInfo}));
  EXPECT_EQ(view.nImageDigest, DIGEST_SHA1);
  // The view has no length field for the image digest. Its length is nImageDigest itself, 20 for
  // SHA-1, which the parser has compared with the OCTET STRING before keeping the pointer.
  EXPECT_EQ(SpanBytes(view.pbImageDigest, 20), Filled(20, 0xD1));
  ASSERT_EQ(view.Certificates.size(), 1u);
  EXPECT_EQ(SpanBytes(view.Certificates[0].pbEncoded, view.Certificates[0].cbEncoded),
            CertificateParts{}.Build());
  // Serial numbers are content octets too: the INTEGER's tag and length are not part of the span.
  EXPECT_EQ(SpanBytes(view.pbSignerSerial, view.cbSignerSerial), Bytes({0x01, 0x23, 0x45}));
  EXPECT_EQ(view.nSignerDigest, DIGEST_SHA1);
  // Unlike the other spans this one starts at the tag, so the expected bytes are the whole 0xA0
  // element with its length.
  const Bytes attributes = Tlv(0xA0, Cat(parts.attributes));
  EXPECT_EQ(SpanBytes(view.pbAuthAttrs, view.cbAuthAttrs), attributes);
  EXPECT_EQ(SpanBytes(view.pbMessageDigest, view.cbMessageDigest), Filled(20, 0x3D));
  EXPECT_EQ(SpanBytes(view.pbEncryptedDigest, view.cbEncryptedDigest), Filled(128, 0xED));
  // The encrypted digest is the last element: it ends at E.
  EXPECT_EQ(view.pbEncryptedDigest + view.cbEncryptedDigest, der.data() + der.size());
}

// One case of the table. The change is applied to fresh default parts before encoding, so rows
// cannot influence each other.
struct SignedDataRow {
  const char* szName;
  std::function<void(SignedDataParts&)> change;
  bool bParses;
  std::function<void(const SignedDataView&)> check;  // when it parses
};

// googletest finds this by argument lookup, so it has to stay in the namespace of SignedDataRow.
// Without it a failing row would be printed as a dump of the object's bytes.
void PrintTo(const SignedDataRow& row, std::ostream* os) { *os << row.szName; }

// Stands in where a row has nothing to check. The test calls check for a row that parses, and
// calling an empty std::function would throw.
void NoViewCheck(const SignedDataView&) {}

// The digest length is a parameter so that a row can contradict the algorithm: 16 bytes match MD5,
// 20 do not.
Bytes Md5DigestInfo(size_t cb) { return Seq({AlgorithmId(OID_MD5), Octets(Filled(cb, 0xD5))}); }

const SignedDataRow kSignedDataRows[] = {
    // The three digest algorithms are read each for itself.
    {"md5_throughout",
     [](SignedDataParts& p) {
       p.digestAlgorithms = Set({AlgorithmId(OID_MD5)});
       // The length has to change together with the algorithm: with MD5 named here, the default
       // digest of 20 bytes would be refused.
       p.digestInfo = Md5DigestInfo(16);
       p.signerDigest = AlgorithmId(OID_MD5);
     },
     true,
     [](const SignedDataView& v) {
       EXPECT_EQ(v.nContentDigest, DIGEST_MD5);
       EXPECT_EQ(v.nImageDigest, DIGEST_MD5);
       EXPECT_EQ(v.nSignerDigest, DIGEST_MD5);
       EXPECT_EQ(SpanBytes(v.pbImageDigest, 16), Filled(16, 0xD5));
     }},
    {"mixed_algorithms",
     [](SignedDataParts& p) { p.digestInfo = Md5DigestInfo(16); }, true,
     [](const SignedDataView& v) {
       // The three algorithms are not compared with one another. The list and the signer stay at
       // SHA-1, while the image digest is measured against the algorithm beside it, so 16 bytes of
       // MD5 pass.
       EXPECT_EQ(v.nContentDigest, DIGEST_SHA1);
       EXPECT_EQ(v.nImageDigest, DIGEST_MD5);
     }},
    {"two_digest_algorithms_fail",
     [](SignedDataParts& p) {
       // The classic cursor does not return to the end of the SET. It enters the MD5 entry as if
       // it were the contentInfo, skips its identifier, and then meets the NULL tag 0x05 where
       // 0xA0 has to stand.
       p.digestAlgorithms = Set({AlgorithmId(OID_SHA1), AlgorithmId(OID_MD5)});
     },
     false, NoViewCheck},
    {"unknown_digest_algorithm_fails",
     [](SignedDataParts& p) { p.digestAlgorithms = Set({AlgorithmId(OID_SHA256)}); }, false,
     NoViewCheck},
    {"digest_algorithm_without_null_parameters_fails",
     [](SignedDataParts& p) { p.digestAlgorithms = Set({Seq({Oid(OID_SHA1)})}); }, false,
     NoViewCheck},
    {"sha1_identifier_with_an_extra_byte_fails",
     [](SignedDataParts& p) {
       // The first five content bytes are the SHA-1 identifier, so the row fails only if the
       // comparison takes the length into account and not just a common prefix.
       p.signerDigest = Seq({Tlv(0x06, {0x2B, 0x0E, 0x03, 0x02, 0x1A, 0x00}), Null()});
     },
     false, NoViewCheck},
    {"other_content_type_fails",
     [](SignedDataParts& p) { p.contentType = Oid(OID_DATA); }, false, NoViewCheck},
    {"version_2_fails", [](SignedDataParts& p) { p.version = Int({0x02}); }, false, NoViewCheck},
    {"version_of_two_bytes_fails", [](SignedDataParts& p) { p.version = Int({0x00, 0x01}); },
     false, NoViewCheck},
    {"signer_version_3_fails", [](SignedDataParts& p) { p.signerVersion = Int({0x03}); }, false,
     NoViewCheck},
    {"content_type_of_the_content_is_not_compared",
     [](SignedDataParts& p) { p.indirectType = Oid(OID_DATA); }, true, NoViewCheck},
    {"sha1_digest_of_16_bytes_fails",
     [](SignedDataParts& p) {
       // The algorithm is known and the OCTET STRING is well formed. What fails is the comparison
       // of 16 content bytes with the 20 that SHA-1 calls for.
       p.digestInfo = Seq({AlgorithmId(OID_SHA1), Octets(Filled(16, 0xD1))});
     },
     false, NoViewCheck},
    {"md5_digest_of_20_bytes_fails", [](SignedDataParts& p) { p.digestInfo = Md5DigestInfo(20); },
     false, NoViewCheck},
    {"empty_certificates_fail", [](SignedDataParts& p) { p.certificates = Tlv(0xA0, {}); }, false,
     NoViewCheck},
    {"missing_certificates_fail", [](SignedDataParts& p) { p.certificates.clear(); }, false,
     NoViewCheck},
    {"two_certificates_in_order",
     [](SignedDataParts& p) {
       CertificateParts second;
       // A serial number of its own makes the second certificate distinguishable, so a swapped
       // order would show in the checks.
       second.serial = Int({0x02});
       p.certificates = Tlv(0xA0, Cat({CertificateParts{}.Build(), second.Build()}));
     },
     true,
     [](const SignedDataView& v) {
       ASSERT_EQ(v.Certificates.size(), 2u);
       EXPECT_EQ(SpanBytes(v.Certificates[0].pbSerialNumber, v.Certificates[0].cbSerialNumber),
                 Bytes({0x01, 0x23, 0x45}));
       EXPECT_EQ(SpanBytes(v.Certificates[1].pbSerialNumber, v.Certificates[1].cbSerialNumber),
                 Bytes({0x02}));
       // The encoded spans cover whole certificates, header included, so in an unbroken run the
       // second starts where the first ends.
       EXPECT_EQ(v.Certificates[1].pbEncoded,
                 v.Certificates[0].pbEncoded + v.Certificates[0].cbEncoded);
     }},
    {"certificate_that_fails_is_passed_over_with_its_place",
     [](SignedDataParts& p) {
       CertificateParts bad, second;
       bad.bKeyUnusedBits = 1;
       second.serial = Int({0x02});
       p.certificates = Tlv(0xA0, Cat({bad.Build(), CertificateParts{}.Build(), bad.Build(),
                                       second.Build()}));
     },
     true,
     [](const SignedDataView& v) {
       ASSERT_EQ(v.Certificates.size(), 2u);
       EXPECT_EQ(SpanBytes(v.Certificates[1].pbSerialNumber, v.Certificates[1].cbSerialNumber),
                 Bytes({0x02}));
       // Places count from 1 over the run, failures included: bad, good, bad, good gives 1 and 3.
       // The fourth element is therefore Certificates[1], and an index into Certificates is not a
       // place in the set.
       EXPECT_EQ(v.UnreadCertificates, std::vector<uint32_t>({1, 3}));
     }},
    {"other_kinds_of_the_certificates_set_are_passed_over",
     [](SignedDataParts& p) {
       // Extended, attribute (v1, v2) and other certificates: [0] to [3].
       p.certificates = Tlv(0xA0, Cat({Tlv(0xA0, Seq({Int({1})})), Tlv(0xA1, Seq({})),
                                       CertificateParts{}.Build(), Tlv(0xA2, Null()),
                                       Tlv(0xA3, Seq({Oid(OID_DATA), Null()}))}));
     },
     true,
     [](const SignedDataView& v) {
       ASSERT_EQ(v.Certificates.size(), 1u);
       EXPECT_EQ(SpanBytes(v.Certificates[0].pbSerialNumber, v.Certificates[0].cbSerialNumber),
                 Bytes({0x01, 0x23, 0x45}));
       // Elements of another kind are not failed certificates, so they leave no entry in the list
       // of unread places.
       EXPECT_TRUE(v.UnreadCertificates.empty());
     }},
    {"no_certificate_that_reads_fails",
     [](SignedDataParts& p) {
       CertificateParts bad;
       bad.bKeyUnusedBits = 1;
       // The run itself is in order and ends where the element does. The parse fails because no
       // record was collected from it, one element being of another kind and the other not
       // parsing.
       p.certificates = Tlv(0xA0, Cat({Tlv(0xA1, Seq({})), bad.Build()}));
     },
     false, NoViewCheck},
    {"element_of_the_set_running_past_the_entry_fails",
     [](SignedDataParts& p) { p.certificates = Tlv(0xA0, {0xA1, 0x83, 0xFF, 0xFF, 0xFF}); },
     false, NoViewCheck},
    {"certificate_running_past_the_certificates_element_fails",
     [](SignedDataParts& p) {
       // The certificates element ends inside its certificate, right where
       // a well-formed copy of the signer infos sits in the certificate's
       // signature bits. The certificate itself reads (E bounds it), but
       // the run of certificates does not end where the element does.
       const Bytes signers = p.SignerInfos();
       CertificateParts carrier;
       carrier.signatureValue = Tlv(0x03, Cat({{0x00}, signers}));
       const Bytes cert = carrier.Build();
       // The copy closes the signature value, which in turn closes the certificate, so subtracting
       // its size puts the claimed end on the copy's first byte. A parser that merely jumped to
       // that end would find a plausible SET of signer infos there.
       const size_t cbClaimed = cert.size() - signers.size();
       // The header is written by hand because the length must disagree with what follows. 0x82
       // announces two length bytes, high byte first, so cbClaimed has to fit in 16 bits.
       p.certificates = Cat({{0xA0, 0x82, static_cast<uint8_t>(cbClaimed >> 8),
                              static_cast<uint8_t>(cbClaimed)},
                             cert});
     },
     false, NoViewCheck},
    {"unusable_certificate_stays_in_the_list",
     [](SignedDataParts& p) {
       CertificateParts unusable;
       // An empty subject has no common name, and the classic profile knows no SHA-256 signature.
       // Neither stops the certificate from being read: the record stays, with a null name and
       // DIGEST_NONE, and code using the list has to expect both.
       unusable.subject = Seq({});
       unusable.extensions.clear();
       unusable.outerAlgorithm = AlgorithmId(OID_SHA256_WITH_RSA);
       p.certificates = Tlv(0xA0, unusable.Build());
     },
     true,
     [](const SignedDataView& v) {
       ASSERT_EQ(v.Certificates.size(), 1u);
       EXPECT_EQ(v.Certificates[0].pbSubjectCN, nullptr);
       EXPECT_EQ(v.Certificates[0].nSignatureDigest, DIGEST_NONE);
     }},
    {"crls_between_certificates_and_signers_fail",
     [](SignedDataParts& p) { p.afterCertificates = Tlv(0xA1, Seq({})); }, false, NoViewCheck},
    {"issuer_of_the_signer_is_not_compared",
     [](SignedDataParts& p) {
       // The empty issuer is skipped by its length, and 0x77 is the serial number of no
       // certificate here. The parser reports the serial without looking it up, so finding the
       // signer's certificate is a separate step.
       p.issuerAndSerial = Seq({Seq({}), Int({0x77})});
     },
     true,
     [](const SignedDataView& v) {
       EXPECT_EQ(SpanBytes(v.pbSignerSerial, v.cbSignerSerial), Bytes({0x77}));
     }},
    {"message_digest_after_other_attributes_is_found",
     [](SignedDataParts& p) {
       // The first two attributes are passed over once their identifiers differ, so even an empty
       // SET of values does no harm. Of the two digests the first wins, and its 16 bytes are
       // accepted beside a SHA-1 signer.
       p.attributes = {Attribute(Oid(OID_CONTENT_TYPE), Set({Oid(OID_DATA)})),
                       Attribute(Oid(OID_ORGANIZATION), Set({})),
                       MessageDigest(Filled(16, 0x3E)), MessageDigest(Filled(20, 0x3F))};
     },
     true,
     [](const SignedDataView& v) {
       EXPECT_EQ(SpanBytes(v.pbMessageDigest, v.cbMessageDigest), Filled(16, 0x3E));
     }},
    {"attributes_after_the_message_digest_are_not_read",
     [](SignedDataParts& p) {
       // The OCTET STRING would fail the walk if it were visited, but ReadMessageDigest returns at
       // the first messageDigest.
       p.attributes = {MessageDigest(Filled(20, 0x3D)), Octets({0x00})};
     },
     true, NoViewCheck},
    {"no_message_digest_fails",
     [](SignedDataParts& p) {
       // The attribute is well formed but of another type, so the walk reaches the end of the
       // attributes and gives up there.
       p.attributes = {Attribute(Oid(OID_CONTENT_TYPE), Set({Oid(OID_DATA)}))};
     },
     false, NoViewCheck},
    {"empty_authenticated_attributes_fail", [](SignedDataParts& p) { p.attributes.clear(); },
     false, NoViewCheck},
    {"attribute_not_a_sequence_before_the_digest_fails",
     [](SignedDataParts& p) {
       // The counterpart of the row with a stray element after the digest: ahead of it, the same
       // sort of element is visited first and ends the parse, although a good messageDigest
       // follows.
       p.attributes = {Set({Oid(OID_CONTENT_TYPE)}), MessageDigest(Filled(20, 0x3D))};
     },
     false, NoViewCheck},
    {"attribute_without_identifier_fails",
     [](SignedDataParts& p) {
       // The SEQUENCE is accepted, but its first field is a NULL and not an identifier. Such an
       // attribute is a failure, not one of an unknown type to be skipped.
       p.attributes = {Seq({Null()}), MessageDigest(Filled(20, 0x3D))};
     },
     false, NoViewCheck},
    {"message_digest_values_not_a_set_fail",
     [](SignedDataParts& p) {
       // The identifier matches, so the walk is committed to this attribute, and the missing SET
       // fails the parse without a search for another messageDigest.
       p.attributes = {Attribute(Oid(OID_MESSAGE_DIGEST), Seq({Octets(Filled(20, 1))}))};
     },
     false, NoViewCheck},
    {"encrypted_digest_not_an_octet_string_fails",
     [](SignedDataParts& p) { p.encryptedDigest = Tlv(0x03, Filled(128, 0xED)); }, false,
     NoViewCheck},
    {"encryption_algorithm_is_not_compared",
     [](SignedDataParts& p) { p.encryptionAlgorithm = Seq({}); }, true, NoViewCheck},
};

class ParseSignedDataRows : public testing::TestWithParam<SignedDataRow> {};

TEST_P(ParseSignedDataRows, ParsesOrFailsAsListed) {
  SignedDataParts parts;
  GetParam().change(parts);
  const Bytes der = parts.Build();
  SignedDataView view;
  view.Certificates.resize(3);  // a failure must leave an empty view
  // Together with the resized list this plants stale values. ParseSignedData fills a local view
  // and assigns the caller's in either outcome, so they must be gone even when the failure comes
  // at the first element.
  view.pbAuthAttrs = der.data();
  const bool bOk = ParseSignedData(der.data(), der.data() + der.size(), &view);
  ASSERT_EQ(bOk, GetParam().bParses);
  if (bOk) {
    GetParam().check(view);
  } else {
    EXPECT_TRUE(view.Certificates.empty());
    EXPECT_EQ(view.pbAuthAttrs, nullptr);
    EXPECT_EQ(view.nContentDigest, DIGEST_NONE);
  }
}

// The row names become part of the test names, so they must be unique and limited to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Signatures, ParseSignedDataRows, testing::ValuesIn(kSignedDataRows),
                         [](const auto& row) { return std::string(row.param.szName); });

TEST(ParseSignedData, EveryShorterBoundFailsAndTheExactOneParses) {
  const Bytes der = SignedDataParts{}.Build();
  SignedDataView view;
  for (size_t cb = 0; cb < der.size(); ++cb) {
    // A copy of exactly cb bytes, so a read past the bound is caught by ASan.
    const Bytes cut(der.begin(), der.begin() + static_cast<std::ptrdiff_t>(cb));
    // The encrypted digest is the last thing read and ends with the buffer, so even a cut of a
    // single byte leaves a required element incomplete.
    EXPECT_FALSE(ParseSignedData(cut.data(), cut.data() + cut.size(), &view)) << cb;
  }
  EXPECT_TRUE(ParseSignedData(der.data(), der.data() + der.size(), &view));
  // Bytes after the signature (padding of the table entry) are not read.
  Bytes padded = der;
  // The parse stops after the encrypted digest and does not ask that the signature fill the range,
  // so the entry's end may lie beyond the signature.
  padded.insert(padded.end(), 7, 0x00);
  EXPECT_TRUE(ParseSignedData(padded.data(), padded.data() + padded.size(), &view));
}

TEST(ParseSignedData, ElementsAreBoundedByTheEntryOnly) {
  // An encoder that wrote every enclosing length too small (here: zero) is
  // still read, because each element is checked against E alone.
  SignedDataParts parts;
  Bytes der = parts.Build();
  ASSERT_EQ(der[0], 0x30);
  ASSERT_EQ(der[1], 0x82);
  // The two asserts above make sure that these are the length bytes: 0x30 is the SEQUENCE tag and
  // 0x82 announces two bytes of length. With both zero the modern parse gets an empty range for
  // the ContentInfo and fails at its first identifier, while the classic cursor just steps past
  // the header.
  der[2] = 0x00;
  der[3] = 0x00;
  SignedDataView view;
  ASSERT_TRUE(ParseSignedData(der.data(), der.data() + der.size(), &view));
  EXPECT_EQ(view.Certificates.size(), 1u);
  // The modern profile reads every element inside the one holding it.
  EXPECT_FALSE(ParseSignedData(der.data(), der.data() + der.size(), &view, PROFILE_MODERN));
}

// One inner length made to run past its parent, everything still before
// E: the classic parse reads on, the modern one refuses the signature.
TEST(ParseSignedData, ModernReadsEachElementInsideItsParent) {
  const SignedDataParts parts;
  const struct {
    const char* szName;
    Bytes element;
  } rows[] = {
      {"message_digest_values_past_their_attribute", Set({Octets(Filled(20, 0x3D))})},
      {"certificate_field_past_its_tbs_certificate", CertificateParts{}.extensions},
      {"digest_algorithm_past_the_set", AlgorithmId(OID_SHA1)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szName);
    Bytes der = parts.Build();
    // Asserted because an element that was not found would leave the signature intact, and the
    // modern parse would then accept it.
    ASSERT_TRUE(Lengthen(&der, row.element, 2));
    // The extra bytes move E outwards, so a lengthened element still ends before it and the
    // classic parse has no reason to refuse.
    der.resize(der.size() + 8, 0x00);
    SignedDataView view;
    EXPECT_TRUE(ParseSignedData(der.data(), der.data() + der.size(), &view));
    EXPECT_FALSE(ParseSignedData(der.data(), der.data() + der.size(), &view, PROFILE_MODERN));
  }
}

TEST(ParseSignedData, LengthByte84IsALengthNotACount) {
  // The encrypted digest is written with the single length byte 0x84: 132
  // bytes follow. A reader taking 0x84 as "four length bytes" would fail.
  SignedDataParts parts;
  // Regular DER writes a length of 132 as 0x81 0x84. The element is spelled out by hand to get the
  // bare 0x84 in front of the parser.
  parts.encryptedDigest = Cat({{0x04, 0x84}, Filled(132, 0xE4)});
  const Bytes der = parts.Build();
  SignedDataView view;
  ASSERT_TRUE(ParseSignedData(der.data(), der.data() + der.size(), &view));
  EXPECT_EQ(SpanBytes(view.pbEncryptedDigest, view.cbEncryptedDigest), Filled(132, 0xE4));

  // And 0x80 is 128, not an indefinite length.
  parts.encryptedDigest = Cat({{0x04, 0x80}, Filled(128, 0xE8)});
  const Bytes der80 = parts.Build();
  ASSERT_TRUE(ParseSignedData(der80.data(), der80.data() + der80.size(), &view));
  EXPECT_EQ(view.cbEncryptedDigest, 128u);

  // 0x84 with four bytes of length after it is 132 bytes of content
  // starting with those four bytes, and here there are not that many.
  parts.encryptedDigest = {0x04, 0x84, 0x00, 0x00, 0x00, 0x04, 0xE1, 0xE2, 0xE3, 0xE4};
  // Eight bytes follow the length byte and the buffer ends with them, so content of 132 bytes
  // would run past E.
  const Bytes der84 = parts.Build();
  EXPECT_FALSE(ParseSignedData(der84.data(), der84.data() + der84.size(), &view));
}

TEST(ParseSignedData, InvalidRangeFails) {
  const Bytes der = SignedDataParts{}.Build();
  SignedDataView view;
  // A null start, a start behind the end and an empty range get the ordinary failure answer, so
  // callers need not rule them out first.
  EXPECT_FALSE(ParseSignedData(nullptr, der.data() + der.size(), &view));
  EXPECT_FALSE(ParseSignedData(der.data() + 1, der.data(), &view));
  EXPECT_FALSE(ParseSignedData(der.data(), der.data(), &view));
}

// The digest algorithms each profile reads, in the three places they stand
// (the SignedData's list, the image DigestInfo with a digest of that
// length, the signer's). Classic: MD5 and SHA-1 with NULL parameters only.
// Modern: the SHA-2 family too, and parameters may be left out.
TEST(ParseSignedData, DigestAlgorithmsOfEachProfile) {
  struct {
    const char* szName;
    Bytes algorithm;
    // Serves twice: as the number of digest bytes written and, for rows the modern profile reads,
    // as the expected DigestKind, whose values are the digest lengths.
    uint32_t cbDigest;
    bool bClassic;
    bool bModern;
  } const rows[] = {
      {"md5", AlgorithmId(OID_MD5), 16, true, true},
      {"sha1", AlgorithmId(OID_SHA1), 20, true, true},
      {"sha256", AlgorithmId(OID_SHA256), 32, false, true},
      {"sha384", AlgorithmId(OID_SHA384), 48, false, true},
      {"sha512", AlgorithmId(OID_SHA512), 64, false, true},
      {"sha256_without_parameters", Seq({Oid(OID_SHA256)}), 32, false, true},
      {"sha1_without_parameters", Seq({Oid(OID_SHA1)}), 20, false, true},
      {"sha256_with_other_parameters", Seq({Oid(OID_SHA256), Int({0x00})}), 32, false, false},
      {"sha256_digest_of_sha1_length", AlgorithmId(OID_SHA256), 20, false, false},
      {"sha224_unknown", AlgorithmId({0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x04}), 28,
       false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szName);
    SignedDataParts parts;
    // The same encoding goes into all three places. In the modern profile absent parameters mean
    // that the cursor already stands at the algorithm's end after the identifier. An INTEGER there
    // is neither that nor the bytes 05 00, so the row with other parameters fails.
    parts.digestAlgorithms = Set({row.algorithm});
    parts.digestInfo = Seq({row.algorithm, Octets(Filled(row.cbDigest, 0xD1))});
    parts.signerDigest = row.algorithm;
    const Bytes der = parts.Build();
    SignedDataView classic, modern;
    EXPECT_EQ(ParseSignedData(der.data(), der.data() + der.size(), &classic), row.bClassic);
    EXPECT_EQ(ParseSignedData(der.data(), der.data() + der.size(), &modern, PROFILE_MODERN),
              row.bModern);
    if (row.bModern) {
      EXPECT_EQ(modern.nImageDigest, row.cbDigest);
      EXPECT_EQ(modern.nContentDigest, row.cbDigest);
      EXPECT_EQ(modern.nSignerDigest, row.cbDigest);
      // The modern parse reads the SignerInfo whole: its algorithms and
      // the signature value.
      EXPECT_EQ(modern.signer.pbEncryptedDigest, modern.pbEncryptedDigest);
      EXPECT_TRUE(IsObjectId(modern.signer.signatureOid, OID_RSA));
    }
  }
}

// The modern profile reads the signer as a whole SignerInfo, then holds it
// to what an Authenticode signer is; both profiles must agree on the
// signers the classic layout accepts.
TEST(ParseSignedData, ModernSignerIsAnAuthenticodeSigner) {
  // Two bytes of serial number, as many as the key identifiers in the rows below, which the length
  // check at the end of the test relies on.
  const Bytes serial = Seq({Seq({Rdn(OID_COMMON_NAME, 0x13, "Test Issuer")}), Int({0x01, 0x23})});
  struct {
    const char* szName;
    Bytes signerVersion;
    Bytes issuerAndSerial;
    // The modern reader takes what lies between the identifier and the authenticated attributes as
    // parameters: 0 bytes when absent, 2 for NULL, 3 for the INTEGER, 4 for two NULLs. Only the
    // first two pass. The classic walk needs one NULL and then the 0xA0 tag, so it refuses all but
    // the single NULL.
    Bytes signerDigest;
    std::vector<Bytes> attributes;
    bool bClassic;
    bool bModern;
  } const rows[] = {
      {"as_signed", Int({0x01}), serial, AlgorithmId(OID_SHA1), SignedDataParts{}.attributes, true,
       true},
      {"digest_without_parameters", Int({0x01}), serial, Seq({Oid(OID_SHA1)}),
       SignedDataParts{}.attributes, false, true},
      {"digest_with_other_parameters", Int({0x01}), serial, Seq({Oid(OID_SHA1), Int({0x00})}),
       SignedDataParts{}.attributes, false, false},
      {"digest_with_more_after_null", Int({0x01}), serial, Seq({Oid(OID_SHA1), Null(), Null()}),
       SignedDataParts{}.attributes, false, false},
      // RFC 5652, 5.3: version 1 with issuer and serial number, version 3
      // with a subject key identifier, nothing else.
      {"version_3_with_issuer_and_serial", Int({0x03}), serial, AlgorithmId(OID_SHA1),
       SignedDataParts{}.attributes, false, false},
      {"named_by_key_identifier", Int({0x03}), Tlv(0x80, {0x01, 0x02}), AlgorithmId(OID_SHA1),
       SignedDataParts{}.attributes, false, true},
      {"version_1_with_key_identifier", Int({0x01}), Tlv(0x80, {0x01, 0x02}),
       AlgorithmId(OID_SHA1), SignedDataParts{}.attributes, false, false},
      {"no_message_digest", Int({0x01}), serial, AlgorithmId(OID_SHA1),
       {Seq({Oid(OID_CONTENT_TYPE), Set({Oid(OID_INDIRECT_DATA)})})}, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szName);
    SignedDataParts parts;
    parts.signerVersion = row.signerVersion;
    parts.issuerAndSerial = row.issuerAndSerial;
    parts.signerDigest = row.signerDigest;
    parts.attributes = row.attributes;
    const Bytes der = parts.Build();
    SignedDataView classic, modern;
    EXPECT_EQ(ParseSignedData(der.data(), der.data() + der.size(), &classic), row.bClassic);
    EXPECT_EQ(ParseSignedData(der.data(), der.data() + der.size(), &modern, PROFILE_MODERN),
              row.bModern);
    if (row.bModern) {
      EXPECT_EQ(modern.nSignerDigest, DIGEST_SHA1);
      // Holds for both ways of naming the signer: with a key identifier both pointers are null.
      EXPECT_EQ(modern.pbSignerSerial, modern.signer.pbSerial);
      // A signer is named by a serial number or by a key identifier, and the absent one counts 0,
      // so the sum is 2 + 0 or 0 + 2.
      EXPECT_EQ(modern.cbSignerSerial + modern.signer.cbSubjectKeyId, 2u);
      EXPECT_EQ(modern.pbAuthAttrs, modern.signer.pbAuthAttrs);
      // An assert, because the first byte is read through this pointer below.
      ASSERT_NE(modern.pbMessageDigest, nullptr);
      EXPECT_EQ(modern.cbMessageDigest, 20u);
      EXPECT_EQ(modern.pbMessageDigest[0], 0x3D);
    }
  }
}

}  // namespace
