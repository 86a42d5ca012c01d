// Reads of a mapped file can fault instead of failing: the file was cut
// short under the view, or its medium failed (SIGBUS on POSIX, an in-page
// error on Windows). GuardedRead runs one read-only operation and turns such
// a fault, at an address inside [pb, pb + cb), into a false answer; faults
// elsewhere are left to whoever handled them before.
//
// An abandoned operation never returns, so it must hold nothing that needs
// releasing: no heap memory, no locks, no objects with destructors. Guards
// nest; the innermost one covering the faulting address answers.
//
// The fault handler (a vectored exception handler on Windows, the SIGBUS
// action on POSIX) is in place only while some thread is inside a guard;
// when the last guard ends, whatever was there before is back. Faults that
// are not a guarded read's go on to the handlers that were there before.
#pragma once

#include <cstddef>
#include <utility>

bool GuardedRead(const void* pb, size_t cb, void (*pfnRead)(void* pContext), void* pContext);

template <class Fn>
bool GuardedRead(const void* pb, size_t cb, Fn&& fn) {
  return GuardedRead(
      pb, cb, [](void* pContext) { (*static_cast<Fn*>(pContext))(); },
      const_cast<void*>(static_cast<const void*>(&fn)));
}

// For a library's unload: takes the fault handler away even if a guard still
// holds it (a thread ended inside a guarded read). Guards running at that
// moment lose their protection.
void RemoveReadGuardHandler();
