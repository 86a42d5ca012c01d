// The 32-bit BOOL of Windows-style interfaces, for code that must not see
// <windows.h>. The same type as the system's own, so both may meet.
#pragma once

typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
