// The fleet table written out: a table for people, JSON lines or CSV for
// other tools.
//
// Text: a header; a line per host not reached (its name, then "not
// reached" and why); one aligned row per record (host, start time,
// scanned, found, removed, still on disk, exit status, why it needs
// attention, or "older record" for a host's earlier runs), then the
// totals line.
// JSON: {"kind":"not_reached","host":...,"why":...} per host not reached,
// one object per row, {"kind":"machine","host":...,"started":...,
// "version":...,"scanned":N,"found":N,"removed":N,"on_disk":N,"exit":N,
// "interrupted":B,"attention":TEXT,"latest":B,"file":...}, then
// {"kind":"totals","machines":N,"attention":N,"scanned":N,"found":N,
// "removed":N,"on_disk":N,"left_out":N,"not_reached":N}.
// CSV (RFC 4180, CR LF line ends): a header and one row per record with
// the JSON fields, no totals row; a host not reached has its name and
// "not reached" (with why) as attention, its other cells empty. Cells a
// spreadsheet would run as a formula are written as text.
#pragma once

#include <string>

#include "program/report/fleet_table.h"

String16 FleetText(const FleetTable& table);
std::string FleetJson(const FleetTable& table);
std::string FleetCsv(const FleetTable& table);
