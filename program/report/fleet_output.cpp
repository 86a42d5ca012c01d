#include "program/report/fleet_output.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/json_text.h"

namespace {

String16 Number16(int64_t n) { return Utf8ToString16(std::to_string(n)); }

// Attention, or for a host's earlier run only that it is one.
String16 StateText(const FleetRecord& record) {
  return record.bLatest ? AttentionText(record) : String16(u"older record");
}

// Text read from a record, made safe for a terminal: a control character
// (a line end, an escape sequence's start) shows as "?".
String16 Printable(const String16& str) {
  String16 strOut = str;
  for (Char16& c : strOut) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = u'?';
  }
  return strOut;
}

// The text table's cells of one row.
std::vector<String16> TextCells(const FleetRecord& r) {
  return {Printable(r.strHost), Printable(r.strStarted), Number16(r.nScanned), Number16(r.nFound), Number16(r.nRemoved),
          Number16(r.nOnDisk), Number16(r.nExit), StateText(r)};
}

// "not reached", and what is known of why.
String16 NotReachedText(const NotReached& host) {
  return host.strWhy.empty() ? String16(u"not reached") : u"not reached: " + host.strWhy;
}

String16 TotalsText(const FleetTotals& t) {
  String16 str = u"total: " + Number16(t.nMachines) + (t.nMachines == 1 ? u" machine, " : u" machines, ") +
                 Number16(t.nAttention) + (t.nAttention == 1 ? u" needs attention; " : u" need attention; ");
  if (t.nNotReached > 0) str += Number16(t.nNotReached) + u" not reached; ";
  str += Number16(t.nScanned) + u" files scanned, " + Number16(t.nFound) + u" found, " +
                 Number16(t.nRemoved) + u" removed, " + Number16(t.nOnDisk) + u" still on disk";
  if (t.nLeftOut > 0) {
    str += u"; " + Number16(t.nLeftOut) + (t.nLeftOut == 1 ? u" file" : u" files") +
           u" left out (not whole records)";
  }
  return str + u"\n";
}

std::string JsonBool(bool b) { return b ? "true" : "false"; }

// A CSV field, quoted when it holds a separator, a quotation mark or a
// line end (quotation marks doubled). A field that a spreadsheet would take
// for a formula (its first character = + - @, or a tab or CR before one)
// gets a leading apostrophe, which makes it text: host names and paths
// come from other machines.
std::string CsvField(const String16& str) {
  std::string bytes = String16ToUtf8(str);
  constexpr std::string_view FORMULA_LEADS = "=+-@\t\r";
  if (!bytes.empty() && FORMULA_LEADS.find(bytes[0]) != std::string_view::npos) bytes.insert(0, 1, '\'');
  if (bytes.find_first_of(",\"\r\n") == std::string::npos) return bytes;
  std::string quoted = "\"";
  for (char c : bytes) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace

String16 FleetText(const FleetTable& table) {
  std::vector<std::vector<String16>> lines = {
      {u"host", u"started (UTC)", u"scanned", u"found", u"removed", u"on disk", u"exit", u"attention"}};
  // A host not reached has a name and the rest of its line says why.
  for (const NotReached& host : table.notReached) {
    lines.push_back({Printable(host.strHost), Printable(NotReachedText(host))});
  }
  for (const FleetRecord& record : table.rows) lines.push_back(TextCells(record));
  std::vector<size_t> widths(lines[0].size(), 0);
  for (const auto& cells : lines) {
    widths[0] = std::max(widths[0], cells[0].size());
    if (cells.size() < widths.size()) continue;
    for (size_t i = 1; i < cells.size(); ++i) widths[i] = std::max(widths[i], cells[i].size());
  }
  String16 str;
  for (const auto& cells : lines) {
    if (cells.size() < widths.size()) {
      str += cells[0] + String16(widths[0] - cells[0].size(), u' ') + u"  " + cells[1] + u"\n";
      continue;
    }
    String16 strLine;
    for (size_t i = 0; i < cells.size(); ++i) {
      String16 strPad(widths[i] - cells[i].size(), u' ');
      // Names and texts to the left, numbers to the right.
      bool bLeft = i < 2 || i + 1 == cells.size();
      strLine += bLeft ? cells[i] + strPad : strPad + cells[i];
      if (i + 1 < cells.size()) strLine += u"  ";
    }
    while (!strLine.empty() && strLine.back() == u' ') strLine.pop_back();
    str += strLine + u"\n";
  }
  return str + TotalsText(table.totals);
}

std::string FleetJson(const FleetTable& table) {
  std::string out;
  for (const NotReached& host : table.notReached) {
    out += "{\"kind\":\"not_reached\",\"host\":" + JsonString(host.strHost) + ",\"why\":" + JsonString(host.strWhy) +
           "}\n";
  }
  for (const FleetRecord& r : table.rows) {
    out += "{\"kind\":\"machine\",\"host\":" + JsonString(r.strHost) + ",\"started\":" + JsonString(r.strStarted) +
           ",\"version\":" + JsonString(r.strVersion) + ",\"scanned\":" + std::to_string(r.nScanned) +
           ",\"found\":" + std::to_string(r.nFound) + ",\"removed\":" + std::to_string(r.nRemoved) +
           ",\"on_disk\":" + std::to_string(r.nOnDisk) + ",\"exit\":" + std::to_string(r.nExit) +
           ",\"interrupted\":" + JsonBool(r.bInterrupted) + ",\"attention\":" + JsonString(AttentionText(r)) +
           ",\"latest\":" + JsonBool(r.bLatest) + ",\"file\":" + JsonString(r.strFile) + "}\n";
  }
  const FleetTotals& t = table.totals;
  out += "{\"kind\":\"totals\",\"machines\":" + std::to_string(t.nMachines) +
         ",\"attention\":" + std::to_string(t.nAttention) + ",\"scanned\":" + std::to_string(t.nScanned) +
         ",\"found\":" + std::to_string(t.nFound) + ",\"removed\":" + std::to_string(t.nRemoved) +
         ",\"on_disk\":" + std::to_string(t.nOnDisk) + ",\"left_out\":" + std::to_string(t.nLeftOut) +
         ",\"not_reached\":" + std::to_string(t.nNotReached) + "}\n";
  return out;
}

std::string FleetCsv(const FleetTable& table) {
  std::string out = "host,started,version,scanned,found,removed,on_disk,exit,interrupted,attention,latest,file\r\n";
  // A host not reached: its name and, under attention, why; no counts.
  for (const NotReached& host : table.notReached) {
    out += CsvField(host.strHost) + ",,,,,,,,," + CsvField(NotReachedText(host)) + ",,\r\n";
  }
  for (const FleetRecord& r : table.rows) {
    out += CsvField(r.strHost) + "," + CsvField(r.strStarted) + "," + CsvField(r.strVersion) + "," +
           std::to_string(r.nScanned) + "," + std::to_string(r.nFound) + "," + std::to_string(r.nRemoved) + "," +
           std::to_string(r.nOnDisk) + "," + std::to_string(r.nExit) + "," + JsonBool(r.bInterrupted) + "," +
           CsvField(AttentionText(r)) + "," + JsonBool(r.bLatest) + "," + CsvField(r.strFile) + "\r\n";
  }
  return out;
}
