// The report's reader of record files: any bytes, read within their bounds
// (the input is libFuzzer's buffer of exactly its size); a record that is
// taken agrees with itself, is its host's record of a run, and goes
// through the table and every output.
#include <cstddef>
#include <cstdint>

#include "program/report/fleet_output.h"
#include "program/report/fleet_record.h"
#include "program/report/fleet_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pb, size_t cb) {
  FleetRecord record;
  String16 strWhy;
  RecordResult nResult = ReadRecord(pb, cb, &record, &strWhy);
  if (nResult != RECORD_OK) {
    if (strWhy.empty()) __builtin_trap();  // every refusal says why
    return 0;
  }
  if (record.strHost.empty() || record.nOnDisk > record.nFound || record.nRemoved > record.nFound) {
    __builtin_trap();
  }
  // A run that began at the record's start and expected its host has
  // reached it.
  FleetRun run;
  run.expected = {{record.strHost, u""}};
  run.bHasStart = true;
  run.started = record.started;
  FleetTable table = BuildFleetTable({record, record}, run, true, 0);
  if (table.rows.size() != 2 || table.totals.nMachines != 1 || !table.notReached.empty()) __builtin_trap();
  FleetText(table);
  FleetJson(table);
  FleetCsv(table);
  return 0;
}
