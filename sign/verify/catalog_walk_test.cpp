#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "sign/verify/catalog_builder.h"
#include "sign/verify/catalog_search.h"

namespace {

// Distinct digests for distinct numbers; WANTED is the one looked up.
Bytes DigestOf(uint32_t n) {
  Bytes digest(20);
  for (size_t i = 0; i < digest.size(); ++i) digest[i] = uint8_t(i * 7 + 1);
  for (size_t i = 0; i < 4; ++i) digest[i] = uint8_t(n >> (8 * i));
  return digest;
}
constexpr uint32_t WANTED = 0xFFFFFF;

// Three members; the one at index nTarget carries the wanted digest.
CatalogLayout ThreeMembers(int nTarget) {
  CatalogLayout layout;
  for (int i = 0; i < 3; ++i) {
    CatalogMember member;
    member.digest = i == nTarget ? DigestOf(WANTED) : DigestOf(uint32_t(i));
    layout.members.push_back(member);
  }
  return layout;
}

// The SHA-256 digest the modern walk looks up beside DigestOf(WANTED).
Bytes Sha256Wanted() { return Bytes(32, 0x5E); }

int Lists(const Bytes& catalog, const Bytes& digest) {
  // An exact-size heap copy, so a read past the end is caught by ASan.
  auto pb = std::make_unique<uint8_t[]>(catalog.size());
  std::copy(catalog.begin(), catalog.end(), pb.get());
  return CatalogBytesListDigest(pb.get(), uint32_t(catalog.size()), digest.data());
}

int ListsModern(const Bytes& catalog) {
  auto pb = std::make_unique<uint8_t[]>(catalog.size());
  std::copy(catalog.begin(), catalog.end(), pb.get());
  CatalogDigests digests = {};
  const Bytes sha1 = DigestOf(WANTED), sha256 = Sha256Wanted();
  std::copy(sha1.begin(), sha1.end(), digests.pbSha1);
  std::copy(sha256.begin(), sha256.end(), digests.pbSha256);
  return CatalogBytesListDigests(pb.get(), uint32_t(catalog.size()), &digests, CATALOG_PROFILE_MODERN);
}

struct WalkCase {
  const char* pszName;
  std::function<Bytes()> build;
  int nExpected;  // the classic walk (the export's)
  int nModern;    // the modern walk: SHA-256 members compared, other lengths passed over
};

std::vector<WalkCase> WalkCases() {
  const auto layout = [](int nTarget, std::function<void(CatalogLayout*)> edit) {
    return [=] {
      CatalogLayout s = ThreeMembers(nTarget);
      edit(&s);
      return BuildCatalog(s);
    };
  };
  const auto none = [](CatalogLayout*) {};
  return {
      {"FirstMember", layout(0, none), 1, 1},
      {"MiddleMember", layout(1, none), 1, 1},
      {"LastMember", layout(2, none), 1, 1},
      {"NotListed", layout(-1, none), 0, 0},
      {"DigestDiffersInFirstByte", layout(1, [](CatalogLayout* s) { s->members[1].digest[0] ^= 1; }), 0, 0},
      {"DigestDiffersInLastByte", layout(1, [](CatalogLayout* s) { s->members[1].digest[19] ^= 0x80; }), 0, 0},
      {"OnlyMember", [] {
         CatalogLayout s;
         s.members.push_back({DigestOf(WANTED)});
         return BuildCatalog(s);
       }, 1, 1},
      {"NoSignerAfterTheList", layout(2, [](CatalogLayout* s) { s->cbSigner = 0; }), 1, 1},
      // Two- and three-byte lengths: 300 members and a large signer part.
      {"LargeCatalogLastMember", [] {
         CatalogLayout s;
         for (uint32_t i = 0; i < 300; ++i) s.members.push_back({DigestOf(i)});
         s.members.push_back({DigestOf(WANTED)});
         s.cbSigner = 70000;
         return BuildCatalog(s);
       }, 1, 1},
      // Identifier of 128 bytes written with the length byte 0x80, which
      // this reader takes as the length itself.
      {"LengthByte80ReadAsLength", layout(2, [](CatalogLayout* s) { s->bListIdLength80 = true; }), 1, 1},
      {"MemberDigestIsSha256", layout(2, [](CatalogLayout* s) { s->members[2].digest.resize(32); }), 0, 0},
      // The first SHA-256 member ends the walk: a match after it is not seen.
      {"Sha256MemberHidesLaterMatch", layout(2, [](CatalogLayout* s) {
         s->members[0].digest = Bytes(32, 0x77);
       }), 0, 1},
      {"DigestTooShort", layout(0, [](CatalogLayout* s) { s->members[0].digest.resize(16); }), 0, 0},
      {"ListWithVersion", layout(1, [](CatalogLayout* s) { s->bListVersion = true; }), 0, 0},
      {"ListWithSequenceNumber", layout(1, [](CatalogLayout* s) { s->bSequenceNumber = true; }), 0, 0},
      {"ListWithNextUpdate", layout(1, [](CatalogLayout* s) { s->bNextUpdate = true; }), 0, 0},
      {"OuterTypeIsData", layout(1, [](CatalogLayout* s) { s->bDataContentType = true; }), 0, 0},
      {"InnerTypeIsNotTrustList", layout(1, [](CatalogLayout* s) { s->bOtherListType = true; }), 0, 0},
      {"DigestWithoutDigestInfo", layout(1, [](CatalogLayout* s) { s->members[1].bFlatDigest = true; }), 0, 0},
      {"EmptyTrustedSubjects", layout(-1, [](CatalogLayout* s) { s->members.clear(); }), 0, 0},
      // A subject without indirect data ends the walk of the whole catalog.
      {"SubjectWithoutIndirectDataHidesLaterMatch",
       layout(2, [](CatalogLayout* s) { s->members[0].bIndirectData = false; }), 0, 0},
      {"MatchBeforeSubjectWithoutIndirectData",
       layout(0, [](CatalogLayout* s) { s->members[1].bIndirectData = false; }), 1, 1},
      {"IndirectDataFirstAttribute",
       layout(2, [](CatalogLayout* s) { s->members[2].bNameBeforeDigest = false; }), 1, 1},
      {"TrailingByteAfterContentInfo", [] {
         Bytes b = BuildCatalog(ThreeMembers(1));
         b.push_back(0);
         return b;
       }, 0, 0},
      {"OuterElementOneByteShort", [] {
         Bytes b = BuildCatalog(ThreeMembers(1));
         b.pop_back();
         return b;
       }, 0, 0},
      {"Empty", [] { return Bytes(); }, 0, 0},
      // The modern walk: a SHA-256 member matches the file's SHA-256 digest,
      // and members of other lengths no longer end the walk.
      {"Sha256MemberMatches", layout(-1, [](CatalogLayout* s) { s->members[1].digest = Sha256Wanted(); }), 0, 1},
      {"Sha256MemberDiffersInLastByte", layout(-1, [](CatalogLayout* s) {
         s->members[1].digest = Sha256Wanted();
         s->members[1].digest[31] ^= 1;
       }), 0, 0},
      {"ShortMemberBeforeSha1Match", layout(2, [](CatalogLayout* s) { s->members[0].digest.resize(16); }), 0, 1},
      {"Sha1DigestInA32ByteMember", layout(1, [](CatalogLayout* s) { s->members[1].digest.resize(32); }), 0, 0},
  };
}

class CatalogWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(CatalogWalkTest, AnswersAsExpected) {
  const WalkCase& row = GetParam();
  const Bytes catalog = row.build();
  EXPECT_EQ(Lists(catalog, DigestOf(WANTED)), row.nExpected);
  EXPECT_EQ(ListsModern(catalog), row.nModern);
}

INSTANTIATE_TEST_SUITE_P(Variants, CatalogWalkTest, ::testing::ValuesIn(WalkCases()),
                         [](const auto& row) { return std::string(row.param.pszName); });

// Every cut of a listing catalog lists nothing, and no cut reads past it.
TEST(CatalogWalkBoundsTest, EveryTruncationListsNothing) {
  const Bytes catalog = BuildCatalog(ThreeMembers(2));
  ASSERT_EQ(Lists(catalog, DigestOf(WANTED)), 1);
  for (size_t cb = 0; cb < catalog.size(); ++cb) {
    Bytes cut(catalog.begin(), catalog.begin() + std::ptrdiff_t(cb));
    ASSERT_EQ(Lists(cut, DigestOf(WANTED)), 0) << "cut at " << cb;
  }
}

// Every byte changed to values that matter to the length rule stays in
// bounds; a change inside the listed digest always unlists it.
TEST(CatalogWalkBoundsTest, EveryByteChangedStaysInBounds) {
  const Bytes catalog = BuildCatalog(ThreeMembers(2));
  const Bytes wanted = DigestOf(WANTED);
  // The listed digest is the last 20-byte run equal to it (the member tag
  // before it holds the digest as text, not as bytes).
  auto it = std::find_end(catalog.begin(), catalog.end(), wanted.begin(), wanted.end());
  ASSERT_NE(it, catalog.end());
  const size_t uDigest = size_t(it - catalog.begin());
  for (size_t i = 0; i < catalog.size(); ++i) {
    for (uint8_t bValue : {0x00, 0x30, 0x7F, 0x80, 0x81, 0x82, 0x83, 0xFF}) {
      Bytes changed = catalog;
      if (changed[i] == bValue) continue;
      changed[i] = bValue;
      const int bListed = Lists(changed, wanted);
      if (i >= uDigest && i < uDigest + 20) {
        ASSERT_EQ(bListed, 0) << "byte " << i;
      }
    }
  }
}

TEST(CatalogWalkBoundsTest, NullBytesListNothing) {
  EXPECT_EQ(CatalogBytesListDigest(nullptr, 0, DigestOf(WANTED).data()), 0);
}

}  // namespace
