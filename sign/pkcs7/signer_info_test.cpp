/*
 * Tests how SignerInfo bytes are split into fields and how attributes are searched.
 * SignerInfoParts supplies a default that parses; the table rows alter it, Build encodes it, and
 * the parsed view is compared with what went in. Two further tests cover the attribute spans with
 * repeated searches, and a length that reaches beyond the enclosing SEQUENCE.
 */
#include "sign/pkcs7/signer_info.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "sign/pkcs7/timestamp_builder_test.h"

namespace {

// A row states only its difference from the default parts, as a function that edits them before
// they are encoded.
struct SignerInfoRow {
  const char* szName;
  std::function<void(SignerInfoParts*)> change;
  bool bParses;
};

// Found by googletest when it prints a parameter; without it a failure would show the struct as
// raw bytes.
void PrintTo(const SignerInfoRow& row, std::ostream* os) { *os << row.szName; }

// The first row changes nothing and shows that the default parses, so each refusal can be put down
// to the row's own change.
const SignerInfoRow kRows[] = {
    {"issuer_and_serial", [](SignerInfoParts*) {}, true},
    {"version_3_key_id",
     [](SignerInfoParts* p) {
       p->version = Int({0x03});
       // The next row uses this same identifier but leaves the version alone, and is refused.
       p->signerId = Tlv(0x80, Filled(20, 0x4B));
     },
     true},
    {"version_1_key_id_refused", [](SignerInfoParts* p) { p->signerId = Tlv(0x80, Filled(20, 0x4B)); },
     false},
    {"version_0_with_issuer_and_serial_as_timestamp_services_write_it",
     [](SignerInfoParts* p) { p->version = Int({0x00}); }, true},
    {"version_2_refused", [](SignerInfoParts* p) { p->version = Int({0x02}); }, false},
    {"version_two_bytes_refused", [](SignerInfoParts* p) { p->version = Int({0x00, 0x01}); }, false},
    {"no_authenticated_attributes", [](SignerInfoParts* p) { p->bAuthAttrs = false; }, true},
    {"unauthenticated_attributes",
     [](SignerInfoParts* p) { p->unauthAttrs = {Attribute(Oid(OID_DATA), {Null()})}; }, true},
    {"digest_algorithm_without_parameters",
     [](SignerInfoParts* p) { p->digestAlgorithm = Seq({Oid(OID_SHA1)}); }, true},
    {"digest_algorithm_not_an_oid", [](SignerInfoParts* p) { p->digestAlgorithm = Seq({Null()}); },
     false},
    {"serial_missing",
     [](SignerInfoParts* p) { p->signerId = Seq({Seq({Rdn(OID_COMMON_NAME, 0x13, "X")})}); }, false},
    {"issuer_and_serial_with_extra",
     [](SignerInfoParts* p) {
       // Issuer and serial number are both present, with the issuer empty, so the extra Null is
       // what causes the refusal.
       p->signerId = Seq({Seq({}), Int({0x01}), Null()});
     },
     false},
    {"encrypted_digest_as_bit_string",
     [](SignerInfoParts* p) { p->encryptedDigest = Tlv(0x03, Filled(65, 0)); }, false},
    {"trailing_element_refused", [](SignerInfoParts* p) { p->trailing = Null(); }, false},
};

class SignerInfo : public testing::TestWithParam<SignerInfoRow> {};

TEST_P(SignerInfo, Parses) {
  SignerInfoParts parts;
  GetParam().change(&parts);
  const Bytes bytes = Cat({parts.Build(), Bytes{0xEE}});  // a byte after it: ppbNext
  SignerInfoView view;
  const uint8_t* pbNext = nullptr;
  ASSERT_EQ(ParseSignerInfo(bytes.data(), bytes.data() + bytes.size(), &view, &pbNext),
            GetParam().bParses);
  if (!GetParam().bParses) {
    // In trailing_element_refused this field had already been filled when the parse failed, so a
    // null here shows that the view was cleared.
    EXPECT_EQ(view.pbEncryptedDigest, nullptr);
    return;
  }
  // The end passed to the parser includes the extra byte, yet the next position must stop right
  // before it.
  EXPECT_EQ(pbNext, bytes.data() + bytes.size() - 1);
  EXPECT_EQ(view.cbEncryptedDigest, 64u);
  EXPECT_TRUE(IsObjectId(view.digestAlgorithm, OID_SHA1));
  EXPECT_TRUE(IsObjectId(view.signatureOid, OID_RSA));
  // True only when exactly one of the two ways of naming the signer is filled in.
  EXPECT_EQ(view.pbSerial != nullptr, view.pbSubjectKeyId == nullptr);
}

INSTANTIATE_TEST_SUITE_P(Rows, SignerInfo, testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.szName); });

