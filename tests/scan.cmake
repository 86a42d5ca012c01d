# Included by program/console/CMakeLists.txt.
# Script-driven tests of the scan driver and the console scanner.
# The scripts run with the host's Python, never through the Wine emulator
# (a plain path, not a target, keeps ctest from wrapping it).
find_package(Python3 COMPONENTS Interpreter)
if(NOT TV_BUILD_TESTS OR NOT Python3_FOUND)
  return()
endif()
set(TV_SCAN_TESTS_DIR ${CMAKE_SOURCE_DIR}/tests/scan)

if(NOT WIN32)
  # torvane-scan end to end: output, JSON escaping, exit codes, progress line.
  add_test(NAME scan_console
    COMMAND ${Python3_EXECUTABLE} ${TV_SCAN_TESTS_DIR}/console_test.py
      $<TARGET_FILE:torvane-scan> $<TARGET_FILE:torvane-make-demo>)
  set_tests_properties(scan_console PROPERTIES COST 15)
elseif(CMAKE_CROSSCOMPILING_EMULATOR)
  # The same end-to-end checks of the Windows scanner under Wine: removal goes
  # through the shell into Wine's recycle bin (the freedesktop.org trash).
  add_test(NAME scan_console_wine
    COMMAND ${Python3_EXECUTABLE} ${TV_SCAN_TESTS_DIR}/console_test.py
      $<TARGET_FILE:torvane-scan> $<TARGET_FILE:torvane-make-demo> ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(scan_console_wine PROPERTIES TIMEOUT 600 COST 20)

  # The scan log's texts in GBK on a Chinese system.
  add_test(NAME scan_log_gbk COMMAND scan_test --gtest_filter=ScanLogWin32.*)
  set_tests_properties(scan_log_gbk PROPERTIES ENVIRONMENT "LANG=zh_CN.UTF-8;TV_EXPECT_ACP=936")

  # The sweep ends three running worm instances (a program built here).
  add_executable(tv_sweep_target ${TV_SCAN_TESTS_DIR}/sweep_target.cpp)
  add_test(NAME scan_sweep_wine
    COMMAND ${Python3_EXECUTABLE} ${TV_SCAN_TESTS_DIR}/sweep_test.py
      $<TARGET_FILE:tv_sweep_target> $<TARGET_FILE:torvane-scan> ${CMAKE_CROSSCOMPILING_EMULATOR})
  add_dependencies(tv_sweep_target tv_make_pe)
  set_tests_properties(scan_sweep_wine PROPERTIES TIMEOUT 300 ENVIRONMENT "TV_MAKE_PE=${TV_MAKE_PE}")

  # On 64-bit Windows (a WoW64 prefix): System32 and SysWOW64 each scanned,
  # listed and removed under its own name; the sweep runs worm processes of
  # both bitnesses, so the sweep's program is built for the other one too.
  set(other_target ${CMAKE_CURRENT_BINARY_DIR}/tv_sweep_target_other.exe)
  add_custom_command(OUTPUT ${other_target}
    COMMAND ${TV_OTHER_MINGW_PREFIX}-g++-posix -std=c++20 -Os -static -Wall -Wextra -Werror
            -DUNICODE -D_UNICODE -I${CMAKE_SOURCE_DIR} ${TV_SCAN_TESTS_DIR}/sweep_target.cpp -o ${other_target}
    DEPENDS ${TV_SCAN_TESTS_DIR}/sweep_target.cpp
    COMMENT "Building the sweep's test program for the other bitness"
    VERBATIM)
  add_custom_target(tv_sweep_target_other ALL DEPENDS ${other_target})
  # The dialog's rows too (its driver comes from tests/ui.cmake), on a
  # private display.
  add_test(NAME scan_wow64_wine
    COMMAND ${CMAKE_SOURCE_DIR}/tests/ui/run_wow64.sh $<TARGET_FILE:Torvane> $<TARGET_FILE:tv_ui_driver>
      $<TARGET_FILE:torvane-scan> $<TARGET_FILE:torvane-make-demo> ${CMAKE_CROSSCOMPILING_EMULATOR}
      $<TARGET_FILE:tv_sweep_target> ${other_target})
  set_tests_properties(scan_wow64_wine PROPERTIES LABELS "wine;ui;wow64" TIMEOUT 900 COST 30
    ENVIRONMENT "TV_MAKE_PE=${TV_MAKE_PE}")
endif()
