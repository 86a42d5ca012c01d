# sign-verify end to end: usage errors, exit statuses, JSON shape, roots as
# PEM, DER and a folder; under Wine (x86 and x64) with the system's verdict beside.
# The script runs with the host's Python, never through the Wine emulator.
find_package(Python3 COMPONENTS Interpreter)
if(NOT TV_BUILD_TESTS OR NOT Python3_FOUND OR TV_SANITIZE)
  return()
endif()
set(TV_SIGN_VERIFY_TEST ${CMAKE_SOURCE_DIR}/tests/sign_verify/tool_test.py)
if(NOT WIN32)
  add_test(NAME sign_verify_tool
    COMMAND ${Python3_EXECUTABLE} ${TV_SIGN_VERIFY_TEST} $<TARGET_FILE:sign-verify>
            ${CMAKE_BINARY_DIR}/fixtures/signing ${CMAKE_BINARY_DIR}/fixtures/modern
            ${CMAKE_BINARY_DIR}/cache/debian-signed)
  set_tests_properties(sign_verify_tool PROPERTIES TIMEOUT 300)
elseif(TV_WINE)
  add_test(NAME sign_verify_tool_wine
    COMMAND ${Python3_EXECUTABLE} ${TV_SIGN_VERIFY_TEST} $<TARGET_FILE:sign-verify>
            ${CMAKE_BINARY_DIR}/fixtures/signing ${CMAKE_BINARY_DIR}/fixtures/modern
            ${CMAKE_BINARY_DIR}/cache/debian-signed ${TV_WINE})
  set_tests_properties(sign_verify_tool_wine PROPERTIES LABELS wine TIMEOUT 600 COST 45)
endif()
# The fixtures come with the tool's unit tests (the deliverable stays free
# of them).
if(TARGET sign_tool_test)
  add_dependencies(sign_tool_test tv_signing_fixtures tv_modern_fixtures)
endif()
