# Test, fuzz and benchmark targets. Folders declare theirs with these
# functions; each build keeps only what it can build and run.
#
#   tv_add_gtest(NAME SOURCES <src...> [WIN32_SOURCES <src...>] [POSIX_SOURCES <src...>]
#                [LIBS <lib...>] [LABELS <label...>])
#       a GoogleTest program; runs natively, or under Wine in the Windows builds.
#       Every source is listed: name_test.cpp under SOURCES, name_win32_test.cpp
#       under WIN32_SOURCES and name_posix_test.cpp under POSIX_SOURCES, each
#       built only on its OS.
#   tv_add_fuzz(NAME SOURCES <src...> [LIBS <lib...>])
#       a libFuzzer target; exists only where TV_FUZZ=ON (the ASan+UBSan
#       build), where ctest runs it for TV_FUZZ_SECONDS, labelled `fuzz`.
#   tv_add_bench(NAME SOURCES <src...> [LIBS <lib...>])
#       a benchmark program; native optimised builds only, never run by ctest.
#   tv_deliverable(TARGET)
#       puts a shipped binary (or native tool) into TV_DIST_DIR and makes it
#       part of tv_deliverables, the target that builds only what ships.
#
# A test that takes ten seconds or more declares its COST, about its seconds
# in the test command: `ctest -j` starts the costliest first. A fresh build
# has no times of earlier runs, and ctest started those tests in the order
# they were declared, so the longest could start last and run alone.

if(NOT DEFINED TV_CAN_RUN_TESTS)
  set(TV_CAN_RUN_TESTS ON)
endif()
set(TV_FUZZ_SECONDS 20 CACHE STRING "seconds each fuzz target runs under ctest")

set(TV_BUILD_TESTS ${TV_CAN_RUN_TESTS})

if(TV_BUILD_TESTS)
  enable_testing()
  # The TSan build builds only this: the tests labelled `threads`.
  add_custom_target(tv_threads_tests)
  # GoogleTest is compiled once per toolchain: the native builds take the
  # distribution's compiled library (its sanitizer-free code is fine beside
  # ASan; the TSan build compiles its own so every lock it sees is
  # instrumented), the mingw builds compile it from its sources.
  if(NOT WIN32 AND NOT TV_SANITIZE MATCHES "thread")
    find_package(GTest REQUIRED)
  else()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # Unoptimised like the test programs: optimised, its one large unit was
    # the longest step of the TSan build (17 s against 6).
    target_compile_options(gtest PRIVATE -O0)
    target_compile_options(gtest_main PRIVATE -O0)
  endif()
  # Test programs are compiled without optimisation: optimising GoogleTest's
  # expanded assertions took about half of every build, and no test is
  # timed (the code under test keeps the build's optimisation). Parsing
  # GoogleTest and the standard library took another seventh: every test
  # program reuses one precompiled header of them.
  set(TV_TEST_COMPILE_OPTIONS -O0)
  # With GCC each test program's files are compiled as one unit (a unity
  # build): a quarter less compiling of the test programs natively, a
  # seventh under mingw. Clang's ASan+UBSan build compiled the large units
  # more slowly (a sixth), so there each file stays a unit. Names local to
  # a test file are therefore unique within its program; GCC's warning
  # about such names' types as bases (-Wsubobject-linkage), which is meant
  # for headers, is off for them.
  set(TV_TEST_UNITY OFF)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(TV_TEST_UNITY ON)
    list(APPEND TV_TEST_COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  add_library(tv_test_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/test_pch.cpp)
  target_link_libraries(tv_test_pch PUBLIC GTest::gtest)
  target_compile_options(tv_test_pch PRIVATE ${TV_TEST_COMPILE_OPTIONS})
  target_precompile_headers(tv_test_pch PRIVATE
    <gtest/gtest.h> <algorithm> <cstring> <filesystem> <fstream> <functional>
    <map> <ostream> <sstream> <string> <vector>)
endif()

function(tv_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;WIN32_SOURCES;POSIX_SOURCES;LIBS;LABELS" ${ARGN})
  foreach(f ${T_SOURCES} ${T_WIN32_SOURCES} ${T_POSIX_SOURCES})
    get_filename_component(f ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY TV_LISTED_TESTS ${f})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TV_TEST_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT TV_BUILD_TESTS)
    return()
  endif()
  if(WIN32)
    list(APPEND T_SOURCES ${T_WIN32_SOURCES})
  else()
    list(APPEND T_SOURCES ${T_POSIX_SOURCES})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${TV_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM tv_test_pch)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${TV_TEST_UNITY})
  add_test(NAME ${name} COMMAND ${name})
  if("threads" IN_LIST T_LABELS)
    add_dependencies(tv_threads_tests ${name})
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    ENVIRONMENT "TV_SOURCE_DIR=${CMAKE_SOURCE_DIR};TV_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

function(tv_add_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TV_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  # Declared in their areas' folders, built side by side in build/<dir>/fuzz.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_BINARY_DIR}/corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name}
    COMMAND ${name} -max_total_time=${TV_FUZZ_SECONDS} -rss_limit_mb=2048 -print_final_stats=1 ${corpus})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()

function(tv_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(TV_SANITIZE)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  # Declared in their areas' folders, built side by side in build/<dir>/bench.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${B_LIBS})
endfunction()

add_custom_target(tv_deliverables)
function(tv_deliverable target)
  if(TV_DIST_DIR AND NOT TV_SANITIZE)
    set_target_properties(${target} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${TV_DIST_DIR}
      LIBRARY_OUTPUT_DIRECTORY ${TV_DIST_DIR})
  endif()
  add_dependencies(tv_deliverables ${target})
endfunction()

# Test files are listed, never collected; so that a new one cannot be left
# out unnoticed, configuring fails while a folder with tests holds a
# *_test.cpp that none of its tests lists (on either OS).
function(tv_check_tests_listed)
  get_property(dirs GLOBAL PROPERTY TV_TEST_DIRS)
  get_property(listed GLOBAL PROPERTY TV_LISTED_TESTS)
  list(REMOVE_DUPLICATES dirs)
  set(missing)
  foreach(dir ${dirs})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    foreach(f ${found})
      if(NOT f IN_LIST listed)
        list(APPEND missing ${f})
      endif()
    endforeach()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "test files that no test lists (add each to SOURCES, WIN32_SOURCES "
      "or POSIX_SOURCES of a tv_add_gtest in its folder's CMakeLists.txt):\n  ${text}")
  endif()
endfunction()
