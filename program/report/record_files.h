// The files a report reads: a FILE named, or the files directly inside a
// DIR (its folders are passed over), and a list of the hosts a run
// expected. Each is read whole into memory before it is parsed, so that a
// file rewritten or cut short meanwhile (a share where machines write
// their records) cannot fault the reader.
#pragma once

#include <vector>

#include "program/report/expected_hosts.h"
#include "program/report/fleet_record.h"

// The paths of the files directly inside strFolder, by name; false when
// it cannot be listed.
bool ListRecordFiles(const String16& strFolder, std::vector<String16>* pFiles);

// ReadRecord over the file's bytes, with pRecord->strFile set; a file that
// cannot be read at all, or is too large, answers with its reason.
RecordResult ReadRecordFile(const String16& strPath, FleetRecord* pRecord, String16* pstrWhy);

// ReadExpectedHosts over the file's bytes (expected_hosts.h); false with
// *pstrWhy when it cannot be read or is no list of hosts.
bool ReadExpectFile(const String16& strPath, std::vector<ExpectedHost>* pHosts, String16* pstrWhy);
