// A thread started on a procedure, and a handle to it that can be waited on
// for a while and released whether or not the thread has ended (it then runs
// on by itself). On Win32 the handle is the system's thread HANDLE.
#pragma once

#include <cstdint>

#include "platform/scoped_handle.h"

using ThreadHandle = void*;
using ThreadProc = uint32_t (*)(void* pParam);

// Null when the thread cannot be created.
ThreadHandle StartThread(ThreadProc pfnProc, void* pParam, uint32_t* pdwThreadId);
// True when the thread has ended within dwMilliseconds.
bool WaitForThread(ThreadHandle hThread, uint32_t dwMilliseconds);
void CloseThread(ThreadHandle hThread);

// The sole owner of a thread handle: released by CloseThread.
struct ThreadTraits {
  using Type = ThreadHandle;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { CloseThread(h); }
};
using ScopedThread = ScopedHandle<ThreadTraits>;
