/*
 * Tests the timestamp checks on hand-built bytes, with no real keys or signatures. Each row of
 * kTimestampRows builds an outer SignerInfo and states the expected status, kind and time.
 * CheckAnswers parses it and calls CheckTimestamp with a lambda in place of the signer check,
 * which gives the row's answer and records what it was shown. Two further tests call the readers
 * directly, one for the spans of a good token and one for values cut short.
 */
#include "sign/pkcs7/timestamp.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "sign/pkcs7/timestamp_builder_test.h"

namespace {

// The builder's genTime is 20240315101112.5Z, so this whole number also expects the half second to
// be dropped.
constexpr int64_t TOKEN_TIME = 1710497472;    // 2024-03-15 10:11:12 (Python calendar.timegm)
constexpr int64_t COUNTER_TIME = 1685620800;  // 2023-06-01 12:00:00

// Tag 0x17 is a UTCTime with a two-digit year, so 23 has to be read as 2023 to give COUNTER_TIME.
Bytes CounterTime() { return Tlv(0x17, Text("230601120000Z")); }

// One case. The time is 0 when no timestamp could be read, but a timestamp that was read and then
// failed still expects its own time.
struct TimestampRow {
  const char* szName;
  // A function rather than bytes, so the SignerInfo is built when the test runs and not while the
  // table is set up.
  std::function<Bytes()> makeOuter;  // the outer SignerInfo
  bool bSignerHolds;                 // what the injected signer check answers
  TimestampStatus nStatus;
  TimestampKind nKind;
  int64_t nTime;
};

// GoogleTest finds this by its name and prints the row's name in messages instead of its raw
// bytes.
void PrintTo(const TimestampRow& row, std::ostream* os) { *os << row.szName; }

// Starts from a token that verifies and applies one change, so a row's failure comes from that
// change alone.
TokenParts TokenWith(const std::function<void(TokenParts*)>& change) {
  TokenParts token;
  change(&token);
  return token;
}

const TimestampRow kTimestampRows[] = {
    {"no_unauthenticated_attributes", [] { return OuterSignerInfo({}); }, true, TIMESTAMP_ABSENT,
     TIMESTAMP_KIND_NONE, 0},
    {"other_attribute_only",
     [] { return OuterSignerInfo({Attribute(Oid(OID_DATA), {Null()})}); }, true, TIMESTAMP_ABSENT,
     TIMESTAMP_KIND_NONE, 0},
    {"token_verified", [] { return OuterSignerInfo({TokenAttribute(TokenParts{})}); }, true,
     TIMESTAMP_VERIFIED, TIMESTAMP_KIND_RFC3161, TOKEN_TIME},
    {"token_signer_fails", [] { return OuterSignerInfo({TokenAttribute(TokenParts{})}); }, false,
     TIMESTAMP_SIGNER_FAILED, TIMESTAMP_KIND_RFC3161, TOKEN_TIME},
    {"token_imprint_of_other_bytes",
     [] {
       // The outer signature value is 128 bytes of 0x5A. This imprint is a well-formed SHA-1 over
       // 0x5B bytes, so only the comparison can refuse it.
       return OuterSignerInfo({TokenAttribute(
           TokenWith([](TokenParts* t) { t->imprint = Octets(Sha1Of(Filled(128, 0x5B))); }))});
     },
     true, TIMESTAMP_WRONG_IMPRINT, TIMESTAMP_KIND_RFC3161, TOKEN_TIME},
    {"token_imprint_cut_short",
     [] {
       return OuterSignerInfo({TokenAttribute(TokenWith([](TokenParts* t) {
         Bytes digest = Sha1Of(OuterSignatureValue());
         // Leaves the first 19 of the 20 right bytes, which must not pass as a match.
         digest.pop_back();
         t->imprint = Octets(digest);
       }))});
     },
     true, TIMESTAMP_WRONG_IMPRINT, TIMESTAMP_KIND_RFC3161, TOKEN_TIME},
    {"token_unknown_imprint_algorithm",
     [] {
       // The token still reads, as the identifier is well formed; CheckOne refuses the algorithm
       // afterwards, so kind and time are reported.
       return OuterSignerInfo({TokenAttribute(
           TokenWith([](TokenParts* t) { t->imprintAlgorithm = AlgorithmId(OID_MD2_FOR_TESTS); }))});
     },
     true, TIMESTAMP_UNKNOWN_DIGEST, TIMESTAMP_KIND_RFC3161, TOKEN_TIME},
    {"token_signer_did_not_sign_tstinfo",
     [] {
       // The messageDigest becomes 20 zero bytes. The imprint still holds, so the check gets as
       // far as the token signer's own digest.
       return OuterSignerInfo(
           {TokenAttribute(TokenWith([](TokenParts* t) { t->bSignerDigestsTstInfo = false; }))});
     },
     true, TIMESTAMP_WRONG_CONTENT, TIMESTAMP_KIND_RFC3161, TOKEN_TIME},
    {"token_local_gentime",
     [] {
       // Without the final Z the time is local and is refused, which makes the whole token
       // unreadable and leaves the time at 0.
       return OuterSignerInfo({TokenAttribute(
           TokenWith([](TokenParts* t) { t->genTime = Tlv(0x18, Text("20240315101112")); }))});
     },
     true, TIMESTAMP_MALFORMED, TIMESTAMP_KIND_RFC3161, 0},
    {"token_utctime_gentime",
     [] {
       // The same instant as a UTCTime, which ReadTstInfo does not take for genTime.
       return OuterSignerInfo({TokenAttribute(
           TokenWith([](TokenParts* t) { t->genTime = Tlv(0x17, Text("240315101112Z")); }))});
     },
     true, TIMESTAMP_MALFORMED, TIMESTAMP_KIND_RFC3161, 0},
    {"token_of_other_content_type",
     [] {
       // ReadToken compares the inner content type before it opens the content, so the intact
       // TSTInfo is not reached.
       return OuterSignerInfo(
           {TokenAttribute(TokenWith([](TokenParts* t) { t->contentType = Oid(OID_DATA); }))});
     },
     true, TIMESTAMP_MALFORMED, TIMESTAMP_KIND_RFC3161, 0},
    {"token_without_certificates",
     [] {
       // Cleared bytes add nothing to the SignedData, so the [0] field is missing altogether
       // instead of being empty.
       return OuterSignerInfo(
           {TokenAttribute(TokenWith([](TokenParts* t) { t->certificates.clear(); }))});
     },
     true, TIMESTAMP_VERIFIED, TIMESTAMP_KIND_RFC3161, TOKEN_TIME},
    {"countersignature_verified",
     [] { return OuterSignerInfo({CounterAttribute(CountersignatureParts(CounterTime()))}); }, true,
     TIMESTAMP_VERIFIED, TIMESTAMP_KIND_PKCS9, COUNTER_TIME},
    {"countersignature_generalized_time",
     [] {
       // The same instant as CounterTime in the other encoding, which a signingTime may also use.
       return OuterSignerInfo(
           {CounterAttribute(CountersignatureParts(Tlv(0x18, Text("20230601120000Z"))))});
     },
     true, TIMESTAMP_VERIFIED, TIMESTAMP_KIND_PKCS9, COUNTER_TIME},
    {"countersignature_signer_fails",
     [] { return OuterSignerInfo({CounterAttribute(CountersignatureParts(CounterTime()))}); }, false,
     TIMESTAMP_SIGNER_FAILED, TIMESTAMP_KIND_PKCS9, COUNTER_TIME},
    {"countersignature_of_other_bytes",
     [] {
       SignerInfoParts counter = CountersignatureParts(CounterTime());
       // Index 2 is the messageDigest in the order CountersignatureParts adds them; a change of
       // that order has to be followed here and in the next row.
       counter.authAttrs[2] = Attribute(Oid(OID_MESSAGE_DIGEST), {Octets(Sha1Of(Filled(3, 1)))});
       return OuterSignerInfo({CounterAttribute(counter)});
     },
     true, TIMESTAMP_WRONG_IMPRINT, TIMESTAMP_KIND_PKCS9, COUNTER_TIME},
    {"countersignature_without_time",
     [] {
       SignerInfoParts counter = CountersignatureParts(CounterTime());
       // Index 1 is the signingTime. The messageDigest stays, so it is the missing time that makes
       // the reader fail.
       counter.authAttrs.erase(counter.authAttrs.begin() + 1);
       return OuterSignerInfo({CounterAttribute(counter)});
     },
     true, TIMESTAMP_MALFORMED, TIMESTAMP_KIND_PKCS9, 0},
    {"countersignature_without_authenticated_attributes",
     [] {
       SignerInfoParts counter = CountersignatureParts(CounterTime());
       // Leaves out the [0] field, so ReadCounter has neither an imprint nor a time to take.
       counter.bAuthAttrs = false;
       return OuterSignerInfo({CounterAttribute(counter)});
     },
     true, TIMESTAMP_MALFORMED, TIMESTAMP_KIND_PKCS9, 0},
    // The token is tried first; a countersignature that verifies answers
    // when the token does not.
    {"bad_token_then_good_countersignature",
     [] {
       // The countersignature is placed first, yet the token is tried before it. The token's wrong
       // imprint is recorded and then dropped when the countersignature verifies.
       return OuterSignerInfo(
           {CounterAttribute(CountersignatureParts(CounterTime())),
            TokenAttribute(TokenWith([](TokenParts* t) { t->imprint = Octets(Filled(20, 0)); }))});
     },
     true, TIMESTAMP_VERIFIED, TIMESTAMP_KIND_PKCS9, COUNTER_TIME},
    {"good_token_before_countersignature",
     [] {
       // The same placement with a good token: the token answers although it comes second, so the
       // order is that of the forms.
       return OuterSignerInfo(
           {CounterAttribute(CountersignatureParts(CounterTime())), TokenAttribute(TokenParts{})});
     },
     true, TIMESTAMP_VERIFIED, TIMESTAMP_KIND_RFC3161, TOKEN_TIME},
    {"second_token_verifies",
     [] {
       // Two attributes with the same identifier: the search has to continue after the first one
       // fails.
       return OuterSignerInfo(
           {TokenAttribute(TokenWith([](TokenParts* t) { t->imprint = Octets(Filled(20, 0)); })),
            TokenAttribute(TokenParts{})});
     },
     true, TIMESTAMP_VERIFIED, TIMESTAMP_KIND_RFC3161, TOKEN_TIME},
    {"first_failure_reported",
     [] {
       // Both timestamps fail in different ways, and the wrong imprint met first must not give way
       // to the malformed countersignature.
       return OuterSignerInfo(
           {TokenAttribute(TokenWith([](TokenParts* t) { t->imprint = Octets(Filled(20, 0)); })),
            CounterAttribute(CountersignatureParts(Tlv(0x17, Text("bad"))))});
     },
     true, TIMESTAMP_WRONG_IMPRINT, TIMESTAMP_KIND_RFC3161, TOKEN_TIME},
    {"attribute_run_broken_before_token",
     [] { return OuterSignerInfo({Octets({0x01}), TokenAttribute(TokenParts{})}); }, true,
     TIMESTAMP_MALFORMED, TIMESTAMP_KIND_NONE, 0},
    {"token_value_not_a_content_info",
     [] { return OuterSignerInfo({Attribute(Oid(OID_RFC3161_TIMESTAMP), {Int({0x01})})}); }, true,
     TIMESTAMP_MALFORMED, TIMESTAMP_KIND_RFC3161, 0},
};

class Timestamp : public testing::TestWithParam<TimestampRow> {};

TEST_P(Timestamp, CheckAnswers) {
  const TimestampRow& row = GetParam();
  // Must live until the end of the test, because outer and seen only point into these bytes.
  const Bytes outerBytes = row.makeOuter();
  SignerInfoView outer;
  ASSERT_TRUE(ParseSignerInfo(outerBytes.data(), outerBytes.data() + outerBytes.size(), &outer,
                              nullptr));
  int nChecks = 0;
  TimestampView seen;
  const TimestampResult result = CheckTimestamp(outer, [&](const TimestampView& view, std::string* p) {
    ++nChecks;
    // Copies the spans and not the bytes behind them. After several calls it holds the last view
    // checked.
    seen = view;
    *p = "fake signer check says no";
    // A reason was written even when the answer is true; the test for an empty strReason below
    // shows that CheckOne then drops it.
    return row.bSignerHolds;
  });
  EXPECT_EQ(result.nStatus, row.nStatus) << result.strReason;
  EXPECT_EQ(result.nKind, row.nKind);
  EXPECT_EQ(result.nTime, row.nTime);
  // A reason is required for every failure and forbidden for a verified or absent timestamp.
  EXPECT_EQ(result.strReason.empty(),
            row.nStatus == TIMESTAMP_VERIFIED || row.nStatus == TIMESTAMP_ABSENT);
  if (row.nStatus == TIMESTAMP_SIGNER_FAILED) {
    EXPECT_NE(result.strReason.find("fake signer check says no"), std::string::npos);
  }
  // A timestamp that does not read is named by its attribute.
  if (row.nStatus == TIMESTAMP_MALFORMED && row.nKind != TIMESTAMP_KIND_NONE) {
    // Rows of kind TIMESTAMP_KIND_NONE are left out, because there the attributes broke off before
    // any timestamp was identified.
    EXPECT_NE(result.strReason.find(row.nKind == TIMESTAMP_KIND_RFC3161 ? "1.3.6.1.4.1.311.3.3.1"
                                                                       : "1.2.840.113549.1.9.6"),
              std::string::npos)
        << result.strReason;
  }
  // The signer check is the last step: it sees only timestamps that got past the digests.
  if (row.nStatus == TIMESTAMP_VERIFIED || row.nStatus == TIMESTAMP_SIGNER_FAILED) {
    // CheckAll returns as soon as one verifies, so the last view seen is the one the result
    // describes. The rows where the signer fails hold a single timestamp.
    ASSERT_GE(nChecks, 1);
    EXPECT_EQ(seen.nTime, row.nTime);
    EXPECT_EQ(seen.nKind, row.nKind);
    EXPECT_NE(seen.signer.pbEncryptedDigest, nullptr);
  } else if (row.nStatus != TIMESTAMP_MALFORMED || row.nKind == TIMESTAMP_KIND_NONE) {
    // A wrong imprint, for instance, must end the check before the signer is asked.
    EXPECT_EQ(nChecks, 0);
  }
}

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, Timestamp, testing::ValuesIn(kTimestampRows),
                         [](const auto& row) { return std::string(row.param.szName); });

