// POSIX implementation of thread.h. The handle is a shared record that the
// thread marks when its procedure has returned; releasing the handle joins
// an ended thread and lets a running one go on detached.
#include "platform/thread.h"

#include <atomic>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct ThreadRecord {
  std::mutex mutex;
  std::condition_variable cvDone;
  bool bDone = false;
  std::thread thread;
};

using RecordRef = std::shared_ptr<ThreadRecord>;

uint32_t NextThreadId() {
  static std::atomic<uint32_t> s_nLast{0};
  return ++s_nLast;
}

}  // namespace

ThreadHandle StartThread(ThreadProc pfnProc, void* pParam, uint32_t* pdwThreadId) {
  auto pRecord = std::make_shared<ThreadRecord>();
  try {
    std::lock_guard<std::mutex> lock(pRecord->mutex);  // thread is set before it can end
    pRecord->thread = std::thread([pRecord, pfnProc, pParam] {
      pfnProc(pParam);
      std::lock_guard<std::mutex> lockDone(pRecord->mutex);
      pRecord->bDone = true;
      pRecord->cvDone.notify_all();
    });
  } catch (const std::system_error&) {
    return nullptr;
  }
  if (pdwThreadId != nullptr) *pdwThreadId = NextThreadId();
  return new RecordRef(std::move(pRecord));
}

bool WaitForThread(ThreadHandle hThread, uint32_t dwMilliseconds) {
  ThreadRecord& record = **static_cast<RecordRef*>(hThread);
  std::unique_lock<std::mutex> lock(record.mutex);
  return record.cvDone.wait_for(lock, std::chrono::milliseconds(dwMilliseconds),
                                [&] { return record.bDone; });
}

void CloseThread(ThreadHandle hThread) {
  if (hThread == nullptr) return;
  auto* pRef = static_cast<RecordRef*>(hThread);
  ThreadRecord& record = **pRef;
  bool bDone;
  {
    std::lock_guard<std::mutex> lock(record.mutex);
    bDone = record.bDone;
  }
  if (bDone) {
    record.thread.join();
  } else {
    record.thread.detach();
  }
  delete pRef;
}
