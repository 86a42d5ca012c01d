// The fleet's table: the latest record of each host counts (host names
// without regard to case), machines needing attention come first, totals
// count each host once, and the three outputs carry the same rows.
#include "program/report/fleet_table.h"

#include <gtest/gtest.h>

#include "program/record/run_record.h"
#include "program/report/fleet_output.h"
#include "program/report/json_line.h"

namespace {

FleetRecord Record(const String16& strHost, const String16& strStarted, int64_t nFound, int64_t nRemoved,
                   int nExit, const String16& strFile) {
  FleetRecord r;
  r.strHost = strHost;
  r.strStarted = strStarted;
  EXPECT_TRUE(ParseIsoUtc(strStarted, &r.started));
  r.strVersion = u"1.2.0.1";
  r.nScanned = 100;
  r.nFound = nFound;
  r.nRemoved = nRemoved;
  r.nOnDisk = nFound - nRemoved;
  r.nExit = nExit;
  r.strFile = strFile;
  return r;
}

// Read in this order: web-01's older record (infected) after its newer
// (cleaned) one, and DB-02 twice with the same start time.
std::vector<FleetRecord> Fleet() {
  return {
      Record(u"web-01", u"2026-12-15T09:00:00Z", 2, 2, 1, u"web-01-new"),
      Record(u"zeta", u"2026-12-14T08:00:00Z", 1, 0, 1, u"zeta"),
      Record(u"WEB-01", u"2026-12-14T09:00:00Z", 2, 0, 1, u"web-01-old"),
      Record(u"alpha", u"2026-12-15T07:00:00Z", 0, 0, 0, u"alpha"),
      Record(u"db-02", u"2026-12-15T06:00:00Z", 3, 1, 3, u"db-02-first"),
      Record(u"db-02", u"2026-12-15T06:00:00Z", 0, 0, 0, u"db-02-second"),
  };
}

std::vector<String16> Files(const FleetTable& table) {
  std::vector<String16> files;
  for (const FleetRecord& r : table.rows) files.push_back(r.strFile);
  return files;
}

TEST(FleetTable, LatestPerHostAttentionFirstThenByName) {
  FleetTable table = BuildFleetTable(Fleet(), false, 2);
  // zeta still has its detection on disk: first. web-01's older, infected
  // record and db-02's first record of the same second do not count.
  EXPECT_EQ(Files(table), (std::vector<String16>{u"zeta", u"alpha", u"db-02-second", u"web-01-new"}));
  const FleetTotals& t = table.totals;
  EXPECT_EQ(t.nMachines, 4);
  EXPECT_EQ(t.nAttention, 1);
  EXPECT_EQ(t.nScanned, 400);
  EXPECT_EQ(t.nFound, 3);
  EXPECT_EQ(t.nRemoved, 2);
  EXPECT_EQ(t.nOnDisk, 1);
  EXPECT_EQ(t.nLeftOut, 2);
  for (const FleetRecord& r : table.rows) EXPECT_TRUE(r.bLatest);
}

TEST(FleetTable, AllShowsOlderRecordsAfterTheLatestAndCountsEachHostOnce) {
  FleetTable table = BuildFleetTable(Fleet(), true, 0);
  EXPECT_EQ(Files(table), (std::vector<String16>{u"zeta", u"alpha", u"db-02-second", u"db-02-first", u"web-01-new",
                                                 u"web-01-old"}));
  std::vector<bool> latest;
  for (const FleetRecord& r : table.rows) latest.push_back(r.bLatest);
  EXPECT_EQ(latest, (std::vector<bool>{true, true, true, false, true, false}));
  EXPECT_EQ(table.totals.nMachines, 4);
  EXPECT_EQ(table.totals.nFound, 3);
}

TEST(FleetTable, TotalsStopAtTheLargestCount) {
  FleetRecord a = Record(u"a", u"2026-12-15T09:00:00Z", 0, 0, 0, u"a");
  FleetRecord b = Record(u"b", u"2026-12-15T09:00:00Z", 0, 0, 0, u"b");
  a.nScanned = b.nScanned = INT64_MAX - 1;
  EXPECT_EQ(BuildFleetTable({a, b}, false, 0).totals.nScanned, INT64_MAX);
}

TEST(FleetOutput, TextTableRowsInOrderColumnsAlignedTotalsLast) {
  String16 strText = FleetText(BuildFleetTable(Fleet(), true, 1));
  std::vector<String16> lines;
  for (size_t nAt = 0; nAt < strText.size();) {
    size_t nEnd = strText.find(u'\n', nAt);
    lines.push_back(strText.substr(nAt, nEnd - nAt));
    nAt = nEnd + 1;
  }
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0].rfind(u"host", 0), 0u);
  EXPECT_EQ(lines[1].rfind(u"zeta ", 0), 0u);
  EXPECT_NE(lines[1].find(u"still on disk"), String16::npos);
  EXPECT_NE(lines[4].find(u"older record"), String16::npos);
  // Numbers end in one column: the "exit" heading's.
  size_t nExitEnd = lines[0].find(u"exit") + 4;
  for (size_t i = 1; i < 7; ++i) EXPECT_NE(String16(u"0123").find(lines[i][nExitEnd - 1]), String16::npos) << i;
  EXPECT_EQ(lines[7],
            u"total: 4 machines, 1 needs attention; 400 files scanned, 3 found, 2 removed, 1 still on disk; 1 file "
            u"left out (not whole records)");
}

TEST(FleetOutput, TextShowsNoControlCharacterOfARecord) {
  FleetTable table = BuildFleetTable({Record(u"evil\x1b[2J\nhost", u"2026-12-15T09:00:00Z", 0, 0, 0, u"f")}, false, 0);
  String16 strText = FleetText(table);
  EXPECT_EQ(strText.find(u'\x1b'), String16::npos);
  EXPECT_NE(strText.find(u"evil?[2J?host"), String16::npos);
}

TEST(FleetOutput, JsonLinesReadBackWithTheRecordsValues) {
  FleetTable table = BuildFleetTable(Fleet(), false, 0);
  table.rows[0].strHost = u"q\"uote";
  std::string json = FleetJson(table);
  std::vector<JsonObject> objects;
  for (size_t nAt = 0; nAt < json.size();) {
    size_t nEnd = json.find('\n', nAt);
    objects.emplace_back();
    ASSERT_TRUE(ParseJsonLine(std::string_view(json).substr(nAt, nEnd - nAt), &objects.back()));
    nAt = nEnd + 1;
  }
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
      {Record(u"plain", u"2026-12-15T09:00:00Z", 0, 0, 0, u"C:\\records\\a, \"b\".json")}, false, 0);
  EXPECT_EQ(FleetCsv(table),
            "host,started,version,scanned,found,removed,on_disk,exit,interrupted,attention,latest,file\r\n"
            "plain,2026-12-15T09:00:00Z,1.2.0.1,100,0,0,0,0,false,,true,\"C:\\records\\a, \"\"b\"\".json\"\r\n");
}

}  // namespace
