// The report's reader of lists of expected hosts: any bytes, read within
// their bounds (libFuzzer's buffer of exactly its size); a list it takes
// names every host and goes through the table and every output.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "program/report/expected_hosts.h"
#include "program/report/fleet_output.h"
#include "program/report/fleet_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pb, size_t cb) {
  FleetRun run;
  String16 strWhy;
  if (!ReadExpectedHosts(pb, cb, &run.expected, &strWhy)) {
    if (strWhy.empty() || !run.expected.empty()) __builtin_trap();  // says why, takes nothing
    return 0;
  }
  for (const ExpectedHost& host : run.expected) {
    if (host.strHost.empty()) __builtin_trap();
  }
  FleetTable table = BuildFleetTable({}, run, false, 0);
  if (table.notReached.size() > run.expected.size() || (table.notReached.empty() != run.expected.empty())) {
    __builtin_trap();
  }
  FleetText(table);
  FleetJson(table);
  FleetCsv(table);
  return 0;
}
