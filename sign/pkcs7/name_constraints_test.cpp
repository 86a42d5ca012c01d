/*
 * Builds small DER subtree runs and subject names in memory, puts them into CertificateRecord
 * fields directly and asks both name constraint checks about them. Each table row gives the two
 * answers separately, because an authority can be unusable while the name check alone still lets
 * the subject pass. No certificate is parsed here, so the unread state is set by hand in a test of
 * its own.
 */
#include "sign/pkcs7/name_constraints.h"

#include <gtest/gtest.h>

#include <string>

#include "sign/pkcs7/der_builder_test.h"

namespace {

// The content of a Name of the RDNs given.
Bytes NameContent(std::initializer_list<Bytes> rdns) { return Cat(rdns); }
// 0x0C is the UTF8String tag. Comparison is by DER bytes, so a base and a subject match only if
// built with the same string tag.
Bytes Org(const char* sz) { return Rdn(OID_ORGANIZATION, 0x0C, sz); }
Bytes Cn(const char* sz) { return Rdn(OID_COMMON_NAME, 0x0C, sz); }
// One whole GeneralSubtree: a SEQUENCE holding [4], which wraps the Name's own SEQUENCE. A run of
// several subtrees is these joined by Cat, with no outer wrapper.
Bytes DirectoryName(const Bytes& content) { return Seq({Tlv(0xA4, Tlv(0x30, content))}); }

// An authority with the subtree runs (contents of [0] and [1]) given, and
// a certificate below it with the subject Name content given.
struct NameRow {
  const char* szName;
  Bytes permitted;  // empty: no permittedSubtrees
  Bytes excluded;
  bool bCritical;
  Bytes subject;
  // Expected from NameConstraintsUsable, which looks at the authority only.
  bool bUsable;
  // Expected from NameAllowedBy, whatever bUsable says. In critical_dns_name it is true because
  // the run holds no directoryName base, so nothing limits the subject.
  bool bAllowed;
};

// base_longer_than_subject matches its first RDN, then finds the subject used up, which counts as
// outside. empty_base_holds_every_name has no RDN to compare, so any subject matches.
// excluded_inside_permitted lies in both kinds of subtree, and the exclusion wins.
const NameRow kNameRows[] = {
    {"inside_permitted", DirectoryName(Org("A")), {}, true, NameContent({Org("A"), Cn("x")}), true,
     true},
    {"deeper_inside_permitted", DirectoryName(Org("A")), {}, true,
     NameContent({Org("A"), Rdn(OID_ORGANIZATION, 0x0C, "Unit"), Cn("x")}), true, true},
    {"longer_value_is_another_name", DirectoryName(Org("A")), {}, true,
     NameContent({Org("AB"), Cn("x")}), true, false},
    {"base_longer_than_subject", DirectoryName(NameContent({Org("A"), Cn("x")})), {}, true,
     NameContent({Org("A")}), true, false},
    {"second_permitted_subtree", Cat({DirectoryName(Org("B")), DirectoryName(Org("A"))}), {}, true,
     NameContent({Org("A"), Cn("x")}), true, true},
    // Names are compared as DER bytes: the same text as PrintableString is
    // another name.
    {"other_string_type_not_normalised", DirectoryName(Org("A")), {}, true,
     NameContent({Rdn(OID_ORGANIZATION, 0x13, "A"), Cn("x")}), true, false},
    {"excluded", {}, DirectoryName(Org("A")), true, NameContent({Org("A"), Cn("x")}), true, false},
    {"not_excluded", {}, DirectoryName(Org("A")), true, NameContent({Org("B"), Cn("x")}), true,
     true},
    {"excluded_inside_permitted", DirectoryName(Org("A")),
     DirectoryName(NameContent({Org("A"), Cn("x")})), true, NameContent({Org("A"), Cn("x")}), true,
     false},
    {"empty_subject_unconstrained", DirectoryName(Org("A")), {}, true, {}, true, true},
    {"empty_base_holds_every_name", DirectoryName({}), {}, true, NameContent({Cn("x")}), true, true},
    // Forms this check does not process: refused when critical, passed over
    // otherwise (the directoryName subtrees beside them still apply).
    {"critical_dns_name", Seq({Tlv(0x82, {'a', '.', 'b'})}), {}, true, NameContent({Cn("x")}), false,
     true},
    {"critical_email_excluded", {}, Seq({Tlv(0x81, {'a', '@', 'b'})}), true, NameContent({Cn("x")}),
     false, true},
    {"dns_name_not_critical", Cat({Seq({Tlv(0x82, {'a'})}), DirectoryName(Org("A"))}), {}, false,
     NameContent({Org("B")}), true, false},
    {"critical_maximum_distance", Seq({Tlv(0xA4, Tlv(0x30, Org("A"))), Tlv(0x81, {0x01})}), {}, true,
     NameContent({Org("A")}), false, true},
    {"minimum_zero_written_out", Seq({Tlv(0xA4, Tlv(0x30, Org("A"))), Tlv(0x80, {0x00})}), {}, true,
     NameContent({Org("A")}), true, true},
};

class NameConstraintRows : public testing::TestWithParam<NameRow> {};

TEST_P(NameConstraintRows, DirectoryNameSubtrees) {
  const NameRow& row = GetParam();
  CertificateRecord ca, below;
  ca.bNameConstraints = true;
  ca.bNameConstraintsCritical = row.bCritical;
  // An empty run leaves the record's pointer as it was constructed, which stands for an absent
  // list of subtrees.
  if (!row.permitted.empty()) {
    ca.pbPermittedSubtrees = row.permitted.data();
    ca.cbPermittedSubtrees = static_cast<uint32_t>(row.permitted.size());
  }
  if (!row.excluded.empty()) {
    ca.pbExcludedSubtrees = row.excluded.data();
    ca.cbExcludedSubtrees = static_cast<uint32_t>(row.excluded.size());
  }
  static const uint8_t bNothing = 0;
  // An empty subject is given as a valid pointer with length 0, so that the length alone marks it
  // as empty.
  below.pbSubjectName = row.subject.empty() ? &bNothing : row.subject.data();
  below.cbSubjectName = static_cast<uint32_t>(row.subject.size());
  std::string strWhy;
  EXPECT_EQ(NameConstraintsUsable(ca, &strWhy), row.bUsable) << strWhy;
  // The first check may have left its reason here, which would spoil the test for an empty string
  // below.
  strWhy.clear();
  EXPECT_EQ(NameAllowedBy(ca, below, &strWhy), row.bAllowed) << strWhy;
  // A reason must be given exactly when the name is refused.
  EXPECT_EQ(strWhy.empty(), row.bAllowed) << strWhy;
}

INSTANTIATE_TEST_SUITE_P(Rows, NameConstraintRows, testing::ValuesIn(kNameRows),
                         [](const auto& row) { return std::string(row.param.szName); });

// An extension that does not read: unusable when critical.
TEST(NameConstraints, UnreadCriticalExtensionIsRefused) {
  CertificateRecord ca;
  ca.bNameConstraints = true;
  ca.bNameConstraintsUnread = true;
  std::string strWhy;
  // Not critical yet: the unread extension is passed over, and the same record is refused once the
  // critical flag is set.
  EXPECT_TRUE(NameConstraintsUsable(ca, &strWhy));
  ca.bNameConstraintsCritical = true;
  EXPECT_FALSE(NameConstraintsUsable(ca, &strWhy));
  EXPECT_EQ(strWhy, "its name constraints do not read");
}

}  // namespace
