// Sole owner of one system handle. The traits class says what the handle's
// type is, which value means "no handle" and how one is released:
//
//   struct Traits {
//     using Type = ...;
//     static Type Invalid();
//     static void Close(Type h);  // called only for a valid handle
//   };
//
// Each kind of handle has its own traits (os_handles.h), because kinds
// differ in both: a Win32 file is invalid at INVALID_HANDLE_VALUE but a
// process handle at null, and a find handle is released by FindClose.
#pragma once

template <class Traits>
class ScopedHandle {
 public:
  using Type = typename Traits::Type;

  ScopedHandle() = default;
  explicit ScopedHandle(Type h) : m_h(h) {}
  ~ScopedHandle() { Reset(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& other) noexcept : m_h(other.Release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  bool IsValid() const { return m_h != Traits::Invalid(); }
  Type Get() const { return m_h; }

  // Releases the handle held, if any, and takes h.
  void Reset(Type h = Traits::Invalid()) {
    if (IsValid()) Traits::Close(m_h);
    m_h = h;
  }
  // Gives the handle up without releasing it.
  Type Release() {
    Type h = m_h;
    m_h = Traits::Invalid();
    return h;
  }

 private:
  Type m_h = Traits::Invalid();
};
