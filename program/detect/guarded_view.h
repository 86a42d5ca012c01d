// Runs one reading operation on the view under a read-fault guard: a fault
// anywhere in the view (the file was cut short or its medium failed while
// mapped) gives the operation's negative answer instead of a crash.
#pragma once

#include "platform/read_guard.h"
#include "program/detect/pe_image_view.h"

template <class T, class Fn>
T ReadViewGuarded(const PeImageView& view, T negative, Fn&& fnRead) {
  T result = negative;
  if (!GuardedRead(view.pBase, view.cbFile, [&] { result = fnRead(); })) return negative;
  return result;
}
