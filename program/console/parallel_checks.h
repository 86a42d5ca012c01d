// The walk's file step with the file checks spread over checker threads.
//
// The walk runs on the calling thread and hands each file here in walk
// order, where it waits as a pending item. Checker threads, and the calling
// thread while it waits for the oldest answer, take the pending files in
// that order and check them (the check reads only the
// bytes it needs, so threads do not slow one another down as mapping and
// unmapping would). The calling thread reports each item (count, log line,
// output) strictly in walk order, as soon as the items before it are
// reported and its answer is in. So the output is the same, line for line,
// as with the checks made one at a time. At most a window of items is
// pending; the walk waits when it is full.
//
// The checks touch nothing but the file they check; every effect of the
// scan stays on the calling thread. Once the scan is stopped, the items not
// yet reported are dropped.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "program/scan/dir_walk.h"
#include "program/scan/scan_session.h"

class CParallelChecks : public CWalkFileStep {
 public:
  // nJobs checks at once: the calling thread and nJobs - 1 checker threads.
  CParallelChecks(CheckFileFn pfnCheckFile, int nJobs);
  ~CParallelChecks() override;
  CParallelChecks(const CParallelChecks&) = delete;
  CParallelChecks& operator=(const CParallelChecks&) = delete;

  bool TestFile(CScanSession& session, const String16& strName, const String16& strFull) override;
  // Reported in its place among the files.
  bool SkipLink(CScanSession& session, const String16& strFull) override;

  // Reports every item handed over so far; false once the scan is stopped.
  bool Finish(CScanSession& session);

 private:
  static constexpr int ANSWER_PENDING = -2;
  // A file waiting for its answer or its report, or a skipped link waiting
  // for its report.
  struct PendingItem {
    String16 strName;
    String16 strFull;
    int nAnswer = ANSWER_PENDING;
    bool bSkippedLink = false;
  };

  void RunChecker();
  bool HasUnchecked() const;
  // Checks the oldest item no one has taken, with the lock let go meanwhile.
  void CheckNext(std::unique_lock<std::mutex>& lock);
  bool Hand(CScanSession& session, PendingItem item);
  // Reports the answered items at the head; waits for the head while more
  // than nLeave are pending.
  bool Report(CScanSession& session, size_t nLeave);
  void DropLocked();

  CheckFileFn m_pfnCheckFile;
  size_t m_nWindow;
  std::mutex m_mutex;
  std::condition_variable m_cvWork;    // a file to check, or the end
  std::condition_variable m_cvAnswer;  // the head's answer came in
  std::deque<PendingItem> m_pending;   // in walk order
  uint64_t m_nFirst = 0;               // number of the item at the head of m_pending
  uint64_t m_nNextUnchecked = 0;       // number of the next item no checker has taken
  bool m_bEnd = false;
  // Who waits on the condition variables: a wake-up is sent only to a
  // thread that waits, not with every file.
  int m_nCheckersWaiting = 0;
  bool m_bReporterWaiting = false;
  std::vector<std::thread> m_checkers;
};
