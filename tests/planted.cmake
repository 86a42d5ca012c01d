# Included by the top CMakeLists.txt, after the programs and Sign.dll.
# Every program of a Windows build, and Sign.dll inside a host that imports
# only the C runtime and the kernel, started beside libraries named as the
# system libraries they load (markers), with Wine told to prefer those: no
# marker may be loaded (tests/planted/planted_check.sh). x64 under wine64,
# x86 under wine, each in a 64-bit (WoW64) prefix.
if(WIN32 AND TV_BUILD_TESTS)
  set(TV_PLANTED ${CMAKE_CURRENT_LIST_DIR}/planted)
  add_library(planted_marker SHARED ${TV_PLANTED}/planted_marker.cpp)
  set_target_properties(planted_marker PROPERTIES PREFIX "")
  add_executable(planted_host ${TV_PLANTED}/planted_host.cpp)
  add_dependencies(planted_host planted_marker Sign Torvane torvane-scan sign-verify torvane-report
                   torvane-make-demo tv_signing_fixtures)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(wine /usr/lib/wine/wine64)
  else()
    set(wine /usr/lib/wine/wine)
  endif()
  add_test(NAME planted_libraries_wine
    COMMAND ${TV_PLANTED}/planted_check.sh ${wine} $<TARGET_FILE:planted_marker>
            ${CMAKE_BINARY_DIR}/fixtures/signing $<TARGET_FILE:Sign> $<TARGET_FILE:planted_host>
            $<TARGET_FILE:Torvane> $<TARGET_FILE:torvane-scan> $<TARGET_FILE:sign-verify>
            $<TARGET_FILE:torvane-report> $<TARGET_FILE:torvane-make-demo>)
  set_tests_properties(planted_libraries_wine PROPERTIES LABELS wine TIMEOUT 600 SKIP_RETURN_CODE 77
    COST 40)
endif()

# The same programs' imports, read from their images (the x86 deliverables
# are inspected by the test command in any case, where they cannot run).
if(WIN32 AND TV_BUILD_TESTS)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(arch x64)
  else()
    set(arch x86)
  endif()
  add_test(NAME planted_imports_${arch}
    COMMAND ${TV_PLANTED}/inspect_imports.sh ${arch} $<TARGET_FILE:Sign> $<TARGET_FILE:Torvane>
            $<TARGET_FILE:torvane-scan> $<TARGET_FILE:sign-verify> $<TARGET_FILE:torvane-report>)
  set_tests_properties(planted_imports_${arch} PROPERTIES LABELS inspect)
endif()
