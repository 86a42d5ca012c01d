// Where one job of the parallel scan has its files checked: in a check
// worker process (check_worker.h) or on the job's own thread. Answers come
// back in the order the files were sent.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "platform/child_process.h"
#include "program/scan/scan_session.h"

class CCheckChannel {
 public:
  virtual ~CCheckChannel() = default;
  // How many files may be sent and not yet answered.
  virtual size_t Capacity() const = 0;
  // Queues the checks of these files; false when the channel failed.
  virtual bool Send(const std::vector<String16>& paths) = 0;
  // Waits for the answers of the earliest files sent (1 or -1, as
  // CheckFile answers), at least one and at most nMax: the count put in
  // pnAnswers, or -1 when the channel failed.
  virtual int Receive(int* pnAnswers, size_t nMax) = 0;
};

// Checks each file on the calling thread when its answer is asked for.
class CThreadCheckChannel : public CCheckChannel {
 public:
  explicit CThreadCheckChannel(CheckFileFn pfnCheckFile) : m_pfnCheckFile(pfnCheckFile) {}
  size_t Capacity() const override { return 1; }
  bool Send(const std::vector<String16>& paths) override;
  int Receive(int* pnAnswers, size_t nMax) override;

 private:
  CheckFileFn m_pfnCheckFile;
  std::deque<String16> m_queued;
};

// A check worker process: the program at strProgram run with
// CHECK_WORKER_ARG. Null when it cannot be started.
std::unique_ptr<CCheckChannel> StartWorkerCheckChannel(const String16& strProgram);
