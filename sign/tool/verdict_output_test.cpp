/*
 * Checks both output forms against a hand-filled FileVerdicts, without touching a real file or
 * signature. Sample gives one failed, timestamped signature beside a classic export that accepts
 * the file. Two tests compare its complete output, and another adds a second signature to vary the
 * time source. The remaining tests build small verdicts of their own for an unreadable file and a
 * leftover name.
 */
#include "sign/tool/verdict_output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Leaves several fields at their defaults, and the expected strings count on them: the file is
// readable, the system verdict is unavailable and the classic status is 0.
FileVerdicts Sample() {
  FileVerdicts v;
  // Backslashes and quotes are here to make the JSON escape them; the text block prints them
  // unchanged.
  v.strPath = u"C:\\dir\\a \"b\".exe";
  v.modern.bVerified = false;
  v.modern.strReason = "signature 1: the chain ends at a root that is not trusted";
  SignatureReport s;
  s.strWhere = "entry 1";
  s.strSigner = "Acme \"Tools\"";
  s.strDigest = "sha256";
  s.nSigningTime = 1710497472;  // 2024-03-15 10:11:12 UTC
  s.bTimestamped = true;
  s.strTimestamp = "verified RFC 3161 token";
  s.strReason = "the chain ends at a root that is not trusted";
  v.modern.signatures.push_back(s);
  v.classic.bAvailable = true;
  v.classic.nResult = 1;
  v.classic.strName = "ACME \"TOOLS\"";
  v.differences = {"modern not verified, classic verified"};
  return v;
}

// Compares the entire line, so key order, the null for the unavailable system verdict and the
// final newline are all fixed. A new key has to be added here as well.
TEST(VerdictOutput, JsonLineHasEveryField) {
  EXPECT_EQ(VerdictJson(Sample()),
            "{\"file\":\"C:\\\\dir\\\\a \\\"b\\\".exe\",\"readable\":true,"
            "\"modern\":{\"verified\":false,"
            "\"reason\":\"signature 1: the chain ends at a root that is not trusted\","
            "\"signatures\":[{\"where\":\"entry 1\",\"verified\":false,"
            "\"signer\":\"Acme \\\"Tools\\\"\",\"digest\":\"sha256\","
            "\"signing_time\":\"2024-03-15 10:11:12 UTC\",\"time_source\":\"timestamp\","
            "\"timestamp\":\"verified RFC 3161 token\","
            "\"reason\":\"the chain ends at a root that is not trusted\"}]},"
            "\"classic\":{\"result\":1,\"status\":0,\"name\":\"ACME \\\"TOOLS\\\"\"},"
            "\"system\":null,\"differences\":[\"modern not verified, classic verified\"]}\n");
}

// There is no "system:" line, because an unavailable export is left out of the text, while the
// JSON writes null for it.
TEST(VerdictOutput, TextBlock) {
  EXPECT_EQ(VerdictText(Sample()),
            "C:\\dir\\a \"b\".exe\n"
            "  modern:  not verified: signature 1: the chain ends at a root that is not trusted\n"
            "    signature 1 (entry 1): not verified: the chain ends at a root that is "
            "not trusted; signer \"Acme \"Tools\"\"; digest sha256; signing time 2024-03-15 "
            "10:11:12 UTC (timestamp); timestamp: verified RFC 3161 token\n"
            "  classic: 1, status 0, \"ACME \"TOOLS\"\"\n"
            "  ! differs: modern not verified, classic verified\n");
}

// A signature judged without a timestamp names the time it was checked at:
// the clock's, or the one --time gave; a timestamped one keeps its own.
TEST(VerdictOutput, TimeSourceOfEachSignature) {
  FileVerdicts v = Sample();
  // The copy keeps nSigningTime, so both signatures show the same time and only the wording and
  // the source can tell them apart.
  SignatureReport untimed = v.modern.signatures[0];
  untimed.bTimestamped = false;
  untimed.strTimestamp = "no timestamp";
  v.modern.signatures.push_back(untimed);
  for (const bool bGiven : {false, true}) {
    SCOPED_TRACE(bGiven);
    v.bGivenTime = bGiven;
    const std::string strText = VerdictText(v);
    const std::string strJson = VerdictJson(v);
    const std::string strSource = bGiven ? "given time" : "current time";
    // Expected in both passes: a given time must not replace the source of a timestamped
    // signature.
    EXPECT_NE(strText.find("signing time 2024-03-15 10:11:12 UTC (timestamp)"), std::string::npos);
    EXPECT_NE(strText.find("checked at 2024-03-15 10:11:12 UTC (" + strSource + ")"),
              std::string::npos) << strText;
    EXPECT_NE(strJson.find("\"time_source\":\"timestamp\""), std::string::npos);
    EXPECT_NE(strJson.find("\"time_source\":\"" + strSource + "\""), std::string::npos) << strJson;
  }
}

TEST(VerdictOutput, UnreadableFile) {
  FileVerdicts v;
  v.strPath = u"missing.exe";
  // Everything after the path is skipped for such a file, so the verdict fields can stay unset.
  v.bReadable = false;
  EXPECT_EQ(VerdictText(v), "missing.exe\n  cannot be read\n");
  EXPECT_EQ(VerdictJson(v), "{\"file\":\"missing.exe\",\"readable\":false}\n");
}

TEST(VerdictOutput, NameOnlyWhenTheExportAnsweredOne) {
  FileVerdicts v;
  v.strPath = u"x";
  v.classic.bAvailable = true;
  v.classic.nResult = 0;
  v.classic.dwStatus = 5;
  // A name beside result 0 must show up in neither form: JSON gives null, and the text line ends
  // after the status.
  v.classic.strName = "LEFTOVER";
  const std::string json = VerdictJson(v);
  EXPECT_NE(json.find("\"classic\":{\"result\":0,\"status\":5,\"name\":null}"), std::string::npos) << json;
  EXPECT_NE(VerdictText(v).find("  classic: 0, status 5\n"), std::string::npos);
}

}  // namespace
