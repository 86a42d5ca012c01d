/*
 * Runs the export core over fake routes, so binding, signature checks and code page conversion
 * need no operating system support. One global world holds both the answers the fakes give and the
 * calls they record. A test sets that world, calls an export through a small dispatcher, then
 * compares the result, the status word, the recorded calls and all 520 bytes of the name buffer.
 * The world must be set before the call, because the counters run on until it is replaced. Name
 * delivery and upper-casing are also tested directly, with tables of byte strings.
 */
#include "sign/api/export_core.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "sign/result_codes.h"
#include "sign/api/sign.h"

namespace {

// What the fake routes answer, and what they saw.
struct FakeWorld {
  // The defaults describe a bound provider and a file that verifies on both the embedded and the
  // system route, so a test sets just what differs.
  int nBind = SIGN_OK;
  int nEmbedded = SIGN_OK;
  String16 strEmbeddedName = u"Acme Tools";
  int nCatalog = SIGN_OK;
  int bCatalogFound = 0;
  int nSystem = SIGN_OK;
  String16 strSystemName = u"Acme Tools";
  // observations
  int nBindCalls = 0;
  int nEmbeddedCalls = 0;
  int nCatalogCalls = 0;
  int nSystemCalls = 0;
  // Written by all three checking routes, so after an own-route call that reaches the catalogs it
  // holds the path given to the catalog search.
  String16 strPathSeen;
};
// Global because the routes are plain function pointers: the lambdas below cannot capture
// anything, so this is how a test reaches them.
FakeWorld g_world;

// A stand-in double-byte code page, the same on every platform: ASCII stays
// one byte, any other unit becomes the lead byte 0xB0 and a trail byte from
// the letter range 0x61..0x7A (a trail byte that must not be upper-cased).
size_t FakeToAnsi(const Char16* pch, size_t cch, char* pb, size_t cb) {
  // U+4E2D is 20013, and 20013 % 26 is 19, so it becomes 0xB0 0x74. That trail byte is an ASCII
  // "t", which a plain byte-wise upper-casing would damage. Room is checked before each character,
  // and 0 is returned when one does not fit, as the route's contract asks.
  size_t n = 0;
  for (size_t i = 0; i < cch; ++i) {
    if (pch[i] < 0x80) {
      if (n + 1 > cb) return 0;
      pb[n++] = static_cast<char>(pch[i]);
    } else {
      if (n + 2 > cb) return 0;
      pb[n++] = static_cast<char>(0xB0);
      pb[n++] = static_cast<char>(0x61 + pch[i] % 26);
    }
  }
  return n;
}

bool FakeFromAnsi(const char* psz, Char16* pszOut, size_t cchOut) {
  // The terminator counts towards the capacity: 519 characters fit a buffer of 520, while 520
  // characters need 521 and are refused before anything is written.
  size_t n = std::strlen(psz);
  if (n + 1 > cchOut) return false;
  // The loop runs to n inclusive to copy the terminator. The unsigned cast keeps bytes from 0x80
  // up from being sign-extended into units such as 0xFFB0.
  for (size_t i = 0; i <= n; ++i) pszOut[i] = static_cast<unsigned char>(psz[i]);
  return true;
}

void CopyName(const String16& str, Char16* psz, uint32_t cch) {
  // Fills all cch units, with zeros after the name. A name of cch units or more therefore leaves
  // no terminator, which the 520-unit delivery case relies on.
  for (uint32_t i = 0; i < cch; ++i) psz[i] = i < str.size() ? str[i] : 0;
}

// The entries are positional and must follow the order of the members in SignRoutes; the last one
// is the catalog pattern, which the fake catalog route ignores.
const SignRoutes kFakeRoutes = {
    [] {
      ++g_world.nBindCalls;
      return g_world.nBind;
    },
    FakeFromAnsi,
    FakeToAnsi,
    [](const Char16* pszPath, int* pbSigned, Char16* pszName, uint32_t cch) {
      ++g_world.nEmbeddedCalls;
      g_world.strPathSeen = pszPath;
      *pbSigned = g_world.nEmbedded == SIGN_OK;
      // The name is written on success alone, so on failure the caller's buffer keeps the zeros it
      // was given.
      if (g_world.nEmbedded == SIGN_OK) CopyName(g_world.strEmbeddedName, pszName, cch);
      return g_world.nEmbedded;
    },
    [](const Char16* pszPath, const Char16*, int* pbFound) {
      ++g_world.nCatalogCalls;
      g_world.strPathSeen = pszPath;
      *pbFound = g_world.bCatalogFound;
      return g_world.nCatalog;
    },
    [](const Char16* pszPath, int* pbFound, Char16* pszName, uint32_t cch) {
      ++g_world.nSystemCalls;
      g_world.strPathSeen = pszPath;
      *pbFound = g_world.nSystem == SIGN_OK || g_world.nSystem == SIGN_E_NO_SIGNER_NAME;
      // For SIGN_E_NO_SIGNER_NAME the found flag is 1 although the call fails. The row
      // com_no_signer_name expects 0, which shows that the export goes by the result code and not
      // by the flag.
      if (g_world.nSystem == SIGN_OK) CopyName(g_world.strSystemName, pszName, cch);
      return g_world.nSystem;
    },
    nullptr,
};

// Differs from zero, so a byte left alone can be told from one that the zero fill wrote.
constexpr char kUntouched = '\xCC';
using SignerBuffer = std::array<char, SIGN_NAME_CAPACITY>;

// The whole 520 bytes a caller should see for a delivered name.
SignerBuffer Delivered(const std::string& strName) {
  // Value-initialised to zeros, so comparing whole arrays checks the fill after the name as well
  // as the name. The name must not be longer than the 520 bytes.
  SignerBuffer expected{};
  std::memcpy(expected.data(), strName.data(), strName.size());
  return expected;
}

SignerBuffer Untouched() {
  SignerBuffer buf;
  buf.fill(kUntouched);
  return buf;
}

enum Export { OWN, COM };

int Call(Export which, const char* pszPath, char* pszSigner, uint32_t* pStatus) {
  return which == OWN ? CheckFileSignOwn(kFakeRoutes, pszPath, pszSigner, pStatus)
                      : CheckFileSignCom(kFakeRoutes, pszPath, pszSigner, pStatus);
}

// One row: the world an export runs in and everything the caller should see afterwards.
struct OutcomeCase {
  const char* pszLabel;
  Export which;
  FakeWorld world;
  int nResult;
  uint32_t dwStatus;
  const char* pszName;  // null: the buffer stays untouched
  int nCatalogCalls;
};

// The arguments go in the order binding, embedded, catalog, found, system. Both signer names keep
// their default, which is why verified rows expect "ACME TOOLS".
FakeWorld World(int nBind, int nEmbedded, int nCatalog, int bFound, int nSystem) {
  FakeWorld w;
  w.nBind = nBind;
  w.nEmbedded = nEmbedded;
  w.nCatalog = nCatalog;
  w.bCatalogFound = bFound;
  w.nSystem = nSystem;
  return w;
}

const std::vector<OutcomeCase>& OutcomeCases() {
  // Built on first use, so it is ready whenever the suite asks for its size or labels. Expected
  // status words are sums of bits: 5 is SIGN_STATUS_CATALOG (1) plus SIGN_STATUS_NOT_SIGNED (4). A
  // catalog search that fails leaves 0, because the core adds the catalog bit after checking the
  // code. Rows that must not reach the catalogs set the found flag to 1, so a wrong fallback would
  // turn their result into 1.
  static const std::vector<OutcomeCase> kCases = {
      {"own_binding_fails", OWN, World(SIGN_E_BIND_FUNCTION, 0, 0, 0, 0), 0, 2, nullptr, 0},
      {"own_embedded_verified", OWN, World(0, SIGN_OK, 0, 1, 0), 1, 0, "ACME TOOLS", 0},
      {"own_catalog_lists_file", OWN, World(0, SIGN_NO_EMBEDDED_SIGNATURE, SIGN_OK, 1, 0), 1, 1,
       "MICROSOFT CORPORATION", 1},
      {"own_catalog_finds_nothing", OWN, World(0, SIGN_NO_EMBEDDED_SIGNATURE, SIGN_OK, 0, 0), 0, 5,
       nullptr, 1},
      {"own_catalog_not_listed", OWN,
       World(0, SIGN_NO_EMBEDDED_SIGNATURE, SIGN_NOT_IN_CATALOG, 0, 0), 0, 0, nullptr, 1},
      {"own_catalog_dir_unreadable", OWN,
       World(0, SIGN_NO_EMBEDDED_SIGNATURE, SIGN_CATALOG_DIR_UNREADABLE, 0, 0), 0, 0, nullptr, 1},
      {"own_catalog_open_failed", OWN,
       World(0, SIGN_NO_EMBEDDED_SIGNATURE, SIGN_FILE_OPEN_FAILED, 0, 0), 0, 0, nullptr, 1},
      // A broken embedded signature is final: the catalogs are not asked.
      {"own_embedded_invalid", OWN, World(0, SIGN_EMBEDDED_INVALID, SIGN_OK, 1, 0), 0, 0, nullptr,
       0},
      {"own_open_failed", OWN, World(0, SIGN_FILE_OPEN_FAILED, SIGN_OK, 1, 0), 0, 0, nullptr, 0},
      {"own_mapping_failed", OWN, World(0, SIGN_FILE_MAPPING_FAILED, SIGN_OK, 1, 0), 0, 0, nullptr,
       0},
      {"own_view_failed", OWN, World(0, SIGN_FILE_VIEW_FAILED, SIGN_OK, 1, 0), 0, 0, nullptr, 0},
      {"own_name_unavailable", OWN, World(0, SIGN_SIGNER_NAME_UNAVAILABLE, SIGN_OK, 1, 0), 0, 0,
       nullptr, 0},
      {"com_binding_fails", COM, World(SIGN_E_LOAD_WINTRUST, 0, 0, 0, 0), 0, 2, nullptr, 0},
      {"com_verified", COM, World(0, 0, 0, 0, SIGN_OK), 1, 0, "ACME TOOLS", 0},
      {"com_not_trusted", COM, World(0, 0, 0, 0, SIGN_E_NOT_TRUSTED), 0, 0, nullptr, 0},
      {"com_open_file", COM, World(0, 0, 0, 0, SIGN_E_OPEN_FILE), 0, 0, nullptr, 0},
      {"com_no_signer_name", COM, World(0, 0, 0, 0, SIGN_E_NO_SIGNER_NAME), 0, 0, nullptr, 0},
      {"com_name_too_long", COM, World(0, 0, 0, 0, SIGN_E_NAME_TOO_LONG), 0, 0, nullptr, 0},
      {"com_not_bound", COM, World(0, 0, 0, 0, SIGN_E_NOT_BOUND), 0, 0, nullptr, 0},
  };
  return kCases;
}

// The parameter is an index into OutcomeCases().
class ExportOutcomeTest : public ::testing::TestWithParam<size_t> {};

// Each row is run with and without a status word and a name buffer: the
// answer is the same, and nothing is written through a null pointer.
TEST_P(ExportOutcomeTest, Row) {
  const OutcomeCase& c = OutcomeCases()[GetParam()];
  for (bool bWithStatus : {true, false}) {
    for (bool bWithBuffer : {true, false}) {
      // A fresh copy for each of the four combinations puts the call counters back to zero.
      g_world = c.world;
      SignerBuffer buf = Untouched();
      // A value no row expects: it must be replaced when the status pointer is passed and must
      // survive when it is not.
      uint32_t dwStatus = 0xDEADBEEF;
      int nResult = Call(c.which, "C:\\file.exe", bWithBuffer ? buf.data() : nullptr,
                         bWithStatus ? &dwStatus : nullptr);
      SCOPED_TRACE(std::string(c.pszLabel) + (bWithStatus ? " status" : " no-status") +
                   (bWithBuffer ? " buffer" : " no-buffer"));
      EXPECT_EQ(nResult, c.nResult);
      EXPECT_EQ(dwStatus, bWithStatus ? c.dwStatus : 0xDEADBEEF);
      EXPECT_EQ(buf, c.pszName != nullptr && bWithBuffer ? Delivered(c.pszName) : Untouched());
      EXPECT_EQ(g_world.nBindCalls, 1);
      EXPECT_EQ(g_world.nCatalogCalls, c.nCatalogCalls);
      // A failed binding ends the call in the entry steps, before the path is converted, so no
      // route may have run.
      if (c.world.nBind != SIGN_OK) {
        EXPECT_EQ(g_world.nEmbeddedCalls + g_world.nSystemCalls, 0) << "checked without a binding";
      } else {
        EXPECT_EQ(g_world.strPathSeen, u"C:\\file.exe");
        // The two exports keep to their own routes.
        EXPECT_EQ(g_world.nEmbeddedCalls, c.which == OWN ? 1 : 0);
        EXPECT_EQ(g_world.nSystemCalls, c.which == COM ? 1 : 0);
      }
    }
  }
}

// The labels become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, ExportOutcomeTest,
                         ::testing::Range<size_t>(0, OutcomeCases().size()),
                         [](const auto& row) { return OutcomeCases()[row.param].pszLabel; });

