// The kinds of system handle the platform services own, as ScopedHandle
// types, and the few per-OS member types of the services' classes. Each OS
// has its own file: a POSIX build compiles no Win32 type or field, and no
// header of the portable core pulls in <windows.h>.
#pragma once

#include "platform/scoped_handle.h"

#ifdef _WIN32
#include "platform/os_handles_win32.h"
#else
#include "platform/os_handles_posix.h"
#endif
