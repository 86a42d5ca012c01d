// The fleet's records in the order the report shows them, and the totals.
//
// One row per host: its latest record by start time (host names compared
// without regard to ASCII case, as the network does). Machines that need
// attention come first, then the others, each group by host name. With
// every record shown, a host's older records follow its latest one,
// newest first, with bLatest false; the totals still count each host once,
// by its latest record.
//
// Of one run of a deployment: records started before the run are not the
// run's (they are set aside), and each host the run was to reach that has
// no record of the run is "not reached", listed before every row. An
// expected name and a record are the same machine when
//   - the record's host is that name (without regard to ASCII case), or
//     one of them is a single label and the other's first label (web-01,
//     web-01.example.net: inventories name machines by DNS, machines name
//     themselves by their short or NetBIOS name), or
//   - the record's file is named NAME.json (the deployment fetches each
//     record so, by the inventory's name, which may be an address).
#pragma once

#include <cstdint>
#include <vector>

#include "program/report/expected_hosts.h"
#include "program/report/fleet_record.h"

// The run the records are to be of.
struct FleetRun {
  std::vector<ExpectedHost> expected;  // none: no host is missed
  bool bHasStart = false;
  DateTime started{};  // with bHasStart: records started earlier are not the run's
};

struct NotReached {
  String16 strHost;  // as the run named it
  String16 strWhy;   // what the deployment said, or of a record before the run; may be empty
};

struct FleetTotals {
  int64_t nMachines = 0;
  int64_t nAttention = 0;  // machines that need attention
  int64_t nScanned = 0;
  int64_t nFound = 0;
  int64_t nRemoved = 0;
  int64_t nOnDisk = 0;
  int64_t nLeftOut = 0;  // files that were not whole records (the caller's count)
  int64_t nNotReached = 0;
};

struct FleetTable {
  std::vector<NotReached> notReached;  // by host name
  std::vector<FleetRecord> rows;
  std::vector<FleetRecord> earlier;  // records started before the run, in the order read
  FleetTotals totals;
};

// records in the order they were read: of two with the same host and start
// time, the one read later counts.
FleetTable BuildFleetTable(std::vector<FleetRecord> records, const FleetRun& run, bool bAll, int64_t nLeftOut);