TEST(SignerInfoAttributes, SpansAndSearch) {
  SignerInfoParts parts;
  parts.authAttrs = {Attribute(Oid(OID_CONTENT_TYPE), {Oid(OID_DATA)}),
                     Attribute(Oid(OID_MESSAGE_DIGEST), {Octets(Filled(20, 0x3D))})};
  // Two attributes share one type but differ in value, so the values show which of them a search
  // returned.
  parts.unauthAttrs = {Attribute(Oid(OID_DATA), {Null()}), Attribute(Oid(OID_DATA), {Int({7})})};
  const Bytes bytes = parts.Build();
  SignerInfoView view;
  ASSERT_TRUE(ParseSignerInfo(bytes.data(), bytes.data() + bytes.size(), &view, nullptr));

  // The authenticated attributes span starts at their 0xA0 tag.
  const Bytes auth = Tlv(0xA0, Cat(parts.authAttrs));
  ASSERT_EQ(view.cbAuthAttrs, auth.size());
  EXPECT_EQ(Bytes(view.pbAuthAttrs, view.pbAuthAttrs + view.cbAuthAttrs), auth);
  const uint8_t* pbAttrs = nullptr;
  uint32_t cbAttrs = 0;
  ASSERT_TRUE(AuthAttrsContent(view, &pbAttrs, &cbAttrs));
  DerElement values;
  ASSERT_EQ(FindAttribute(pbAttrs, cbAttrs, OID_MESSAGE_DIGEST, sizeof OID_MESSAGE_DIGEST, &values), 1);
  EXPECT_EQ(Bytes(values.pbContent, values.pbNext), Octets(Filled(20, 0x3D)));
  // A type that does not occur in a well-formed run gives 0, not -1.
  EXPECT_EQ(FindAttribute(pbAttrs, cbAttrs, OID_SIGNING_TIME, sizeof OID_SIGNING_TIME, &values), 0);

  // The second attribute of a type is found from where the first ended.
  const uint8_t* pbFrom = nullptr;
  ASSERT_EQ(FindAttribute(view.pbUnauthAttrs, view.cbUnauthAttrs, OID_DATA, sizeof OID_DATA,
                          &values, &pbFrom), 1);
  EXPECT_EQ(Bytes(values.pbContent, values.pbNext), Null());
  // A resumed search needs the remaining length, not the original one, so that the end of the run
  // stays where it was.
  const uint32_t cbLeft = static_cast<uint32_t>(view.pbUnauthAttrs + view.cbUnauthAttrs - pbFrom);
  ASSERT_EQ(FindAttribute(pbFrom, cbLeft, OID_DATA, sizeof OID_DATA, &values, &pbFrom), 1);
  EXPECT_EQ(Bytes(values.pbContent, values.pbNext), Int({7}));
  EXPECT_EQ(pbFrom, view.pbUnauthAttrs + view.cbUnauthAttrs);

  // An attribute without its SET of values stops the search.
  const Bytes broken = Cat({Seq({Oid(OID_DATA)}), Attribute(Oid(OID_SIGNING_TIME), {Null()})});
  // The type searched for does occur, but behind the broken attribute, so the search gives up
  // before reaching it.
  EXPECT_EQ(FindAttribute(broken.data(), static_cast<uint32_t>(broken.size()), OID_SIGNING_TIME,
                          sizeof OID_SIGNING_TIME, &values), -1);
}

// An element may not reach past the SignerInfo that holds it, even when
// the bytes after it would let it read.
TEST(SignerInfoAttributes, BoundedByTheSignerInfo) {
  SignerInfoParts parts;
  Bytes bytes = parts.Build();
  // Grow the encryptedDigest's claimed length by one into a following byte,
  // keeping the outer SEQUENCE's length.
  const size_t nDigest = bytes.size() - 64 - 2;
  // The digest is the last element, so counting back 64 content bytes, one length byte and one tag
  // byte lands on its tag. The assertion guards that arithmetic against a change in the default
  // parts.
  ASSERT_EQ(bytes[nDigest], 0x04);
  // 65 still fits the one-byte length form, so no other byte has to move.
  bytes[nDigest + 1] = 65;
  // With this byte the longer digest fits in the buffer, which leaves the end of the SEQUENCE as
  // the only bound that can refuse it.
  bytes.push_back(0x00);
  SignerInfoView view;
  EXPECT_FALSE(ParseSignerInfo(bytes.data(), bytes.data() + bytes.size(), &view, nullptr));
}

}  // namespace
