// The process sweep: every running process whose image file on disk is the
// worm is ended, listed and logged. The machine's processes come from a
// ProcessSource, so the sweep runs over a fake one in tests.
#pragma once

#include "platform/process_source.h"
#include "platform/text16.h"

class CScanSession;

// The sweep: nothing without the debug privilege or a snapshot; entries 1
// to 5 of the snapshot are passed over; from the sixth on each process whose
// image path can be read is counted and tested. A detected one is ended,
// then after 100 ms listed; the log says "结束病毒进程:<name.ext>" when it was
// ended, and the detection text with the image path when ending it failed.
void SweepProcesses(CScanSession& session, ProcessSource& source);

// File name and extension of an image path, as the list and the log show
// them ("C:\\dir\\a.exe" gives "a.exe").
String16 ImageFileName(const String16& strImagePath);
// The list name of a worm process: "a.exe(病毒进程)".
String16 MakeProcessListName(const String16& strImagePath);
