#include "program/console/parallel_checks.h"

#include <algorithm>
#include <utility>

namespace {

// Items pending per checker: enough to keep every checker busy while the
// walk lists a folder, few enough to keep the memory flat.
constexpr size_t PENDING_PER_CHECKER = 256;

// Items a thread takes to check at once.
constexpr size_t CHECKS_PER_TAKE = 8;

}  // namespace

CParallelChecks::CParallelChecks(CheckFileFn pfnCheckFile, int nJobs)
    : m_pfnCheckFile(pfnCheckFile), m_nWindow(PENDING_PER_CHECKER * static_cast<size_t>(std::max(nJobs, 1))) {
  // The calling thread is one of the jobs: it checks while it waits for the
  // head, so N jobs keep N processors busy without a thread too many.
  for (int i = 1; i < nJobs; ++i) m_checkers.emplace_back([this] { RunChecker(); });
}

CParallelChecks::~CParallelChecks() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bEnd = true;
  }
  m_cvWork.notify_all();
  for (std::thread& checker : m_checkers) checker.join();
}

bool CParallelChecks::HasUnchecked() const { return m_nNextUnchecked < m_nFirst + m_pending.size(); }

void CParallelChecks::CheckNext(std::unique_lock<std::mutex>& lock) {
  // A few items at a time, so the queue's lock is taken less often; never
  // more than half of those left, so the other threads have their share.
  size_t nLeft = static_cast<size_t>(m_nFirst + m_pending.size() - m_nNextUnchecked);
  size_t nTake = std::clamp<size_t>(nLeft / 2, 1, CHECKS_PER_TAKE);
  uint64_t nStart = m_nNextUnchecked;
  m_nNextUnchecked += nTake;
  String16 rgstrPath[CHECKS_PER_TAKE];  // copies: a stop may drop the items meanwhile
  for (size_t i = 0; i < nTake; ++i) {
    const PendingItem& item = m_pending[static_cast<size_t>(nStart + i - m_nFirst)];
    if (!item.bSkippedLink) rgstrPath[i] = item.strFull;  // a skipped link has nothing to check
  }
  lock.unlock();
  int rgnAnswer[CHECKS_PER_TAKE];
  for (size_t i = 0; i < nTake; ++i) {
    rgnAnswer[i] = rgstrPath[i].empty() ? ANSWER_PENDING : m_pfnCheckFile(rgstrPath[i].c_str());
  }
  lock.lock();
  for (size_t i = 0; i < nTake; ++i) {
    uint64_t nItem = nStart + i;
    // An item dropped meanwhile (the scan was stopped) is no longer there.
    if (nItem < m_nFirst || rgstrPath[i].empty()) continue;
    m_pending[static_cast<size_t>(nItem - m_nFirst)].nAnswer = rgnAnswer[i];
  }
  if (nStart <= m_nFirst && m_nFirst < nStart + nTake && m_bReporterWaiting) m_cvAnswer.notify_one();
}

void CParallelChecks::RunChecker() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    auto bWork = [this] { return m_bEnd || HasUnchecked(); };
    if (!bWork()) {
      ++m_nCheckersWaiting;
      m_cvWork.wait(lock, bWork);
      --m_nCheckersWaiting;
    }
    if (m_bEnd) return;
    CheckNext(lock);
  }
}

bool CParallelChecks::TestFile(CScanSession& session, const String16& strName, const String16& strFull) {
  return Hand(session, PendingItem{strName, strFull, ANSWER_PENDING, false});
}

bool CParallelChecks::SkipLink(CScanSession& session, const String16& strFull) {
  return Hand(session, PendingItem{String16(), strFull, 0, true});
}

bool CParallelChecks::Hand(CScanSession& session, PendingItem item) {
  bool bWake = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.push_back(std::move(item));
    bWake = m_nCheckersWaiting > 0;
  }
  if (bWake) m_cvWork.notify_one();
  // Report what is answered; when the window is full, wait for the head.
  return Report(session, m_nWindow - 1);
}

bool CParallelChecks::Finish(CScanSession& session) { return Report(session, 0) && !session.IsStopped(); }

bool CParallelChecks::Report(CScanSession& session, size_t nLeave) {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    if (m_pending.empty()) return true;
    PendingItem& head = m_pending.front();
    if (!head.bSkippedLink && head.nAnswer == ANSWER_PENDING) {
      if (m_pending.size() <= nLeave) return true;
      // Rather than wait, check the next item no checker has taken.
      if (HasUnchecked()) {
        CheckNext(lock);
        continue;
      }
      m_bReporterWaiting = true;
      m_cvAnswer.wait(lock, [this] { return m_pending.front().nAnswer != ANSWER_PENDING; });
      m_bReporterWaiting = false;
    }
    PendingItem item = std::move(m_pending.front());
    m_pending.pop_front();
    ++m_nFirst;
    lock.unlock();
    // The report runs on this thread, outside the queue's lock.
    bool bRunning = item.bSkippedLink ? ReportSkippedLink(session, item.strFull)
                                      : CountWalkedFile(session, item.strName, item.strFull) &&
                                            ReportWalkedFile(session, item.strName, item.strFull, item.nAnswer);
    lock.lock();
    if (!bRunning) {
      DropLocked();
      return false;
    }
  }
}

void CParallelChecks::DropLocked() {
  // Checkers still checking a dropped item find it gone and keep their
  // answer to themselves.
  m_nFirst += m_pending.size();
  m_pending.clear();
  if (m_nNextUnchecked < m_nFirst) m_nNextUnchecked = m_nFirst;
}
