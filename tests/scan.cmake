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
elseif(CMAKE_SIZEOF_VOID_P EQUAL 8 AND CMAKE_CROSSCOMPILING_EMULATOR)
  # The same end-to-end checks of the x64 scanner under Wine: removal goes
  # through the shell into Wine's recycle bin (the freedesktop.org trash).
  add_test(NAME scan_console_wine
    COMMAND ${Python3_EXECUTABLE} ${TV_SCAN_TESTS_DIR}/console_test.py
      $<TARGET_FILE:torvane-scan> $<TARGET_FILE:torvane-make-demo> ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(scan_console_wine PROPERTIES TIMEOUT 600)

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
endif()
