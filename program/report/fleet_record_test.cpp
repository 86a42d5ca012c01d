// Records as torvane-scan writes them, and files that only look like one:
// a whole record is read with its counts; one cut short or not a record is
// refused with a reason naming its line, never half read. Each file is its
// own allocation of exactly its size, for ASan.
#include "program/report/fleet_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Building blocks for the rows below, joined in the order a run would write them. The paths tie
// them together: a.exe has a detection and a removal, b.exe a detection and a failed removal. Each
// ends in its own line end, because ReadRecord takes a line without one as cut short.
const std::string kDetection = R"({"event":"detection","path":"/srv/a.exe","name":"Trojan.Morvex.Gen"})" "\n";
const std::string kDetection2 = R"({"event":"detection","path":"/srv/b.exe","name":"Trojan.Morvex.Gen"})" "\n";
const std::string kRemoved = R"({"event":"removed","path":"/srv/a.exe"})" "\n";
// Needs kDetection2 above it, as it names the same path. It adds to no count, so b.exe remains
// among the files on disk.
const std::string kRemoveFailed =
    R"({"event":"remove_failed","path":"/srv/b.exe","reason":"Operation not permitted"})" "\n";

// A summary line with all four run fields. strCounts is spliced in as raw JSON members without
// outer commas, so a row can leave out "removed", add "interrupted" or give a count of the wrong
// kind. The host is not escaped either, so it must hold no quotation mark or backslash.
std::string Summary(const std::string& strCounts, int nExit, const std::string& strHost = "web-01",
                    const std::string& strStarted = "2026-12-15T09:11:32Z") {
  return R"({"event":"summary",)" + strCounts + R"(,"seconds":0.125,"host":")" + strHost + R"(","started":")" +
         strStarted + R"(","version":"1.2.0.1","exit":)" + std::to_string(nExit) + "}\n";
}

// Takes off just the final line end. The JSON stays complete, so the missing line end is the one
// thing left to refuse.
std::string WithoutLineEnd(const std::string& str) { return str.substr(0, str.size() - 1); }

RecordResult Read(const std::string& text, FleetRecord* pRecord, String16* pstrWhy) {
  // A std::string keeps a terminating NUL after its text, which would hide a read one byte too
  // far; this buffer ends exactly where the text does.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[text.size()]);
  std::copy(text.begin(), text.end(), copy.get());
  // Empty text is passed as a null pointer with size 0, so ReadRecord has to cope with that pair.
  return ReadRecord(text.empty() ? nullptr : copy.get(), text.size(), pRecord, pstrWhy);
}

// Rows fill this by position, so the order of members here is the order of values in kRecordRows.
// nResult decides which part counts: the numbers and pszAttention for RECORD_OK, pszWhy for the
// other results.
struct RecordRow {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* szName;
  std::string text;
  RecordResult nResult;
  // For a whole record: scanned, found, removed, still on disk, exit,
  // interrupted, and what the report says of it.
  int64_t nScanned, nFound, nRemoved, nOnDisk;
  int nExit;
  bool bInterrupted;
  // Null in the refused rows, where the test returns before comparing it.
  const char16_t* pszAttention;
  // For the others: words the reason holds.
  const char16_t* pszWhy;
};

