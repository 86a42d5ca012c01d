# Included by program/report/CMakeLists.txt.
# torvane-report end to end over records torvane-scan writes (natively, and
# the Windows builds under Wine), and the deployment playbook over SSH.
# The scripts run with the host's Python, never through the Wine emulator.
find_package(Python3 COMPONENTS Interpreter)
if(NOT TV_BUILD_TESTS OR NOT Python3_FOUND)
  return()
endif()
set(TV_REPORT_TESTS_DIR ${CMAKE_SOURCE_DIR}/tests/report)

if(NOT WIN32)
  add_test(NAME report_tool
    COMMAND ${Python3_EXECUTABLE} ${TV_REPORT_TESTS_DIR}/report_test.py
      $<TARGET_FILE:torvane-report> $<TARGET_FILE:torvane-scan> $<TARGET_FILE:torvane-make-demo>)
elseif(CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME report_tool_wine
    COMMAND ${Python3_EXECUTABLE} ${TV_REPORT_TESTS_DIR}/report_test.py
      $<TARGET_FILE:torvane-report> $<TARGET_FILE:torvane-scan> $<TARGET_FILE:torvane-make-demo>
      ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(report_tool_wine PROPERTIES LABELS wine TIMEOUT 600)
endif()

if(NOT WIN32 AND NOT TV_SANITIZE)
  # Ansible runs the playbook over SSH to machines of their own on
  # loopback addresses: the Linux build's scanner is what it copies to
  # them. Where namespaces cannot be made the script exits 77: skipped.
  add_test(NAME report_ansible
    COMMAND ${Python3_EXECUTABLE} ${TV_REPORT_TESTS_DIR}/ansible_test.py
      $<TARGET_FILE:torvane-scan> $<TARGET_FILE:torvane-report> $<TARGET_FILE:torvane-make-demo>)
  set_tests_properties(report_ansible PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77 COST 55)
endif()
