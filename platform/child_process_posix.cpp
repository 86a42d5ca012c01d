// POSIX implementation of child_process.h: posix_spawn with two pipes.
#include "platform/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace {

// Owns what posix_spawn needs, released on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  bool bReady = false;
  SpawnSetup() { bReady = posix_spawn_file_actions_init(&actions) == 0 && posix_spawnattr_init(&attr) == 0; }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

bool MakePipe(FileHandle& hRead, FileHandle& hWrite) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  hRead.Reset(fds[0]);
  hWrite.Reset(fds[1]);
  return true;
}

bool WriteAll(int fd, const void* pb, size_t cb) {
  const auto* p = static_cast<const char*>(pb);
  while (cb > 0) {
    ssize_t n = ::write(fd, p, cb);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    cb -= static_cast<size_t>(n);
  }
  return true;
}

long ReadSome(int fd, void* pb, size_t cb) {
  for (;;) {
    ssize_t n = ::read(fd, pb, cb);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : static_cast<long>(n);
  }
}

}  // namespace

CChildProcess::~CChildProcess() {
  if (m_bStarted) Finish();
}

bool CChildProcess::Start(const String16& strProgram, const std::vector<String16>& args) {
  if (m_bStarted) return false;
  FileHandle hChildIn, hChildOut;
  if (!MakePipe(hChildIn, m_handles.hToChild) || !MakePipe(m_handles.hFromChild, hChildOut)) return false;

  SpawnSetup setup;
  if (!setup.bReady) return false;
  // dup2 onto 0 and 1 clears close-on-exec there; every other descriptor
  // above standard error is closed in the child, whatever its flags.
  posix_spawn_file_actions_adddup2(&setup.actions, hChildIn.Get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, hChildOut.Get(), STDOUT_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  // Interrupts held back until the child chooses what to do with them.
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  posix_spawnattr_setsigmask(&setup.attr, &held);
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argStrings;
  argStrings.push_back(String16ToUtf8(strProgram));
  for (const String16& arg : args) argStrings.push_back(String16ToUtf8(arg));
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  if (posix_spawn(&pid, argStrings[0].c_str(), &setup.actions, &setup.attr, argv.data(), environ) != 0) {
    m_handles.hToChild.Reset();
    m_handles.hFromChild.Reset();
    return false;
  }
  m_handles.nPid = pid;
  m_bStarted = true;
  return true;
}

bool CChildProcess::Write(const void* pb, size_t cb) {
  if (!m_handles.hToChild.IsValid()) return false;
  // A child that is gone must give a failed write, not SIGPIPE for the
  // whole process: the signal is held on this thread while writing, and
  // taken back when the write raised it.
  sigset_t pipeSet, before;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &before);
  bool bWritten = WriteAll(m_handles.hToChild.Get(), pb, cb);
  if (!bWritten && errno == EPIPE) {
    struct timespec now = {};
    while (sigtimedwait(&pipeSet, nullptr, &now) == -1 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return bWritten;
}

long CChildProcess::Read(void* pb, size_t cb) {
  if (!m_handles.hFromChild.IsValid()) return -1;
  return ReadSome(m_handles.hFromChild.Get(), pb, cb);
}

int CChildProcess::Finish() {
  if (!m_bStarted) return -1;
  m_bStarted = false;
  // Both pipes closed first: a child blocked writing to us then fails its
  // write instead of waiting for a reader that never comes.
  m_handles.hToChild.Reset();
  m_handles.hFromChild.Reset();
  int nStatus = 0;
  pid_t pid = m_handles.nPid;
  m_handles.nPid = 0;
  while (::waitpid(pid, &nStatus, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

long ReadStandardInput(void* pb, size_t cb) { return ReadSome(STDIN_FILENO, pb, cb); }

bool WriteStandardOutput(const void* pb, size_t cb) { return WriteAll(STDOUT_FILENO, pb, cb); }
