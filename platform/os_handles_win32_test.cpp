#include "platform/os_handles.h"

#include <gtest/gtest.h>

#include "platform/win32_api.h"

#include <tlhelp32.h>

// Each kind's "none" is what its own system call answers on failure: a file
// or find handle is INVALID_HANDLE_VALUE, a process handle null. A mix-up
// would take a failed call for a handle, or a real one for none.
TEST(OsHandles, InvalidValuesAreWhatTheCallsAnswer) {
  FileHandle hMissing(CreateFileW(L"Z:\\nonexistent\\tv-os-handles", GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(hMissing.IsValid());
  EXPECT_EQ(hMissing.Get(), INVALID_HANDLE_VALUE);

  WIN32_FIND_DATAW fd;
  FindHandle hNoFind(FindFirstFileW(L"Z:\\nonexistent\\tv-os-handles\\*.*", &fd));
  EXPECT_FALSE(hNoFind.IsValid());
  EXPECT_EQ(hNoFind.Get(), INVALID_HANDLE_VALUE);

  KernelHandle hNoProcess(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 0xFFFFFFF0));
  EXPECT_FALSE(hNoProcess.IsValid());
  EXPECT_EQ(hNoProcess.Get(), nullptr);

  // The current process's pseudo-handle is -1, and it is a process handle.
  KernelHandle hSelf(GetCurrentProcess());
  EXPECT_TRUE(hSelf.IsValid());
  hSelf.Release();

  HKEY hKey = nullptr;
  EXPECT_NE(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\TorvaneNoSuchKey", &hKey), ERROR_SUCCESS);
  RegistryKeyHandle hNoKey(hKey);
  EXPECT_FALSE(hNoKey.IsValid());
}

TEST(OsHandles, ValidHandlesAreReleasedByTheirOwnCall) {
  KernelHandle hEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(hEvent.IsValid());
  HANDLE hRaw = hEvent.Get();
  DWORD dwFlags = 0;
  EXPECT_TRUE(GetHandleInformation(hRaw, &dwFlags));
  hEvent.Reset();
  EXPECT_FALSE(GetHandleInformation(hRaw, &dwFlags));

  SnapshotHandle hSnapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  ASSERT_TRUE(hSnapshot.IsValid());
  hRaw = hSnapshot.Get();
  hSnapshot.Reset();
  EXPECT_FALSE(GetHandleInformation(hRaw, &dwFlags));
}
