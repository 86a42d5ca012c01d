/*
 * Reads one run's JSON lines into a FleetRecord and checks them against each other on the way.
 * ReadRecord splits the bytes into lines and hands each event to TallyEvent, which gathers counts
 * and paths in an EventTally; the summary goes to ReadSummary, which compares its own figures with
 * that tally. The order of lines matters: a removal needs its detection above it, and nothing may
 * follow the summary. AttentionText works later, from the finished record alone.
 */
#include "program/report/fleet_record.h"

#include <set>
#include <string>
#include <string_view>

#include "program/record/record_format.h"
#include "program/record/run_record.h"
#include "program/report/json_line.h"

namespace {

String16 LineText(size_t nLine) { return u"line " + Utf8ToString16(std::to_string(nLine)); }

bool IsString(const JsonMember* p) { return p != nullptr && p->nKind == JSON_STRING; }

// A whole number in [0, nMax].
bool ReadCount(const JsonObject& object, std::string_view name, int64_t nMax, int64_t* pn) {
  const JsonMember* p = FindMember(object, name);
  // Wrong kind, fraction, negative or too large all give the same answer, and *pn is left as it
  // was.
  if (p == nullptr || p->nKind != JSON_NUMBER || !p->bInteger || p->nInteger < 0 || p->nInteger > nMax) {
    return false;
  }
  *pn = p->nInteger;
  return true;
}

// What the event lines above the summary hold.
struct EventTally {
  int64_t nDetections = 0;
  int64_t nRemovedEvents = 0;
  // Paths are kept as sets beside the counts because one file can be detected more than once: two
  // detections of /srv/a.exe make nDetections 2 but one entry here.
  std::set<String16> detected;
  std::set<String16> removed;
};

// An event line: false when it is none, a known event lacks its path, or a
// removal is not of a file detected before it and not yet removed.
bool TallyEvent(const JsonObject& event, const String16& strEvent, EventTally* pTally) {
  bool bDetection = EqualsAscii(strEvent, RECORD_EVENT_DETECTION);
  bool bRemoved = EqualsAscii(strEvent, RECORD_EVENT_REMOVED);
  bool bRemoval = bRemoved || EqualsAscii(strEvent, RECORD_EVENT_REMOVE_FAILED);
  bool bNeedsPath = bRemoval || bDetection || EqualsAscii(strEvent, RECORD_EVENT_PROCESS_ENDED);
  const JsonMember* pPath = FindMember(event, RECORD_FIELD_PATH);
  if (bNeedsPath && !IsString(pPath)) return false;
  // pPath is not null here, since a removal of either kind sets bNeedsPath. A failed removal is
  // held to the same rule as a successful one, but does not enter the removed set, so a later
  // success for that path is still accepted.
  if (bRemoval && (pTally->detected.count(pPath->strText) == 0 || pTally->removed.count(pPath->strText) != 0)) {
    return false;
  }
  if (bDetection) {
    ++pTally->nDetections;
    pTally->detected.insert(pPath->strText);
  } else if (bRemoved) {
    ++pTally->nRemovedEvents;
    pTally->removed.insert(pPath->strText);
  }
  // Later kinds of event are passed over: they add lines, not counts.
  return true;
}

// The summary's fields into *pRecord; false with *pstrWhy when one is
// missing, of the wrong kind or disagrees with the lines above.
bool ReadSummary(const JsonObject& summary, const EventTally& tally, FleetRecord* pRecord, String16* pstrWhy) {
  const JsonMember* pHost = FindMember(summary, RECORD_FIELD_HOST);
  const JsonMember* pStarted = FindMember(summary, RECORD_FIELD_STARTED);
  const JsonMember* pVersion = FindMember(summary, RECORD_FIELD_VERSION);
  const JsonMember* pExit = FindMember(summary, RECORD_FIELD_EXIT);
  // All four missing together points to a different summary format and gets its own message; when
  // only some are missing, the checks below name the first bad one.
  if (pHost == nullptr && pStarted == nullptr && pVersion == nullptr && pExit == nullptr) {
    *pstrWhy = u"its summary names no host, start time, version or exit status (written by an older "
               u"torvane-scan?)";
    return false;
  }
  auto lacks = [pstrWhy](const char16_t* pszWhat) {
    *pstrWhy = u"its summary lacks a valid " + String16(pszWhat);
    return false;
  };
  if (!IsString(pHost) || pHost->strText.empty()) return lacks(u"host");
  // Writes straight into *pRecord, as do the counts below. A failure can therefore leave it partly
  // filled, which is why ReadRecord passes its own local record.
  if (!IsString(pStarted) || !ParseIsoUtc(pStarted->strText, &pRecord->started)) return lacks(u"start time");
  if (!IsString(pVersion) || pVersion->strText.empty()) return lacks(u"version");
  int64_t nExit = 0;
  // The highest exit status is the upper bound, which also keeps the later cast to int within
  // range.
  if (!ReadCount(summary, RECORD_FIELD_EXIT, SCAN_EXIT_LEFT_ON_DISK, &nExit)) return lacks(u"exit status");
  if (!ReadCount(summary, RECORD_FIELD_SCANNED, INT64_MAX, &pRecord->nScanned)) return lacks(u"scanned count");
  if (!ReadCount(summary, RECORD_FIELD_FOUND, INT64_MAX, &pRecord->nFound)) return lacks(u"found count");
  const JsonMember* pRemoved = FindMember(summary, RECORD_FIELD_REMOVED);
  // The removed count may be absent. nRemoved then stays 0, and the comparison with the tally
  // still refuses a summary that leaves it out below "removed" lines.
  if (pRemoved != nullptr && !ReadCount(summary, RECORD_FIELD_REMOVED, INT64_MAX, &pRecord->nRemoved)) {
    return lacks(u"removed count");
  }
  const JsonMember* pInterrupted = FindMember(summary, RECORD_FIELD_INTERRUPTED);
  if (pInterrupted != nullptr && pInterrupted->nKind != JSON_TRUE && pInterrupted->nKind != JSON_FALSE) {
    return lacks(u"interrupted flag");
  }
  // Counts are compared with numbers of event lines, not of distinct paths.
  if (pRecord->nFound != tally.nDetections || pRecord->nRemoved != tally.nRemovedEvents) {
    *pstrWhy = u"its summary's counts disagree with its lines";
    return false;
  }
  // Something found gives 1 or 3, nothing found 0 or 2.
  bool bFoundStatus = nExit == SCAN_EXIT_FOUND || nExit == SCAN_EXIT_LEFT_ON_DISK;
  // Checked both ways: a found status with no detections is refused, and so are detections with
  // any other status.
  if (bFoundStatus != (pRecord->nFound > 0)) {
    *pstrWhy = u"its exit status disagrees with its counts";
    return false;
  }
  pRecord->strHost = pHost->strText;
  pRecord->strStarted = pStarted->strText;
  pRecord->strVersion = pVersion->strText;
  pRecord->nExit = static_cast<int>(nExit);
  pRecord->bInterrupted = pInterrupted != nullptr && pInterrupted->nKind == JSON_TRUE;
  // Counted by path, not as nFound - nRemoved. A file detected twice and removed once has counts 2
  // and 1, whose difference is 1, yet none of its paths is left on disk, so this gives 0.
  int64_t nOnDisk = 0;
  for (const String16& strPath : tally.detected) nOnDisk += tally.removed.count(strPath) == 0 ? 1 : 0;
  pRecord->nOnDisk = nOnDisk;
  return true;
}

}  // namespace

