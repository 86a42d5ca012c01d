set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TV_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TV_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TV_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Test programs of this build run under Wine's 32-bit loader (see
# tests/wine/run.sh), in a 64-bit prefix (WoW64) or a 32-bit one. On a
# machine whose kernel cannot run 32-bit programs the test command builds
# only what ships (scripts/test.sh says so).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/wine/run.sh)
set(TV_WINE /usr/lib/wine/wine)
set(TV_OTHER_MINGW_PREFIX x86_64-w64-mingw32)
set(TV_CAN_RUN_TESTS ON)