// Whole records come first, then those cut short, then those that are no record. In
// one_removed_one_could_not_be, two detections and one removal must match "found":2 and
// "removed":1; b.exe is left, so nOnDisk is 1, and exit status 3 agrees with something having been
// found. The table has to stay below the strings it joins, since objects in one source file are
// initialized in the order they are defined.
const RecordRow kRecordRows[] = {
    {"clean", Summary(R"("scanned":120,"found":0)", 0), RECORD_OK, 120, 0, 0, 0, 0, false, u"", nullptr},
    {"found_and_removed", kDetection + kRemoved + Summary(R"("scanned":7,"found":1,"removed":1)", 1), RECORD_OK,
     7, 1, 1, 0, 1, false, u"", nullptr},
    {"found_without_removal_is_still_there", kDetection + kDetection2 + Summary(R"("scanned":9,"found":2)", 1),
     RECORD_OK, 9, 2, 0, 2, 1, false, u"still on disk", nullptr},
    {"one_removed_one_could_not_be",
     kDetection + kRemoved + kDetection2 + kRemoveFailed + Summary(R"("scanned":9,"found":2,"removed":1)", 3),
     RECORD_OK, 9, 2, 1, 1, 3, false, u"still on disk", nullptr},
    {"interrupted_with_nothing_found", Summary(R"("scanned":40,"found":0,"interrupted":true)", 2), RECORD_OK, 40,
     0, 0, 0, 2, true, u"interrupted", nullptr},
    {"interrupted_after_a_detection", kDetection + Summary(R"("scanned":40,"found":1,"interrupted":true)", 1),
     RECORD_OK, 40, 1, 0, 1, 1, true, u"still on disk, interrupted", nullptr},
    {"a_path_not_scanned", Summary(R"("scanned":3,"found":0)", 2), RECORD_OK, 3, 0, 0, 0, 2, false,
     u"not all scanned", nullptr},
    {"process_ended_and_unknown_events_pass",
     R"({"event":"process_ended","path":"/srv/a.exe","pid":4})" "\n" + kDetection +
         R"({"event":"later_kind","x":1})" "\n" + Summary(R"("scanned":2,"found":1)", 1),
     RECORD_OK, 2, 1, 0, 1, 1, false, u"still on disk", nullptr},
    {"copied_with_cr_lf", "{\"event\":\"summary\",\"scanned\":1,\"found\":0,\"seconds\":0.1,\"host\":\"h\","
                          "\"started\":\"2026-02-28T00:00:00Z\",\"version\":\"1.2.0.1\",\"exit\":0}\r\n",
     RECORD_OK, 1, 0, 0, 0, 0, false, u"", nullptr},

    {"empty", "", RECORD_CUT_SHORT, 0, 0, 0, 0, 0, false, nullptr, u"empty"},
    {"cut_short_mid_line", kDetection + R"({"event":"summary","scanned":7,"fou)", RECORD_CUT_SHORT, 0, 0, 0, 0, 0,
     false, nullptr, u"line 2"},
    {"cut_short_inside_the_first_word", "{\"ev", RECORD_CUT_SHORT, 0, 0, 0, 0, 0, false, nullptr, u"line 1"},
    {"summary_without_its_line_end", kDetection + WithoutLineEnd(Summary(R"("scanned":7,"found":1)", 1)),
     RECORD_CUT_SHORT, 0, 0, 0, 0, 0, false, nullptr, u"no line end"},
    {"no_summary_yet", kDetection + kRemoved, RECORD_CUT_SHORT, 0, 0, 0, 0, 0, false, nullptr, u"no summary"},

    {"plain_text", "scanned 10 files, found 0 in 0.010 s (1000 files/s)\n", RECORD_NOT_A_RECORD, 0, 0, 0, 0, 0,
     false, nullptr, u"does not begin"},
    {"other_json", "{\"name\":\"x\"}\n", RECORD_NOT_A_RECORD, 0, 0, 0, 0, 0, false, nullptr, u"does not begin"},
    {"summary_of_an_older_scanner", "{\"event\":\"summary\",\"scanned\":1,\"found\":0,\"seconds\":0.1}\n",
     RECORD_NOT_A_RECORD, 0, 0, 0, 0, 0, false, nullptr, u"older"},
    {"garbage_between_events", kDetection + "{\"event\":\"detection\",\"path\":\n" +
                                   Summary(R"("scanned":7,"found":1)", 1),
     RECORD_NOT_A_RECORD, 0, 0, 0, 0, 0, false, nullptr, u"line 2"},
    {"detection_without_a_path", "{\"event\":\"detection\",\"name\":\"x\"}\n" + Summary(R"("scanned":1,"found":1)", 1),
     RECORD_NOT_A_RECORD, 0, 0, 0, 0, 0, false, nullptr, u"line 1"},
    {"removal_of_a_file_never_detected", kRemoved + Summary(R"("scanned":1,"found":0,"removed":1)", 0),
     RECORD_NOT_A_RECORD, 0, 0, 0, 0, 0, false, nullptr, u"line 1"},
    {"one_file_removed_twice", kDetection + kDetection + kRemoved + kRemoved +
                                   Summary(R"("scanned":1,"found":2,"removed":2)", 1),
     RECORD_NOT_A_RECORD, 0, 0, 0, 0, 0, false, nullptr, u"line 4"},
    {"a_line_after_the_summary", Summary(R"("scanned":1,"found":0)", 0) + kDetection, RECORD_NOT_A_RECORD, 0, 0, 0,
     0, 0, false, nullptr, u"line 2 follows"},
    {"two_runs_in_one_file", Summary(R"("scanned":1,"found":0)", 0) + Summary(R"("scanned":2,"found":0)", 0),
     RECORD_NOT_A_RECORD, 0, 0, 0, 0, 0, false, nullptr, u"follows the summary"},
    {"found_count_disagrees", kDetection + Summary(R"("scanned":7,"found":2)", 1), RECORD_NOT_A_RECORD, 0, 0, 0,
     0, 0, false, nullptr, u"counts disagree"},
    {"removed_count_without_its_lines", kDetection + Summary(R"("scanned":7,"found":1,"removed":1)", 1),
     RECORD_NOT_A_RECORD, 0, 0, 0, 0, 0, false, nullptr, u"counts disagree"},
    {"exit_status_disagrees", kDetection + Summary(R"("scanned":7,"found":1)", 0), RECORD_NOT_A_RECORD, 0, 0, 0, 0,
     0, false, nullptr, u"exit status disagrees"},
    {"exit_status_out_of_range", Summary(R"("scanned":7,"found":0)", 4), RECORD_NOT_A_RECORD, 0, 0, 0, 0, 0, false,
     nullptr, u"exit status"},
    {"negative_count", Summary(R"("scanned":-1,"found":0)", 0), RECORD_NOT_A_RECORD, 0, 0, 0, 0, 0, false, nullptr,
     u"scanned count"},
    {"count_as_text", Summary(R"("scanned":"7","found":0)", 0), RECORD_NOT_A_RECORD, 0, 0, 0, 0, 0, false, nullptr,
     u"scanned count"},
    {"empty_host", Summary(R"("scanned":1,"found":0)", 0, ""), RECORD_NOT_A_RECORD, 0, 0, 0, 0, 0, false, nullptr,
     u"host"},
    {"start_on_february_30", Summary(R"("scanned":1,"found":0)", 0, "h", "2026-02-30T10:00:00Z"),
     RECORD_NOT_A_RECORD, 0, 0, 0, 0, 0, false, nullptr, u"start time"},
    {"start_without_zone", Summary(R"("scanned":1,"found":0)", 0, "h", "2026-12-15T09:11:32"),
     RECORD_NOT_A_RECORD, 0, 0, 0, 0, 0, false, nullptr, u"start time"},
    {"start_at_hour_24", Summary(R"("scanned":1,"found":0)", 0, "h", "2026-12-15T24:00:00Z"),
     RECORD_NOT_A_RECORD, 0, 0, 0, 0, 0, false, nullptr, u"start time"},
};