TEST(TimestampToken, HandsTheSignerWhatItNeeds) {
  const TokenParts token;
  const Bytes value = token.Build();
  TimestampView view;
  ASSERT_TRUE(ReadRfc3161Token(value.data(), value.data() + value.size(), &view));
  const Bytes tstInfo = token.TstInfo();
  // The sizes are compared as a fatal assertion before the span is copied, so a wrong length ends
  // the test there.
  ASSERT_EQ(view.cbTstInfo, tstInfo.size());
  EXPECT_EQ(Bytes(view.pbTstInfo, view.pbTstInfo + view.cbTstInfo), tstInfo);
  const Bytes certificate = CertificateParts{}.Build();
  // The span is the content of the [0] field without its header, so with one certificate it equals
  // that certificate's bytes.
  ASSERT_EQ(view.cbCertificates, certificate.size());
  EXPECT_EQ(Bytes(view.pbCertificates, view.pbCertificates + view.cbCertificates), certificate);
  EXPECT_EQ(view.signer.dwVersion, 1u);
  // The builder's serial number is the single byte 0x0F, hence a length of 1.
  EXPECT_EQ(view.signer.cbSerial, 1u);
  EXPECT_NE(view.signer.pbAuthAttrs, nullptr);
}

// Every prefix of a token and of a countersignature is refused without a
// read outside it (the bytes are copied so ASan sees the end).
TEST(TimestampToken, EveryPrefixRefused) {
  const Bytes values[] = {TokenParts{}.Build(), CountersignatureParts(CounterTime()).Build()};
  for (int nForm = 0; nForm < 2; ++nForm) {
    // Runs from 0 bytes to one less than the full value, so the empty input is covered and the
    // complete value, which would read, is not.
    for (size_t cb = 0; cb < values[nForm].size(); ++cb) {
      const Bytes prefix(values[nForm].begin(), values[nForm].begin() + static_cast<long>(cb));
      TimestampView view;
      const bool bRead = nForm == 0 ? ReadRfc3161Token(prefix.data(), prefix.data() + cb, &view)
                                    : ReadCountersignature(prefix.data(), prefix.data() + cb, &view);
      EXPECT_FALSE(bRead) << nForm << " at " << cb;
      // A refused read must leave the view reset, so that a caller cannot take leftovers for a
      // timestamp.
      EXPECT_EQ(view.nKind, TIMESTAMP_KIND_NONE);
    }
  }
}

}  // namespace
