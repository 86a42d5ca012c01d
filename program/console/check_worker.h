// torvane-scan as a check worker: the parallel scan (parallel_checks.h)
// starts one such process per job, so that each maps and unmaps its files
// in an address space of its own. Checks of one process on several threads
// slow one another down: every unmap must be made known to each processor
// running another thread of the process.
#pragma once

#include <cstddef>

#include "program/scan/scan_session.h"

// The first and only argument that makes torvane-scan a check worker.
constexpr char16_t CHECK_WORKER_ARG[] = u"--check-worker";

// Answers are written when this many are ready, or when the requests read
// so far are all answered: the starter hands out more meanwhile.
constexpr size_t CHECK_ANSWER_CHUNK = 16;

// Reads requests (check_requests.h) from standard input until it ends and
// answers each, in order, with pfnCheckFile's answer. Interrupts are
// ignored: the starter stops the work by ending the input. 0 at the end of
// the input; 2 when the input is not requests or an answer cannot be written.
int RunCheckWorker(CheckFileFn pfnCheckFile);
