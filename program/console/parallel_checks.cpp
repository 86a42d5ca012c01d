#include "program/console/parallel_checks.h"

#include <utility>

namespace {

// Files waiting per worker: enough to keep every worker busy while the walk
// lists a folder, small enough to keep the memory flat.
constexpr size_t CHECKS_WINDOW_PER_JOB = 64;

}  // namespace

CParallelChecks::CParallelChecks(CheckFileFn pfnCheckFile, int nJobs)
    : m_pfnCheckFile(pfnCheckFile), m_nWindow(CHECKS_WINDOW_PER_JOB * static_cast<size_t>(nJobs)) {
  for (int i = 0; i < nJobs; ++i) m_workers.emplace_back([this] { Work(); });
}

CParallelChecks::~CParallelChecks() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bEnd = true;
  }
  m_cvWork.notify_all();
  for (std::thread& worker : m_workers) worker.join();
}

void CParallelChecks::Work() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_cvWork.wait(lock, [this] { return m_bEnd || m_nNextFree < m_nFirst + m_jobs.size(); });
    if (m_bEnd) return;
    uint64_t nJob = m_nNextFree++;
    String16 strFull = m_jobs[static_cast<size_t>(nJob - m_nFirst)].strFull;
    lock.unlock();
    int nAnswer = m_pfnCheckFile(strFull.c_str());
    lock.lock();
    // A job dropped meanwhile (the scan was stopped) is no longer there.
    if (nJob >= m_nFirst && nJob < m_nFirst + m_jobs.size()) {
      m_jobs[static_cast<size_t>(nJob - m_nFirst)].nAnswer = nAnswer;
      if (nJob == m_nFirst) m_cvAnswer.notify_one();
    }
  }
}

bool CParallelChecks::TestFile(CScanSession& session, const String16& strName, const String16& strFull) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(Job{strName, strFull, ANSWER_PENDING});
  }
  m_cvWork.notify_one();
  // Report what is answered; when the window is full, wait for the head.
  return Report(session, false, m_nWindow - 1);
}

bool CParallelChecks::Finish(CScanSession& session) {
  return Report(session, true, 0) && !session.IsStopped();
}

bool CParallelChecks::Report(CScanSession& session, bool bAll, size_t nLeave) {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    if (m_jobs.empty()) return true;
    bool bMustWait = bAll || m_jobs.size() > nLeave;
    if (m_jobs.front().nAnswer == ANSWER_PENDING) {
      if (!bMustWait) return true;
      m_cvAnswer.wait(lock, [this] { return m_jobs.front().nAnswer != ANSWER_PENDING; });
    }
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    ++m_nFirst;
    lock.unlock();
    // The report runs on this thread, outside the queue's lock.
    bool bRunning = CountWalkedFile(session, job.strName, job.strFull) &&
                    ReportWalkedFile(session, job.strName, job.strFull, job.nAnswer);
    lock.lock();
    if (!bRunning) {
      Drop();
      return false;
    }
  }
}

void CParallelChecks::Drop() {
  // Called with the lock held: workers still checking a dropped job find
  // it gone and keep their answer to themselves.
  m_nFirst += m_jobs.size();
  m_jobs.clear();
  if (m_nNextFree < m_nFirst) m_nNextFree = m_nFirst;
}
