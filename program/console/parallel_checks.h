// The walk's file step with the file checks spread over several threads.
//
// The walk runs on the calling thread and hands each file here in walk
// order. Job threads take the files in that order and have them checked,
// each by a check worker process of its own (check_worker.h), or on the
// thread itself when no worker program is named or it cannot be started
// or fails; the
// calling thread reports each answer (count, log line, output) strictly in
// walk order, as soon as the answers before it are in. So the output is the
// same, line for line, as with the checks made one at a time. At most a
// window of files is waiting to be reported; the walk waits when it is full.
//
// The checks touch nothing but the file they check; every effect of the
// scan stays on the calling thread. Once the scan is stopped, the files not
// yet reported are dropped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "program/console/check_channel.h"
#include "program/scan/dir_walk.h"
#include "program/scan/scan_session.h"

class CParallelChecks : public CWalkFileStep {
 public:
  // strWorkerProgram: the program that runs as a check worker (this one,
  // as a rule); empty to check on the job threads.
  CParallelChecks(CheckFileFn pfnCheckFile, int nJobs, const String16& strWorkerProgram);
  ~CParallelChecks() override;
  CParallelChecks(const CParallelChecks&) = delete;
  CParallelChecks& operator=(const CParallelChecks&) = delete;

  bool TestFile(CScanSession& session, const String16& strName, const String16& strFull) override;
  // Reported in its place among the files.
  bool SkipLink(CScanSession& session, const String16& strFull) override;

  // Reports every file handed over so far; false once the scan is stopped.
  bool Finish(CScanSession& session);

  // A worker program was named but some job could not start it, or its
  // worker failed: those files were checked on the job's thread instead.
  bool WorkersFailed() const { return m_bWorkerFailed.load(); }

 private:
  static constexpr int ANSWER_PENDING = -2;
  struct Job {
    String16 strName;
    String16 strFull;
    int nAnswer = ANSWER_PENDING;
    bool bSkippedLink = false;  // not a file: a folder not entered again
  };

  void Work();
  // Stores answers for the files at the head of inFlight.
  void TakeAnswers(std::deque<uint64_t>& inFlight, const int* pnAnswers, size_t nAnswers);
  // Reports the answered files at the head; with bAll, waits for each.
  bool Report(CScanSession& session, bool bAll, size_t nLeave);
  void Drop();

  CheckFileFn m_pfnCheckFile;
  String16 m_strWorkerProgram;
  size_t m_nWindow;
  std::mutex m_mutex;
  std::condition_variable m_cvWork;    // a job to take, or the end
  std::condition_variable m_cvAnswer;  // an answer came in
  std::deque<Job> m_jobs;   // waiting to be reported, in walk order
  uint64_t m_nFirst = 0;    // number of the job at the head of m_jobs
  uint64_t m_nNextFree = 0; // number of the next job no worker has taken
  bool m_bEnd = false;
  std::atomic<bool> m_bWorkerFailed{false};
  std::vector<std::thread> m_workers;
};
