// The fleet's records in the order the report shows them, and the totals.
//
// One row per host: its latest record by start time (host names compared
// without regard to ASCII case, as the network does). Machines that need
// attention come first, then the others, each group by host name. With
// every record shown, a host's older records follow its latest one,
// newest first, with bLatest false; the totals still count each host once,
// by its latest record.
#pragma once

#include <cstdint>
#include <vector>

#include "program/report/fleet_record.h"

struct FleetTotals {
  int64_t nMachines = 0;
  int64_t nAttention = 0;  // machines that need attention
  int64_t nScanned = 0;
  int64_t nFound = 0;
  int64_t nRemoved = 0;
  int64_t nOnDisk = 0;
  int64_t nLeftOut = 0;  // files that were not whole records (the caller's count)
};

struct FleetTable {
  std::vector<FleetRecord> rows;
  FleetTotals totals;
};

// records in the order they were read: of two with the same host and start
// time, the one read later counts.
FleetTable BuildFleetTable(std::vector<FleetRecord> records, bool bAll, int64_t nLeftOut);
