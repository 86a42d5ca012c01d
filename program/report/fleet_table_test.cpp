// The fleet's table: the latest record of each host counts (host names
// without regard to case), machines needing attention come first, totals
// count each host once, and the three outputs carry the same rows.
#include "program/report/fleet_table.h"

#include <gtest/gtest.h>

#include <utility>

#include "program/record/run_record.h"
#include "program/report/fleet_output.h"
#include "program/report/json_line.h"

namespace {

// Builds a record with a fixed scan count of 100, so a total of files scanned tells how many hosts
// were counted: 400 means four.
FleetRecord Record(const String16& strHost, const String16& strStarted, int64_t nFound, int64_t nRemoved,
                   int nExit, const String16& strFile) {
  FleetRecord r;
  r.strHost = strHost;
  r.strStarted = strStarted;
  // The text and the parsed time come from one string, so the two cannot disagree; a mistyped time
  // in a test shows up here.
  EXPECT_TRUE(ParseIsoUtc(strStarted, &r.started));
  r.strVersion = u"1.2.0.1";
  r.nScanned = 100;
  r.nFound = nFound;
  r.nRemoved = nRemoved;
  // Derived, so a record needs attention here simply by having more found than removed: zeta has 1
  // - 0 = 1 left, while web-01-new has 2 - 2 = 0 and needs none, although its exit status is 1.
  r.nOnDisk = nFound - nRemoved;
  r.nExit = nExit;
  r.strFile = strFile;
  return r;
}

// Without pszStarted, bHasStart stays false and no record is set aside as earlier.
FleetRun RunOf(std::vector<ExpectedHost> expected, const char16_t* pszStarted = nullptr) {
  FleetRun run;
  run.expected = std::move(expected);
  if (pszStarted != nullptr) {
    run.bHasStart = true;
    EXPECT_TRUE(ParseIsoUtc(pszStarted, &run.started));
  }
  return run;
}

// Read in this order: web-01's older record (infected) after its newer
// (cleaned) one, and DB-02 twice with the same start time.
std::vector<FleetRecord> Fleet() {
  // The order matters. web-01-new is read before web-01-old, so picking the last one read would be
  // wrong there, while db-02-second must win by being read later, as the times are equal. WEB-01
  // in capitals has to fall in with web-01.
  return {
      Record(u"web-01", u"2026-12-15T09:00:00Z", 2, 2, 1, u"web-01-new"),
      Record(u"zeta", u"2026-12-14T08:00:00Z", 1, 0, 1, u"zeta"),
      Record(u"WEB-01", u"2026-12-14T09:00:00Z", 2, 0, 1, u"web-01-old"),
      Record(u"alpha", u"2026-12-15T07:00:00Z", 0, 0, 0, u"alpha"),
      Record(u"db-02", u"2026-12-15T06:00:00Z", 3, 1, 3, u"db-02-first"),
      Record(u"db-02", u"2026-12-15T06:00:00Z", 0, 0, 0, u"db-02-second"),
  };
}

// Each record in Fleet has its own file name, so this list shows both which records were kept and
// their order.
std::vector<String16> Files(const FleetTable& table) {
  std::vector<String16> files;
  for (const FleetRecord& r : table.rows) files.push_back(r.strFile);
  return files;
}

// Each line of the JSON output, read back; fails on a line that does not read.
void ReadJsonLines(const std::string& json, std::vector<JsonObject>* pObjects) {
  // The function returns void because ASSERT_TRUE needs that. The assertion leaves only this
  // function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
  for (size_t nAt = 0; nAt < json.size();) {
    size_t nEnd = json.find('\n', nAt);
    pObjects->emplace_back();
    // The length nEnd - nAt leaves the newline out of the text to be parsed.
    ASSERT_TRUE(ParseJsonLine(std::string_view(json).substr(nAt, nEnd - nAt), &pObjects->back()));
    nAt = nEnd + 1;
  }
}

TEST(FleetTable, LatestPerHostAttentionFirstThenByName) {
  FleetTable table = BuildFleetTable(Fleet(), FleetRun{}, false, 2);
  // zeta still has its detection on disk: first. web-01's older, infected
  // record and db-02's first record of the same second do not count.
  EXPECT_EQ(Files(table), (std::vector<String16>{u"zeta", u"alpha", u"db-02-second", u"web-01-new"}));
  // Sums over the four latest records only: found is zeta's 1 plus web-01's 2, removed is web-01's
  // 2, and one find is left on zeta. The 2 left out is the number passed in, not something the
  // table works out.
  const FleetTotals& t = table.totals;
  EXPECT_EQ(t.nMachines, 4);
  EXPECT_EQ(t.nAttention, 1);
  EXPECT_EQ(t.nScanned, 400);
  EXPECT_EQ(t.nFound, 3);
  EXPECT_EQ(t.nRemoved, 2);
  EXPECT_EQ(t.nOnDisk, 1);
  EXPECT_EQ(t.nLeftOut, 2);
  // Without bAll only the first record of each host is shown, and that is the one marked latest.
  for (const FleetRecord& r : table.rows) EXPECT_TRUE(r.bLatest);
}

TEST(FleetTable, AllShowsOlderRecordsAfterTheLatestAndCountsEachHostOnce) {
  FleetTable table = BuildFleetTable(Fleet(), FleetRun{}, true, 0);
  EXPECT_EQ(Files(table), (std::vector<String16>{u"zeta", u"alpha", u"db-02-second", u"db-02-first", u"web-01-new",
                                                 u"web-01-old"}));
  std::vector<bool> latest;
  for (const FleetRecord& r : table.rows) latest.push_back(r.bLatest);
  // The two false entries are db-02-first and web-01-old, each right behind its host's latest
  // record.
  EXPECT_EQ(latest, (std::vector<bool>{true, true, true, false, true, false}));
  EXPECT_EQ(table.totals.nMachines, 4);
  // All six records are shown, but adding up every one of them would give 8 found instead of 3.
  EXPECT_EQ(table.totals.nFound, 3);
}

TEST(FleetTable, TotalsStopAtTheLargestCount) {
  FleetRecord a = Record(u"a", u"2026-12-15T09:00:00Z", 0, 0, 0, u"a");
  FleetRecord b = Record(u"b", u"2026-12-15T09:00:00Z", 0, 0, 0, u"b");
  // The first host brings the total to INT64_MAX - 1, which leaves room for 1 more; the second
  // count is larger than that, so the total stops at INT64_MAX. A plain sum would overflow a
  // signed integer, which is undefined.
  a.nScanned = b.nScanned = INT64_MAX - 1;
  EXPECT_EQ(BuildFleetTable({a, b}, FleetRun{}, false, 0).totals.nScanned, INT64_MAX);
}

// Whether a record is the expected host's: the names inventories give and
// the names machines give themselves, the file the deployment names by
// the inventory, and the run's start.
struct MatchRow {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique in the table.
  const char* szName;
  const char16_t* pszExpected;
  const char16_t* pszHost;  // the record's
  const char16_t* pszFile;
  const char16_t* pszStarted;
  bool bReached;
  // Null for hosts that were reached, because the test compares it only when bReached is false; an
  // empty string means no reason is known.
  const char16_t* pszWhy;  // when not reached
};

// Each row is meant to match, or fail to match, for one reason. In record_file_on_windows the host
// DESK17 differs from desk-17, so only the file can match: its name after the last backslash, in
// lower case and without .json, is desk-17.example.net. In same_label_other_domain the dotted name
// is looked up whole and then as db-02, and the record's host is neither. In
// a_file_in_a_folder_of_the_name only the last part of the path, a, is looked at. The last two
// rows set the limit: a record started in the run's first second belongs to it.
const MatchRow kMatchRows[] = {
    {"same_name", u"web-01", u"web-01", u"r/a.json", u"2026-12-15T09:00:00Z", true, nullptr},
    {"without_regard_to_case", u"WEB-01.Example.NET", u"web-01.example.net", u"r/a.json", u"2026-12-15T09:00:00Z",
     true, nullptr},
    {"inventory_by_dns_machine_by_short_name", u"web-01.example.net", u"WEB-01", u"r/a.json",
     u"2026-12-15T09:00:00Z", true, nullptr},
    {"inventory_by_short_name_machine_by_dns", u"web-01", u"web-01.example.net", u"r/a.json",
     u"2026-12-15T09:00:00Z", true, nullptr},
    {"record_file_named_by_inventory_address", u"10.0.0.7", u"files-03", u"/runs/r1/records/10.0.0.7.json",
     u"2026-12-15T09:00:00Z", true, nullptr},
    {"record_file_on_windows", u"desk-17.example.net", u"DESK17", u"C:\\runs\\DESK-17.Example.Net.JSON",
     u"2026-12-15T09:00:00Z", true, nullptr},
    {"same_label_other_domain", u"db-02.other.net", u"db-02.example.net", u"r/a.json", u"2026-12-15T09:00:00Z",
     false, u""},
    {"a_prefix_is_no_name", u"web", u"web-01", u"r/web-01.json", u"2026-12-15T09:00:00Z", false, u""},
    {"a_file_without_json_is_no_name", u"web-01", u"x", u"r/web-01", u"2026-12-15T09:00:00Z", false, u""},
    {"a_file_in_a_folder_of_the_name", u"web-01", u"x", u"web-01.json/a", u"2026-12-15T09:00:00Z", false, u""},
    {"a_record_of_the_second_before_the_run", u"web-01", u"web-01", u"r/a.json", u"2026-12-15T08:59:59Z", false,
     u"its record started before this run (2026-12-15T08:59:59Z)"},
    {"a_record_of_the_runs_first_second", u"web-01", u"web-01", u"r/a.json", u"2026-12-15T09:00:00Z", true, nullptr},
};

class MatchRows : public testing::TestWithParam<MatchRow> {};

TEST_P(MatchRows, ReachedAsListed) {
  const MatchRow& row = GetParam();
  // One record and one expected host with an empty note, so any reason given must come from the
  // table itself.
  FleetTable table = BuildFleetTable({Record(row.pszHost, row.pszStarted, 0, 0, 0, row.pszFile)},
                                     RunOf({{row.pszExpected, u""}}, u"2026-12-15T09:00:00Z"), false, 0);
  EXPECT_EQ(table.totals.nNotReached, row.bReached ? 0 : 1);
  if (!row.bReached) {
    // Stops the test here if the list is not of length one, since the next lines use its first
    // entry.
    ASSERT_EQ(table.notReached.size(), 1u);
    EXPECT_EQ(table.notReached[0].strHost, row.pszExpected);
    EXPECT_EQ(table.notReached[0].strWhy, row.pszWhy);
  }
  // A record of before the run is set aside, not shown or counted.
  bool bEarlier = String16(row.pszStarted) < u"2026-12-15T09:00:00Z";
  // bEarlier compares the times as text, which gives the order in time because they are all
  // written in one fixed-width form.
  EXPECT_EQ(table.earlier.size(), bEarlier ? 1u : 0u);
  // A record that matches no expected host still gets its row: being expected decides only what is
  // listed as not reached.
  EXPECT_EQ(table.rows.size(), bEarlier ? 0u : 1u);
  EXPECT_EQ(table.totals.nMachines, bEarlier ? 0 : 1);
}

// Names each case after its szName, so a failing row can be told from the test's name.
INSTANTIATE_TEST_SUITE_P(Names, MatchRows, testing::ValuesIn(kMatchRows),
                         [](const auto& row) { return std::string(row.param.szName); });

TEST(FleetTable, NotReachedOnceEachByNameWithTheFirstWordSaid) {
  std::vector<FleetRecord> records = Fleet();
  // These two hosts have no record but one from the day before the run starts, so both count as
  // not reached. They differ in whether the list says anything of them.
  records.push_back(Record(u"late", u"2026-12-13T09:00:00Z", 0, 0, 0, u"late"));
  records.push_back(Record(u"old-said", u"2026-12-13T09:00:00Z", 0, 0, 0, u"old-said"));
  FleetTable table = BuildFleetTable(std::move(records),
                                     RunOf({{u"zulu", u""},
                                            {u"gone", u"unreachable: Connection refused"},
                                            {u"ZULU", u"failed at task \"Copy the scanner\": No space left"},
                                            {u"web-01", u"unreachable: said of a host whose record came after all"},
                                            {u"gone", u"said twice"},
                                            {u"late", u""},
                                            {u"old-said", u"unreachable: timed out"},
                                            {u"zulu", u"said last"}},
                                           u"2026-12-14T00:00:00Z"),
                                     false, 0);
  // Copied into pairs, which can be compared and printed as a whole; NotReached has no comparison
  // of its own.
  std::vector<std::pair<String16, String16>> missed;
  for (const NotReached& host : table.notReached) missed.emplace_back(host.strHost, host.strWhy);
  // zulu is listed once, spelled as first given. Its first entry has no note, so the one under
  // ZULU fills it, and "said last" comes too late. gone keeps the first of its two notes. web-01
  // is absent because it has a record of the run, whatever was said of it. For late the old record
  // supplies the reason, but for old-said the note given goes before it.
  EXPECT_EQ(missed, (std::vector<std::pair<String16, String16>>{
                        {u"gone", u"unreachable: Connection refused"},
                        {u"late", u"its record started before this run (2026-12-13T09:00:00Z)"},
                        {u"old-said", u"unreachable: timed out"},
                        {u"zulu", u"failed at task \"Copy the scanner\": No space left"}}));
  EXPECT_EQ(table.totals.nNotReached, 4);
  // The records of the 14th are the run's: the rows and totals are those
  // of the fleet without a run.
  EXPECT_EQ(Files(table), (std::vector<String16>{u"zeta", u"alpha", u"db-02-second", u"web-01-new"}));
  EXPECT_EQ(table.totals.nMachines, 4);
  std::vector<String16> earlier;
  for (const FleetRecord& r : table.earlier) earlier.push_back(r.strFile);
  // Set aside in the order read, without sorting by host or time.
  EXPECT_EQ(earlier, (std::vector<String16>{u"late", u"old-said"}));
}

TEST(FleetOutput, TextTableRowsInOrderColumnsAlignedTotalsLast) {
  // Asks for all records, so that an older one appears, and for one file left out, so that the
  // last line has that part.
  String16 strText = FleetText(BuildFleetTable(Fleet(), FleetRun{}, true, 1));
  std::vector<String16> lines;
  for (size_t nAt = 0; nAt < strText.size();) {
    size_t nEnd = strText.find(u'\n', nAt);
    lines.push_back(strText.substr(nAt, nEnd - nAt));
    nAt = nEnd + 1;
  }
  // One heading, six records and the totals line; the checks below index into these.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0].rfind(u"host", 0), 0u);
  EXPECT_EQ(lines[1].rfind(u"zeta ", 0), 0u);
  EXPECT_NE(lines[1].find(u"still on disk"), String16::npos);
  EXPECT_NE(lines[4].find(u"older record"), String16::npos);
  // Numbers end in one column: the "exit" heading's.
  size_t nExitEnd = lines[0].find(u"exit") + 4;
  // Every exit status in Fleet is a single digit, so with the numbers set to the right it stands
  // under the last letter of "exit".
  for (size_t i = 1; i < 7; ++i) EXPECT_NE(String16(u"0123").find(lines[i][nExitEnd - 1]), String16::npos) << i;
  // Also checks the wording for a count of one: "1 needs attention" and "1 file".
  EXPECT_EQ(lines[7],
            u"total: 4 machines, 1 needs attention; 400 files scanned, 3 found, 2 removed, 1 still on disk; 1 file "
            u"left out (not whole records)");
}

TEST(FleetOutput, TextShowsNoControlCharacterOfARecord) {
  // The host name holds an escape character and a newline. Written as they are, the first could
  // steer a terminal and the second would split the row in two.
  FleetTable table =
      BuildFleetTable({Record(u"evil\x1b[2J\nhost", u"2026-12-15T09:00:00Z", 0, 0, 0, u"f")}, FleetRun{}, false, 0);
  String16 strText = FleetText(table);
  EXPECT_EQ(strText.find(u'\x1b'), String16::npos);
  // Each control character becomes one question mark and the rest of the name stays, so the host
  // can still be recognised.
  EXPECT_NE(strText.find(u"evil?[2J?host"), String16::npos);
}

TEST(FleetOutput, JsonLinesReadBackWithTheRecordsValues) {
  FleetTable table = BuildFleetTable(Fleet(), FleetRun{}, false, 0);
  // Changed after the table is built, so the order is still that of zeta and only the writing of
  // the quote is put to the test.
  table.rows[0].strHost = u"q\"uote";
  std::string json = FleetJson(table);
  std::vector<JsonObject> objects;
  ASSERT_NO_FATAL_FAILURE(ReadJsonLines(json, &objects));
  // Four machines, then the totals, which is why the last index below is 4.
  ASSERT_EQ(objects.size(), 5u);
  EXPECT_EQ(FindMember(objects[0], u"host")->strText, u"q\"uote");
  EXPECT_EQ(FindMember(objects[0], u"attention")->strText, u"still on disk");
  EXPECT_EQ(FindMember(objects[0], u"on_disk")->nInteger, 1);
  EXPECT_EQ(FindMember(objects[3], u"file")->strText, u"web-01-new");
  EXPECT_EQ(FindMember(objects[3], u"removed")->nInteger, 2);
  EXPECT_EQ(FindMember(objects[4], u"kind")->strText, u"totals");
  EXPECT_EQ(FindMember(objects[4], u"machines")->nInteger, 4);
}

TEST(FleetOutput, CsvQuotesFieldsThatNeedIt) {
  FleetTable table = BuildFleetTable(
      {Record(u"plain", u"2026-12-15T09:00:00Z", 0, 0, 0, u"C:\\records\\a, \"b\".json")}, FleetRun{}, false, 0);
  // The file name has a comma and quotes, so the field is quoted and its inner quotes are doubled,
  // while the backslashes stay single. The empty field between false and true is attention:
  // nothing was found on this machine.
  EXPECT_EQ(FleetCsv(table),
            "host,started,version,scanned,found,removed,on_disk,exit,interrupted,attention,latest,file\r\n"
            "plain,2026-12-15T09:00:00Z,1.2.0.1,100,0,0,0,0,false,,true,\"C:\\records\\a, \"\"b\"\".json\"\r\n");
}

TEST(FleetOutput, HostsNotReachedComeFirstInEveryOutput) {
  // web-01 is expected too but has a record, so only the other two are missed. Its finds were all
  // removed, so it needs no attention despite exit status 1.
  FleetTable table = BuildFleetTable({Record(u"web-01", u"2026-12-15T09:00:00Z", 2, 2, 1, u"r/web-01.json")},
                                     RunOf({{u"dead.example.net", u"unreachable: refused\x1b[31m"},
                                            {u"silent", u""},
                                            {u"web-01", u""}}),
                                     false, 0);
  // The host column is as wide as its longest name, dead.example.net, though that host has no
  // record. A host without a reason shows "not reached" with no colon after it.
  EXPECT_EQ(String16ToUtf8(FleetText(table)),
            "host              started (UTC)         scanned  found  removed  on disk  exit  attention\n"
            "dead.example.net  not reached: unreachable: refused?[31m\n"
            "silent            not reached\n"
            "web-01            2026-12-15T09:00:00Z      100      2        2        0     1\n"
            "total: 1 machine, 0 need attention; 2 not reached; 100 files scanned, 2 found, 2 removed, 0 still on "
            "disk\n");

  std::string json = FleetJson(table);
  std::vector<JsonObject> objects;
  ASSERT_NO_FATAL_FAILURE(ReadJsonLines(json, &objects));
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(FindMember(objects[0], u"kind")->strText, u"not_reached");
  EXPECT_EQ(FindMember(objects[0], u"host")->strText, u"dead.example.net");
  // JSON gives back the escape character that the text table replaces with a question mark: a
  // program reading it gets the exact value.
  EXPECT_EQ(FindMember(objects[0], u"why")->strText, u"unreachable: refused\x1b[31m");
  EXPECT_EQ(FindMember(objects[1], u"why")->strText, u"");
  EXPECT_EQ(FindMember(objects[2], u"kind")->strText, u"machine");
  EXPECT_EQ(FindMember(objects[3], u"not_reached")->nInteger, 2);
  EXPECT_EQ(FindMember(objects[3], u"machines")->nInteger, 1);

  std::string csv = FleetCsv(table);
  // Cuts out what lies between the heading line and the first web-01, which is the rows of the
  // hosts not reached. The nine commas put the text in the tenth column, attention; the two after
  // it stand for latest and file, both empty.
  EXPECT_EQ(csv.substr(csv.find("\r\n") + 2, csv.find("web-01") - csv.find("\r\n") - 2),
            "dead.example.net,,,,,,,,,not reached: unreachable: refused\x1b[31m,,\r\n"
            "silent,,,,,,,,,not reached,,\r\n");
}

// What a spreadsheet would run as a formula is written as text; the rest
// as it is.
struct CsvCellRow {
  const char* szName;
  const char16_t* pszHost;
  // The cell exactly as it stands in the output, with any quotes around it.
  const char* szCell;
};

// The apostrophe goes in before the quoting, so in the first row it stands inside the outer
// quotes. A carriage return makes a cell quoted, a tab does not. Only the first character counts:
// a=b-c+d@e is left alone, and a cell that already begins with an apostrophe gets no second one.
const CsvCellRow kCsvCellRows[] = {
    {"equals", u"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
    {"plus", u"+1+2", "'+1+2"},
    {"minus", u"-2+3", "'-2+3"},
    {"at", u"@SUM(A1:A9)", "'@SUM(A1:A9)"},
    {"tab", u"\t=1", "'\t=1"},
    {"carriage_return", u"\r=1", "\"'\r=1\""},
    {"inside_a_name", u"a=b-c+d@e", "a=b-c+d@e"},
    {"a_path", u"/srv/a.exe", "/srv/a.exe"},
    {"an_apostrophe_already", u"'=1", "'=1"},
};

class CsvCellRows : public testing::TestWithParam<CsvCellRow> {};

TEST_P(CsvCellRows, WrittenAsText) {
  const CsvCellRow& row = GetParam();
  const std::string header =
      "host,started,version,scanned,found,removed,on_disk,exit,interrupted,attention,latest,file\r\n";
  // A std::string, so that it can be joined with + to the literals below.
  const std::string cell = row.szCell;
  // A machine of that name, whose record is in a file of that name too.
  FleetTable reached = BuildFleetTable({Record(row.pszHost, u"2026-12-15T09:00:00Z", 0, 0, 0, row.pszHost)},
                                       FleetRun{}, false, 0);
  // The name stands in both the host and the file column, so one row checks both. Capitals as in
  // @SUM are kept: lower case is used only for comparing hosts.
  EXPECT_EQ(FleetCsv(reached), header + cell + ",2026-12-15T09:00:00Z,1.2.0.1,100,0,0,0,0,false,,true," + cell +
                                   "\r\n");
  // Here the name comes from the list of expected hosts and not from a record, and must be written
  // in the same way.
  FleetTable missed = BuildFleetTable({}, RunOf({{row.pszHost, u""}}), false, 0);
  EXPECT_EQ(FleetCsv(missed), header + cell + ",,,,,,,,,not reached,,\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cells, CsvCellRows, testing::ValuesIn(kCsvCellRows),
                         [](const auto& row) { return std::string(row.param.szName); });

}  // namespace