RecordResult ReadRecord(const uint8_t* pb, size_t cb, FleetRecord* pRecord, String16* pstrWhy) {
  std::string_view bytes(reinterpret_cast<const char*>(pb), cb);
  // Built apart from *pRecord, which is replaced only on success. Fields other than strFile start
  // from their defaults, even when the caller reuses a record.
  FleetRecord record;
  record.strFile = pRecord->strFile;
  // Every line torvane-scan writes begins so.
  const std::string strLead = RecordLineLead();
  // Both sides are cut to the shorter length, so a file that ends inside the lead, or an empty
  // one, passes here and is reported below as cut short rather than as no record.
  if (bytes.substr(0, strLead.size()) != std::string_view(strLead).substr(0, bytes.size())) {
    *pstrWhy = u"it does not begin as a record of torvane-scan";
    return RECORD_NOT_A_RECORD;
  }
  EventTally tally;
  size_t nLine = 0;
  size_t nAt = 0;
  bool bSummary = false;
  while (nAt < bytes.size()) {
    ++nLine;
    size_t nEnd = bytes.find('\n', nAt);
    // Tested before the line is parsed: a last line that is complete JSON but has no line end
    // still counts as cut short.
    if (nEnd == std::string_view::npos) {
      *pstrWhy = u"cut short in " + LineText(nLine) + u" (no line end)";
      return RECORD_CUT_SHORT;
    }
    std::string_view line = bytes.substr(nAt, nEnd - nAt);
    nAt = nEnd + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a copy that gained CR LF
    // Even an empty line after the summary is refused, as is a second run appended to the same
    // file.
    if (bSummary) {
      *pstrWhy = LineText(nLine) + u" follows the summary";
      return RECORD_NOT_A_RECORD;
    }
    JsonObject event;
    const JsonMember* pEvent = nullptr;
    if (ParseJsonLine(line, &event)) pEvent = FindMember(event, RECORD_FIELD_EVENT);
    bool bSummaryLine = IsString(pEvent) && EqualsAscii(pEvent->strText, RECORD_EVENT_SUMMARY);
    if (!IsString(pEvent) || (!bSummaryLine && !TallyEvent(event, pEvent->strText, &tally))) {
      *pstrWhy = LineText(nLine) + u" is not an event of a record";
      return RECORD_NOT_A_RECORD;
    }
    if (bSummaryLine) {
      if (!ReadSummary(event, tally, &record, pstrWhy)) return RECORD_NOT_A_RECORD;
      bSummary = true;
    }
  }
  // nLine is 0 only for empty input, as the loop counts a line before anything else.
  if (!bSummary) {
    *pstrWhy = nLine == 0 ? String16(u"empty: cut short before its first line")
                          : u"cut short after " + LineText(nLine) + u": no summary";
    return RECORD_CUT_SHORT;
  }
  *pRecord = std::move(record);
  return RECORD_OK;
}

String16 AttentionText(const FleetRecord& record) {
  String16 str;
  auto add = [&str](const char16_t* psz) { str += (str.empty() ? u"" : u", ") + String16(psz); };
  // The exit status counts by itself too, and the two causes share one text so it is not said
  // twice.
  if (record.nOnDisk > 0 || record.nExit == SCAN_EXIT_LEFT_ON_DISK) add(u"still on disk");
  if (record.bInterrupted) add(u"interrupted");
  // An interrupted run with this status says only "interrupted", which already explains why files
  // were not scanned.
  if (record.nExit == SCAN_EXIT_INCOMPLETE && !record.bInterrupted) add(u"not all scanned");
  return str;
}
