// The walk's file step with the file checks spread over checker threads.
//
// The walk runs on the calling thread and hands each file here in walk
// order, where it waits as a pending item in a ring of slots. Checker
// threads, and the calling thread while it waits for the oldest answer,
// take the pending files in that order and check them (the check reads only
// the bytes it needs, so threads do not slow one another down as mapping
// and unmapping would). The calling thread reports each item (count, log
// line, output) strictly in walk order, as soon as the items before it are
// reported and its answer is in. So the output is the same, line for line,
// as with the checks made one at a time. At most a window of items is
// pending; the walk waits when it is full.
//
// Handing an item over, taking items to check and giving an answer are
// atomic counters and stores, not a lock: a file's check is a few
// microseconds, and a lock around each of its steps cost the threads a
// good part of what they gain. A thread with nothing to do spins briefly,
// then sleeps until it is woken.
//
// The checks touch nothing but the file they check; every effect of the
// scan stays on the calling thread. Once the scan is stopped, the items not
// yet reported are dropped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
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
  // Each reported in its place among the files.
  bool SkipLink(CScanSession& session, const String16& strFull) override;
  bool NotRead(CScanSession& session, const String16& strFull) override;

  // Reports every item handed over so far; false once the scan is stopped.
  bool Finish(CScanSession& session);

 private:
  static constexpr int ANSWER_PENDING = -2;
  enum ItemKind { ITEM_FILE, ITEM_SKIPPED_LINK, ITEM_NOT_READ };
  // A file waiting for its answer or its report, or a skipped link or an
  // entry not read waiting for its report. Item n lives in slot n % window;
  // the calling thread writes a slot only once the item before it there is
  // reported.
  struct PendingItem {
    String16 strName;
    String16 strFull;
    ItemKind nKind = ITEM_FILE;
    std::atomic<int> nAnswer{ANSWER_PENDING};
  };

  PendingItem& Slot(uint64_t nItem) { return m_rgItems[static_cast<size_t>(nItem % m_nWindow)]; }
  void RunChecker();
  // Takes up to a few of the oldest items no one has taken; their count.
  size_t Take(uint64_t* pnStart);
  void Check(uint64_t nStart, size_t nTake);
  bool Hand(CScanSession& session, const String16& strName, const String16& strFull, ItemKind nKind);
  // Reports the head item, answered; false once the scan is stopped.
  bool ReportHead(CScanSession& session, const PendingItem& head);
  // Reports the answered items at the head; waits for the head while more
  // than nLeave are pending.
  bool Report(CScanSession& session, uint64_t nLeave);
  void WaitForAnswer(const PendingItem& item);
  void WaitForWork();
  // Stops the taking of the items not yet taken, waits for those being
  // checked, and forgets them all.
  void Drop();

  CheckFileFn m_pfnCheckFile;
  size_t m_nWindow;
  std::unique_ptr<PendingItem[]> m_rgItems;
  uint64_t m_nFirst = 0;                     // the oldest item not reported (calling thread only)
  std::atomic<uint64_t> m_nHanded{0};        // items handed over
  std::atomic<uint64_t> m_nNextUnchecked{0};  // the next item no one has taken
  std::atomic<bool> m_bEnd{false};
  // Sleeping and waking: a thread says it waits before it sleeps, so a
  // wake-up is sent only to a thread that waits, not with every file.
  std::mutex m_mutex;
  std::condition_variable m_cvWork;    // a file to check, or the end
  std::condition_variable m_cvAnswer;  // an answer came in
  std::atomic<int> m_nCheckersWaiting{0};
  std::atomic<bool> m_bReporterWaiting{false};
  std::vector<std::thread> m_checkers;
};
