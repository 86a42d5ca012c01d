// The walk's file step with the file checks spread over several threads.
//
// The walk runs on the calling thread and hands each file here in walk
// order. Worker threads take the files in that order and check them; the
// calling thread reports each answer (count, log line, output) strictly in
// walk order, as soon as the answers before it are in. So the output is the
// same, line for line, as with the checks made one at a time. At most a
// window of files is waiting to be reported; the walk waits when it is full.
//
// The workers touch nothing but the file they check; every effect of the
// scan stays on the calling thread. Once the scan is stopped, the files not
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
  CParallelChecks(CheckFileFn pfnCheckFile, int nJobs);
  ~CParallelChecks() override;
  CParallelChecks(const CParallelChecks&) = delete;
  CParallelChecks& operator=(const CParallelChecks&) = delete;

  bool TestFile(CScanSession& session, const String16& strName, const String16& strFull) override;

  // Reports every file handed over so far; false once the scan is stopped.
  bool Finish(CScanSession& session);

 private:
  static constexpr int ANSWER_PENDING = -2;
  struct Job {
    String16 strName;
    String16 strFull;
    int nAnswer = ANSWER_PENDING;
  };

  void Work();
  // Reports the answered files at the head; with bAll, waits for each.
  bool Report(CScanSession& session, bool bAll, size_t nLeave);
  void Drop();

  CheckFileFn m_pfnCheckFile;
  size_t m_nWindow;
  std::mutex m_mutex;
  std::condition_variable m_cvWork;    // a job to take, or the end
  std::condition_variable m_cvAnswer;  // an answer came in
  std::deque<Job> m_jobs;   // waiting to be reported, in walk order
  uint64_t m_nFirst = 0;    // number of the job at the head of m_jobs
  uint64_t m_nNextFree = 0; // number of the next job no worker has taken
  bool m_bEnd = false;
  std::vector<std::thread> m_workers;
};
