#include "program/console/parallel_checks.h"

#include <algorithm>
#include <utility>

namespace {

// Files waiting per job: enough to keep every job's worker busy while the
// walk lists a folder, small enough to keep the memory flat.
constexpr size_t CHECKS_WINDOW_PER_JOB = 256;
// A job hands out files when it can send at least this many (or has none
// out): fewer, larger writes to its worker.
constexpr size_t CHECKS_SEND_MIN = 16;

}  // namespace

CParallelChecks::CParallelChecks(CheckFileFn pfnCheckFile, int nJobs, const String16& strWorkerProgram)
    : m_pfnCheckFile(pfnCheckFile),
      m_strWorkerProgram(strWorkerProgram),
      m_nWindow(CHECKS_WINDOW_PER_JOB * static_cast<size_t>(nJobs)) {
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
  std::unique_ptr<CCheckChannel> pChannel;
  if (!m_strWorkerProgram.empty()) {
    pChannel = StartWorkerCheckChannel(m_strWorkerProgram);
    if (!pChannel) m_bWorkerFailed.store(true);
  }
  if (!pChannel) pChannel = std::make_unique<CThreadCheckChannel>(m_pfnCheckFile);
  std::deque<uint64_t> inFlight;  // numbers of the jobs sent, not yet answered
  std::vector<String16> paths;
  std::vector<int> answers(pChannel->Capacity());
  for (;;) {
    paths.clear();
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      if (inFlight.empty()) {
        m_cvWork.wait(lock, [this] { return m_bEnd || m_nNextFree < m_nFirst + m_jobs.size(); });
      }
      if (m_bEnd) return;
      size_t nRoom = pChannel->Capacity() - inFlight.size();
      if (inFlight.empty() || nRoom >= std::min(CHECKS_SEND_MIN, pChannel->Capacity())) {
        while (nRoom > 0 && m_nNextFree < m_nFirst + m_jobs.size()) {
          uint64_t nJob = m_nNextFree++;
          if (m_jobs[static_cast<size_t>(nJob - m_nFirst)].bSkippedLink) continue;  // nothing to check
          --nRoom;
          inFlight.push_back(nJob);
          paths.push_back(m_jobs[static_cast<size_t>(nJob - m_nFirst)].strFull);
        }
      }
    }
    int nAnswers = -1;
    if (paths.empty() || pChannel->Send(paths)) nAnswers = pChannel->Receive(answers.data(), inFlight.size());
    if (nAnswers > 0) {
      TakeAnswers(inFlight, answers.data(), static_cast<size_t>(nAnswers));
      continue;
    }
    // The worker failed (it ended, or said something that is not an
    // answer): the files it held are checked here, and the rest too.
    m_bWorkerFailed.store(true);
    pChannel = std::make_unique<CThreadCheckChannel>(m_pfnCheckFile);
    while (!inFlight.empty()) {
      String16 strFull;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        uint64_t nJob = inFlight.front();
        if (nJob >= m_nFirst && nJob < m_nFirst + m_jobs.size()) strFull = m_jobs[static_cast<size_t>(nJob - m_nFirst)].strFull;
      }
      int nAnswer = strFull.empty() ? -1 : m_pfnCheckFile(strFull.c_str());
      TakeAnswers(inFlight, &nAnswer, 1);
    }
  }
}

void CParallelChecks::TakeAnswers(std::deque<uint64_t>& inFlight, const int* pnAnswers, size_t nAnswers) {
  std::lock_guard<std::mutex> lock(m_mutex);
  bool bHeadAnswered = false;
  for (size_t i = 0; i < nAnswers && !inFlight.empty(); ++i) {
    uint64_t nJob = inFlight.front();
    inFlight.pop_front();
    // A job dropped meanwhile (the scan was stopped) is no longer there.
    if (nJob >= m_nFirst && nJob < m_nFirst + m_jobs.size()) {
      m_jobs[static_cast<size_t>(nJob - m_nFirst)].nAnswer = pnAnswers[i];
      bHeadAnswered = bHeadAnswered || nJob == m_nFirst;
    }
  }
  if (bHeadAnswered) m_cvAnswer.notify_one();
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

bool CParallelChecks::SkipLink(CScanSession& session, const String16& strFull) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(Job{String16(), strFull, 0, true});
  }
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
    bool bRunning = job.bSkippedLink ? ReportSkippedLink(session, job.strFull)
                                     : CountWalkedFile(session, job.strName, job.strFull) &&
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
