# Included by sign/tool/CMakeLists.txt.
# The floor that bench/sign_verify_bench.sh prints beside sign-verify: a
# process that maps the file and makes one SHA-256 pass, linked the same
# way. Not a test: never run by ctest.
if(NOT WIN32)
  tv_add_bench(sign_verify_floor SOURCES ${CMAKE_CURRENT_LIST_DIR}/sign_verify_floor.cpp
    LIBS tv_digest tv_platform)
  if(TARGET sign_verify_floor)
    target_link_options(sign_verify_floor PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endif()
