#include "program/console/parallel_checks.h"

#include <algorithm>

namespace {

// Items pending per checker: enough to keep every checker busy while the
// walk lists a folder, few enough to keep the memory flat.
constexpr size_t PENDING_PER_CHECKER = 256;

// Items a thread takes to check at once.
constexpr size_t CHECKS_PER_TAKE = 8;

// How often a thread with nothing to do looks again before it sleeps: some
// microseconds to a tenth of a millisecond, by the processor; the usual wait
// is for a take of a few files' checks, which a sleep and a wake-up would
// double.
constexpr int SPINS_BEFORE_SLEEP = 2000;

inline void PauseProcessor() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

// True once fnReady is; false if it still is not after a short spin.
template <class Fn>
bool SpinUntil(Fn&& fnReady) {
  for (int i = 0; i < SPINS_BEFORE_SLEEP; ++i) {
    if (fnReady()) return true;
    PauseProcessor();
  }
  return fnReady();
}

}  // namespace

CParallelChecks::CParallelChecks(CheckFileFn pfnCheckFile, int nJobs)
    : m_pfnCheckFile(pfnCheckFile),
      m_nWindow(PENDING_PER_CHECKER * static_cast<size_t>(std::max(nJobs, 1))),
      m_rgItems(new PendingItem[m_nWindow]) {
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

size_t CParallelChecks::Take(uint64_t* pnStart) {
  uint64_t nNext = m_nNextUnchecked.load();
  for (;;) {
    uint64_t nHanded = m_nHanded.load();
    if (nNext >= nHanded) return 0;
    // A few items at a time; never more than half of those left, so the
    // other threads have their share.
    size_t nTake = std::clamp<size_t>(static_cast<size_t>(nHanded - nNext) / 2, 1, CHECKS_PER_TAKE);
    if (m_nNextUnchecked.compare_exchange_weak(nNext, nNext + nTake)) {
      *pnStart = nNext;
      return nTake;
    }
  }
}

void CParallelChecks::Check(uint64_t nStart, size_t nTake) {
  for (uint64_t nItem = nStart; nItem < nStart + nTake; ++nItem) {
    PendingItem& item = Slot(nItem);
    if (item.nKind != ITEM_FILE) continue;  // nothing to check; its answer is in
    // The slot stays as it is until its answer is in: the calling thread
    // reuses it only after reporting the item.
    item.nAnswer.store(m_pfnCheckFile(item.strFull.c_str()));
  }
  if (m_bReporterWaiting.load()) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cvAnswer.notify_one();
  }
}

void CParallelChecks::WaitForWork() {
  auto bWork = [this] { return m_bEnd.load() || m_nNextUnchecked.load() < m_nHanded.load(); };
  if (SpinUntil(bWork)) return;
  std::unique_lock<std::mutex> lock(m_mutex);
  ++m_nCheckersWaiting;
  m_cvWork.wait(lock, bWork);
  --m_nCheckersWaiting;
}

void CParallelChecks::WaitForAnswer(const PendingItem& item) {
  auto bAnswered = [&item] { return item.nAnswer.load() != ANSWER_PENDING; };
  if (SpinUntil(bAnswered)) return;
  std::unique_lock<std::mutex> lock(m_mutex);
  m_bReporterWaiting = true;
  m_cvAnswer.wait(lock, bAnswered);
  m_bReporterWaiting = false;
}

void CParallelChecks::RunChecker() {
  for (;;) {
    uint64_t nStart = 0;
    size_t nTake = Take(&nStart);
    if (nTake > 0) {
      Check(nStart, nTake);
      continue;
    }
    if (m_bEnd.load()) return;
    WaitForWork();
  }
}

bool CParallelChecks::TestFile(CScanSession& session, const String16& strName, const String16& strFull) {
  return Hand(session, strName, strFull, ITEM_FILE);
}

bool CParallelChecks::SkipLink(CScanSession& session, const String16& strFull) {
  return Hand(session, String16(), strFull, ITEM_SKIPPED_LINK);
}

bool CParallelChecks::NotRead(CScanSession& session, const String16& strFull) {
  return Hand(session, String16(), strFull, ITEM_NOT_READ);
}

bool CParallelChecks::Hand(CScanSession& session, const String16& strName, const String16& strFull,
                           ItemKind nKind) {
  // Report left at most window - 1 items pending, so this slot is free.
  uint64_t nItem = m_nHanded.load();
  PendingItem& item = Slot(nItem);
  item.strName = strName;  // the slot's buffers are reused: no allocation per file
  item.strFull = strFull;
  item.nKind = nKind;
  item.nAnswer.store(nKind == ITEM_FILE ? ANSWER_PENDING : 0);
  m_nHanded.store(nItem + 1);
  if (m_nCheckersWaiting.load() > 0) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cvWork.notify_one();
  }
  // Report what is answered; when the window is full, wait for the head.
  return Report(session, m_nWindow - 1);
}

bool CParallelChecks::Finish(CScanSession& session) { return Report(session, 0) && !session.IsStopped(); }

bool CParallelChecks::Report(CScanSession& session, uint64_t nLeave) {
  for (;;) {
    uint64_t nHanded = m_nHanded.load();
    if (m_nFirst == nHanded) return true;
    PendingItem& head = Slot(m_nFirst);
    if (head.nAnswer.load() == ANSWER_PENDING) {
      if (nHanded - m_nFirst <= nLeave) return true;
      // Rather than wait, check the next items no one has taken.
      uint64_t nStart = 0;
      size_t nTake = Take(&nStart);
      if (nTake > 0) {
        Check(nStart, nTake);
        continue;
      }
      WaitForAnswer(head);
    }
    bool bRunning = ReportHead(session, head);
    ++m_nFirst;
    if (!bRunning) {
      Drop();
      return false;
    }
  }
}

bool CParallelChecks::ReportHead(CScanSession& session, const PendingItem& head) {
  switch (head.nKind) {
    case ITEM_SKIPPED_LINK:
      return ReportSkippedLink(session, head.strFull);
    case ITEM_NOT_READ:
      return ReportNotRead(session, head.strFull);
    case ITEM_FILE:
      break;
  }
  return CountWalkedFile(session, head.strName, head.strFull) &&
         ReportWalkedFile(session, head.strName, head.strFull, head.nAnswer.load());
}

void CParallelChecks::Drop() {
  // No one may take an item from here on; those taken are waited for, so
  // that no slot is written while a check still reads it.
  uint64_t nHanded = m_nHanded.load();
  uint64_t nTaken = m_nNextUnchecked.exchange(nHanded);
  for (uint64_t nItem = m_nFirst; nItem < std::min(nTaken, nHanded); ++nItem) {
    WaitForAnswer(Slot(nItem));
  }
  m_nFirst = nHanded;
}
