#include "program/report/fleet_table.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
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

// The part of a name before its first dot.
String16 FirstLabel(const String16& str) { return str.substr(0, str.find(u'.')); }

bool IsSingleLabel(const String16& str) { return str.find(u'.') == String16::npos; }

// A record's file name without its folder and its ".json", as a key.
String16 FileKey(const String16& strFile) {
  size_t nSlash = strFile.find_last_of(u"/\\");
  String16 strName = HostKey(strFile.substr(nSlash == String16::npos ? 0 : nSlash + 1));
  constexpr std::u16string_view JSON_SUFFIX = u".json";
  if (strName.size() <= JSON_SUFFIX.size() || strName.compare(strName.size() - JSON_SUFFIX.size(),
                                                              JSON_SUFFIX.size(), JSON_SUFFIX) != 0) {
    return String16();
  }
  return strName.substr(0, strName.size() - JSON_SUFFIX.size());
}

// Records found by the names a run may give their machines (fleet_table.h),
// the newest under each name.
class CMachineIndex {
 public:
  explicit CMachineIndex(const std::vector<FleetRecord>& records) {
    for (const FleetRecord& record : records) {
      String16 strKey = HostKey(record.strHost);
      Keep(&m_byHost, strKey, record);
      if (!IsSingleLabel(strKey)) Keep(&m_byFirstLabel, FirstLabel(strKey), record);
      String16 strFileKey = FileKey(record.strFile);
      if (!strFileKey.empty()) Keep(&m_byFile, strFileKey, record);
    }
  }

  // The newest record of the machine the run calls strName; null when none.
  const FleetRecord* Find(const String16& strName) const {
    String16 strKey = HostKey(strName);
    const FleetRecord* pFound = Lookup(m_byHost, strKey);
    if (IsSingleLabel(strKey)) {
      Pick(&pFound, Lookup(m_byFirstLabel, strKey));  // web-01.example.net's record for web-01
    } else {
      Pick(&pFound, Lookup(m_byHost, FirstLabel(strKey)));  // web-01's record for web-01.example.net
    }
    Pick(&pFound, Lookup(m_byFile, strKey));
    return pFound;
  }

 private:
  using Names = std::map<String16, const FleetRecord*>;

  static void Pick(const FleetRecord** ppNewest, const FleetRecord* p) {
    if (p != nullptr && (*ppNewest == nullptr || TimeKey((*ppNewest)->started) < TimeKey(p->started))) *ppNewest = p;
  }
  static void Keep(Names* pNames, const String16& strKey, const FleetRecord& record) {
    const FleetRecord*& pKept = (*pNames)[strKey];
    Pick(&pKept, &record);
  }
  static const FleetRecord* Lookup(const Names& names, const String16& strKey) {
    auto it = names.find(strKey);
    return it == names.end() ? nullptr : it->second;
  }

  Names m_byHost;
  Names m_byFirstLabel;  // of dotted host names only
  Names m_byFile;
};

// The expected hosts without a record of the run, once each, by name; what
// the deployment said of one (the first note given) or else that its
// record is older than the run.
std::vector<NotReached> NotReachedHosts(const std::vector<ExpectedHost>& expected,
                                        const std::vector<FleetRecord>& ofRun,
                                        const std::vector<FleetRecord>& earlier) {
  CMachineIndex runIndex(ofRun);
  CMachineIndex earlierIndex(earlier);
  std::map<String16, NotReached> missed;
  std::set<String16> seen;
  for (const ExpectedHost& host : expected) {
    String16 strKey = HostKey(host.strHost);
    if (seen.insert(strKey).second) {
      if (runIndex.Find(host.strHost) == nullptr) missed[strKey] = NotReached{host.strHost, String16()};
    }
    auto it = missed.find(strKey);
    if (it != missed.end() && it->second.strWhy.empty()) it->second.strWhy = host.strNote;
  }
  std::vector<NotReached> hosts;
  for (auto& [strKey, host] : missed) {
    const FleetRecord* pEarlier = earlierIndex.Find(host.strHost);
    if (host.strWhy.empty() && pEarlier != nullptr) {
      host.strWhy = u"its record started before this run (" + pEarlier->strStarted + u")";
    }
    hosts.push_back(std::move(host));
  }
  return hosts;
}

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

FleetTable BuildFleetTable(std::vector<FleetRecord> records, const FleetRun& run, bool bAll, int64_t nLeftOut) {
  FleetTable table;
  std::vector<FleetRecord> ofRun;
  for (FleetRecord& record : records) {
    bool bEarlier = run.bHasStart && TimeKey(record.started) < TimeKey(run.started);
    (bEarlier ? table.earlier : ofRun).push_back(std::move(record));
  }
  table.notReached = NotReachedHosts(run.expected, ofRun, table.earlier);
  std::map<String16, std::vector<FleetRecord>> hosts = ByHost(std::move(ofRun));
  // Hosts needing attention first; the map holds them by name already.
  std::vector<std::pair<bool, std::vector<FleetRecord>*>> order;
  for (auto& [strKey, group] : hosts) order.emplace_back(!AttentionText(group.front()).empty(), &group);
  std::stable_partition(order.begin(), order.end(), [](const auto& entry) { return entry.first; });

  FleetTotals& t = table.totals;
  t.nLeftOut = nLeftOut;
  t.nNotReached = static_cast<int64_t>(table.notReached.size());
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
