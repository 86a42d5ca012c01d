// The fleet table written out: a table for people, JSON lines or CSV for
// other tools.
//
// Text: a header, one aligned row per record (host, start time, scanned,
// found, removed, still on disk, exit status, why it needs attention, or
// "older record" for a host's earlier runs), then the totals line.
// JSON: one object per row, {"kind":"machine","host":...,"started":...,
// "version":...,"scanned":N,"found":N,"removed":N,"on_disk":N,"exit":N,
// "interrupted":B,"attention":TEXT,"latest":B,"file":...}, then
// {"kind":"totals","machines":N,"attention":N,"scanned":N,"found":N,
// "removed":N,"on_disk":N,"left_out":N}.
// CSV (RFC 4180, CR LF line ends): a header and one row per record with
// the JSON fields, no totals row.
#pragma once

#include <string>

#include "program/report/fleet_table.h"

String16 FleetText(const FleetTable& table);
std::string FleetJson(const FleetTable& table);
std::string FleetCsv(const FleetTable& table);
