/*
 * Answers check requests from standard input on standard output. Each read is joined to the bytes
 * left by the last one, whole requests are taken off the front and checked in order, and the
 * answers go out in groups.
 */
#include "program/console/check_worker.h"

#include <vector>

#include "platform/child_process.h"
#include "platform/interrupt.h"
#include "program/console/check_requests.h"

namespace {

constexpr size_t WORKER_READ_BYTES = 65536;
constexpr int WORKER_FAILED = 2;

bool WriteAnswers(std::vector<uint8_t>& answers) {
  bool bWritten = answers.empty() || WriteStandardOutput(answers.data(), answers.size());
  answers.clear();
  return bWritten;
}

}  // namespace

int RunCheckWorker(CheckFileFn pfnCheckFile) {
  IgnoreInterrupts();
  std::vector<uint8_t> pending;  // requests read, not yet whole
  std::vector<uint8_t> chunk(WORKER_READ_BYTES);
  std::vector<String16> paths;
  std::vector<uint8_t> answers;
  for (;;) {
    long nRead = ReadStandardInput(chunk.data(), chunk.size());
    if (nRead < 0) return WORKER_FAILED;
    // Input that ends inside a request is a failure, not a normal finish.
    if (nRead == 0) return pending.empty() ? 0 : WORKER_FAILED;
    pending.insert(pending.end(), chunk.begin(), chunk.begin() + nRead);
    // TakeCheckRequests adds at the end, so paths left here would be checked twice.
    paths.clear();
    size_t nTaken = TakeCheckRequests(pending.data(), pending.size(), paths);
    if (nTaken == CHECK_REQUESTS_MALFORMED) return WORKER_FAILED;
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(nTaken));
    for (const String16& strPath : paths) {
      answers.push_back(pfnCheckFile(strPath.c_str()) == 1 ? CHECK_ANSWER_WORM : CHECK_ANSWER_CLEAN);
      if (answers.size() == CHECK_ANSWER_CHUNK && !WriteAnswers(answers)) return WORKER_FAILED;
    }
    // Goes out before the next read blocks, as the starter may be waiting for these answers.
    if (!WriteAnswers(answers)) return WORKER_FAILED;
  }
}