// The longest path each route takes is its buffer less the terminator; one
// character more is answered as a file that cannot be opened.
TEST(ExportPath, LongestPathFitsOneMoreIsRefused) {
  struct Row {
    Export which;
    size_t cchPath;
    int nResult;
  };
  // Lengths leave out the terminator: 519 + 1 fills SIGN_OWN_PATH_CHARS and 259 + 1 fills
  // SIGN_COM_PATH_CHARS.
  for (Row r : {Row{OWN, 519, 1}, Row{OWN, 520, 0}, Row{COM, 259, 1}, Row{COM, 260, 0}}) {
    g_world = FakeWorld();
    std::string strPath(r.cchPath, 'p');
    SignerBuffer buf = Untouched();
    // Starts non-zero to show that the status is cleared even when the path is then refused, and
    // that a refusal sets no bit.
    uint32_t dwStatus = 7;
    EXPECT_EQ(Call(r.which, strPath.c_str(), buf.data(), &dwStatus), r.nResult) << r.cchPath;
    EXPECT_EQ(dwStatus, 0u);
    // An accepted path reaches exactly one route and a refused one reaches none, so the sum of
    // calls equals the result.
    EXPECT_EQ(g_world.nEmbeddedCalls + g_world.nSystemCalls, r.nResult) << r.cchPath;
    if (r.nResult == 0) {
      EXPECT_EQ(buf, Untouched());
    }
  }
  // A null path is answered with 0, here with the buffer and status pointers null too.
  g_world = FakeWorld();
  EXPECT_EQ(Call(OWN, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Call(COM, nullptr, nullptr, nullptr), 0);
}

TEST(ExportBinding, EveryCallAsksForTheBindingAndAFailureIsRetried) {
  g_world = FakeWorld();
  g_world.nBind = SIGN_E_ACQUIRE_CONTEXT;
  uint32_t dwStatus = 0;
  EXPECT_EQ(Call(COM, "a", nullptr, &dwStatus), 0);
  EXPECT_EQ(dwStatus, static_cast<uint32_t>(SIGN_STATUS_NO_PROVIDER));
  // The world is changed in place rather than replaced, so the count goes on and ends at 2: one
  // failed attempt and one retry.
  g_world.nBind = SIGN_OK;
  EXPECT_EQ(Call(COM, "a", nullptr, &dwStatus), 1);
  EXPECT_EQ(dwStatus, 0u);
  EXPECT_EQ(g_world.nBindCalls, 2);
}

// Name delivery: conversion, the 519-byte cut, upper case, the zero fill.
struct NameCase {
  const char* pszLabel;
  String16 strName;  // as the route leaves it (520 units, zero-filled)
  std::string strDelivered;
};

// Appending byte by byte keeps zero bytes inside the string, which construction from a C string
// would cut off.
std::string Bytes(std::initializer_list<unsigned> bytes) {
  std::string s;
  for (unsigned b : bytes) s += static_cast<char>(b);
  return s;
}

TEST(DeliverSignerName, Table) {
  const NameCase kCases[] = {
      {"ascii letters only change", u"abc Tools-9 z{", "ABC TOOLS-9 Z{"},
      // U+4E2D becomes B0 61+(0x4E2D % 26): its trail byte stays lower case.
      {"trail byte kept", u"\u4E2Dab", Bytes({0xB0, 0x61 + 0x4E2D % 26, 'A', 'B'})},
      {"520 units, first 519 taken", String16(520, u'a'), std::string(519, 'A')},
      // 259 double-byte characters fill 518 bytes; the 260th would end at
      // byte 520, so it is left out whole rather than cut in half.
      {"cut before a split double-byte character", u"x" + String16(259, u'\u4E2D'),
       "X" + [] {
         std::string s;
         for (int i = 0; i < 259; ++i) s += Bytes({0xB0, 0x61 + 0x4E2D % 26});
         return s;
       }()},
      {"empty name", u"", ""},
  };
  for (const NameCase& c : kCases) {
    Char16 szName[SIGN_NAME_CAPACITY];
    // Fills the array to its end, as a route would; for the 520-unit name there is no terminator,
    // so delivery must stop by count at 519.
    CopyName(c.strName, szName, SIGN_NAME_CAPACITY);
    SignerBuffer buf = Untouched();
    DeliverSignerName(kFakeRoutes, szName, buf.data());
    // Checks the table itself: an expected name must leave room for at least one zero byte in the
    // 520.
    EXPECT_LE(c.strDelivered.size(), 519u) << c.pszLabel;
    EXPECT_EQ(buf, Delivered(c.strDelivered)) << c.pszLabel;
  }
}

TEST(UppercaseAsciiName, Table) {
  struct Row {
    const char* pszLabel;
    std::string strIn;
    int nResult;
    std::string strOut;
  };
  const Row kRows[] = {
      {"letters", "abc", 1, "ABC"},
      {"lead byte keeps its trail byte", Bytes({0xB0, 0x61, 0x62}), 1, Bytes({0xB0, 0x61, 0x42})},
      {"0x81 and 0xFE are lead bytes", Bytes({0x81, 0x61, 0xFE, 0x62, 0x63}), 1,
       Bytes({0x81, 0x61, 0xFE, 0x62, 0x43})},
      {"0x80 and 0xFF are not", Bytes({0x80, 0x61, 0xFF, 0x62}), 1, Bytes({0x80, 0x41, 0xFF, 0x42})},
      {"walk goes on past the terminator", Bytes({'a', 0, 'b'}), 1, Bytes({'A', 0, 'B'})},
      {"lead byte last", Bytes({'a', 0xB0}), 1, Bytes({'A', 0xB0})},
      {"starts with zero", Bytes({0, 'a'}), 0, Bytes({0, 'a'})},
      {"non-letters", "`{@[", 1, "`{@["},
  };
  for (const Row& r : kRows) {
    // Upper-casing works in place, so each row runs on a copy.
    std::string s = r.strIn;
    // The size bounds the walk, not a zero byte. With a lead byte last, the index steps from 1 to
    // 3, past the size of 2, and the loop ends without reading further.
    EXPECT_EQ(UppercaseAsciiName(s.data(), s.size()), r.nResult) << r.pszLabel;
    EXPECT_EQ(s, r.strOut) << r.pszLabel;
  }
  // The null check comes before the size is used, so a non-zero size does no harm.
  EXPECT_EQ(UppercaseAsciiName(nullptr, 520), 0);
}

}  // namespace
