# Included by sign/api/CMakeLists.txt.
# Both Sign.dll exports timed under Wine: on signed files of 1, 10 and 40 MB
# next to the native embedded check and osslsigncode
# (bench/signwine_bench.sh, x64), and the x86 build against the x64 one
# (bench/signwine_arch_bench.sh). Not a test: never run by ctest.
if(WIN32)
  tv_add_bench(signwine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/signwine_bench.cpp LIBS tv_platform)
  if(TARGET signwine_bench)
    add_dependencies(signwine_bench Sign)
  endif()
endif()
