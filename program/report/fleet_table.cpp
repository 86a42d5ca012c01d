#include "program/report/fleet_table.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>

namespace {

String16 HostKey(const String16& strHost) {
  String16 str = strHost;
  for (Char16& c : str) {
    if (c >= u'A' && c <= u'Z') c = static_cast<Char16>(c - u'A' + u'a');
  }
  return str;
}

auto TimeKey(const DateTime& t) { return std::tie(t.nYear, t.nMonth, t.nDay, t.nHour, t.nMinute, t.nSecond); }

// Each host's records, newest first (of equal times the one read later).
std::map<String16, std::vector<FleetRecord>> ByHost(std::vector<FleetRecord> records) {
  std::map<String16, std::vector<FleetRecord>> hosts;
  for (FleetRecord& record : records) hosts[HostKey(record.strHost)].push_back(std::move(record));
  for (auto& [strKey, group] : hosts) {
    std::reverse(group.begin(), group.end());
    std::stable_sort(group.begin(), group.end(), [](const FleetRecord& a, const FleetRecord& b) {
      return TimeKey(a.started) > TimeKey(b.started);
    });
    for (size_t i = 0; i < group.size(); ++i) group[i].bLatest = i == 0;
  }
  return hosts;
}

// Sums of counts read from outside stop at the largest number rather than
// wrap.
void AddCount(int64_t* pnTotal, int64_t nCount) {
  *pnTotal = nCount > INT64_MAX - *pnTotal ? INT64_MAX : *pnTotal + nCount;
}

}  // namespace

FleetTable BuildFleetTable(std::vector<FleetRecord> records, bool bAll, int64_t nLeftOut) {
  std::map<String16, std::vector<FleetRecord>> hosts = ByHost(std::move(records));
  // Hosts needing attention first; the map holds them by name already.
  std::vector<std::pair<bool, std::vector<FleetRecord>*>> order;
  for (auto& [strKey, group] : hosts) order.emplace_back(!AttentionText(group.front()).empty(), &group);
  std::stable_partition(order.begin(), order.end(), [](const auto& entry) { return entry.first; });

  FleetTable table;
  FleetTotals& t = table.totals;
  t.nLeftOut = nLeftOut;
  for (auto& [bAttention, pGroup] : order) {
    const FleetRecord& latest = pGroup->front();
    ++t.nMachines;
    t.nAttention += bAttention ? 1 : 0;
    AddCount(&t.nScanned, latest.nScanned);
    AddCount(&t.nFound, latest.nFound);
    AddCount(&t.nRemoved, latest.nRemoved);
    AddCount(&t.nOnDisk, latest.nOnDisk);
    size_t nShown = bAll ? pGroup->size() : 1;
    for (size_t i = 0; i < nShown; ++i) table.rows.push_back(std::move((*pGroup)[i]));
  }
  return table;
}
