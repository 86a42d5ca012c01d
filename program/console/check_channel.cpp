/*
 * Gives a scan job two interchangeable ways to have files checked: a child process fed with
 * encoded paths, or a queue whose front file is checked when an answer is asked for. Both answer 1
 * or -1 in sending order, and the caller keeps the unanswered files within Capacity.
 * StartWorkerCheckChannel hands out a worker channel only after its process has started.
 */
#include "program/console/check_channel.h"

#include "program/console/check_requests.h"
#include "program/console/check_worker.h"

namespace {

// Files a worker holds at once: enough that it never waits for the next
// one while its answers travel, few enough to keep the jobs even.
constexpr size_t WORKER_IN_FLIGHT = 4 * CHECK_ANSWER_CHUNK;

class CWorkerCheckChannel : public CCheckChannel {
 public:
  size_t Capacity() const override { return WORKER_IN_FLIGHT; }

  bool Start(const String16& strProgram) { return m_child.Start(strProgram, {String16(CHECK_WORKER_ARG)}); }

  bool Send(const std::vector<String16>& paths) override {
    m_request.clear();
    for (const String16& strPath : paths) AppendCheckRequest(m_request, strPath);
    return m_child.Write(m_request.data(), m_request.size());
  }

  int Receive(int* pnAnswers, size_t nMax) override {
    uint8_t answers[WORKER_IN_FLIGHT];
    // The buffer holds 4 * 16 = 64 answers, so a larger nMax is cut to fit.
    if (nMax > WORKER_IN_FLIGHT) nMax = WORKER_IN_FLIGHT;
    long nRead = m_child.Read(answers, nMax);
    if (nRead <= 0) return -1;  // a worker's output ends only when it failed
    for (long i = 0; i < nRead; ++i) {
      if (answers[i] != CHECK_ANSWER_WORM && answers[i] != CHECK_ANSWER_CLEAN) return -1;
      pnAnswers[i] = answers[i] == CHECK_ANSWER_WORM ? 1 : -1;
    }
    return static_cast<int>(nRead);
  }

 private:
  CChildProcess m_child;
  std::vector<uint8_t> m_request;
};

}  // namespace

bool CThreadCheckChannel::Send(const std::vector<String16>& paths) {
  m_queued.insert(m_queued.end(), paths.begin(), paths.end());
  return true;
}

int CThreadCheckChannel::Receive(int* pnAnswers, size_t nMax) {
  // With nothing queued no answer can ever come, so this is a failure, not a wait.
  if (m_queued.empty() || nMax == 0) return -1;
  pnAnswers[0] = m_pfnCheckFile(m_queued.front().c_str());
  m_queued.pop_front();
  return 1;
}

std::unique_ptr<CCheckChannel> StartWorkerCheckChannel(const String16& strProgram) {
  auto pChannel = std::make_unique<CWorkerCheckChannel>();
  if (strProgram.empty() || !pChannel->Start(strProgram)) return nullptr;
  return pChannel;
}