class RecordRows : public testing::TestWithParam<RecordRow> {};

TEST_P(RecordRows, ReadAsListed) {
  const RecordRow& row = GetParam();
  FleetRecord record;
  // Set before reading, as a caller would do, to show below that a successful read keeps it
  // although the rest of the record is replaced.
  record.strFile = u"records/web-01.json";
  String16 strWhy;
  // ASSERT rather than EXPECT: with the wrong result, the fields compared below would mean
  // nothing. The reason is printed to show why a record was refused.
  ASSERT_EQ(Read(row.text, &record, &strWhy), row.nResult) << String16ToUtf8(strWhy);
  if (row.nResult != RECORD_OK) {
    EXPECT_NE(strWhy.find(row.pszWhy), String16::npos) << String16ToUtf8(strWhy);
    return;
  }
  EXPECT_EQ(record.strFile, u"records/web-01.json");
  EXPECT_EQ(record.nScanned, row.nScanned);
  EXPECT_EQ(record.nFound, row.nFound);
  EXPECT_EQ(record.nRemoved, row.nRemoved);
  EXPECT_EQ(record.nOnDisk, row.nOnDisk);
  EXPECT_EQ(record.nExit, row.nExit);
  EXPECT_EQ(record.bInterrupted, row.bInterrupted);
  // Derived from the record just read, so this also covers the joining of reasons, as in "still on
  // disk, interrupted".
  EXPECT_EQ(AttentionText(record), row.pszAttention);
}

INSTANTIATE_TEST_SUITE_P(Records, RecordRows, testing::ValuesIn(kRecordRows),
                         [](const auto& row) { return std::string(row.param.szName); });

TEST(FleetRecord, NamesAndTimeAsWritten) {
  FleetRecord record;
  String16 strWhy;
  // A host name outside ASCII has to come through the JSON reader and the change to UTF-16
  // unaltered. February 29 passes because 2024 divides by 4 and not by 100.
  ASSERT_EQ(Read(Summary(R"("scanned":1,"found":0)", 0, "\u4e3b\u673a-7", "2024-02-29T23:59:60Z"), &record,
                 &strWhy),
            RECORD_OK)
      << String16ToUtf8(strWhy);
  EXPECT_EQ(record.strHost, u"主机-7");
  EXPECT_EQ(record.strStarted, u"2024-02-29T23:59:60Z");  // a leap day and a leap second
  EXPECT_EQ(record.started.nYear, 2024);
  // Second 60 is kept as read, not carried over into March 1.
  EXPECT_EQ(record.started.nSecond, 60);
  EXPECT_EQ(record.strVersion, u"1.2.0.1");
}

// Tries each possible break in a file that was still being written or copied. Such a file must be
// told apart from one that is no record, wherever it breaks off.
TEST(FleetRecord, EveryCutOfAWholeRecordIsCutShort) {
  const std::string text = kDetection + kRemoved + kDetection2 + kRemoveFailed +
                           Summary(R"("scanned":9,"found":2,"removed":1)", 3);
  FleetRecord record;
  String16 strWhy;
  // The full text has to be accepted first; otherwise the refusals below could come from a fault
  // in the text and not from the cut.
  ASSERT_EQ(Read(text, &record, &strWhy), RECORD_OK);
  // Starts at 0, the empty file, and stops one byte short of the whole. Cuts within the first
  // bytes exercise the shortened comparison with the lead, cuts just after a line end leave whole
  // events but no summary, and the last cut removes only the summary's line end. The length is
  // printed on failure to show which cut was misread.
  for (size_t cb = 0; cb < text.size(); ++cb) {
    EXPECT_EQ(Read(text.substr(0, cb), &record, &strWhy), RECORD_CUT_SHORT) << cb;
  }
}

}  // namespace
