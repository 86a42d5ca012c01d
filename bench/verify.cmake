# Included by sign/verify/CMakeLists.txt.
# The embedded-signature check against osslsigncode (bench/verify_bench.sh
# makes the signed images and runs it). Not a test: never run by ctest.
if(NOT WIN32)
  tv_add_bench(verify_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/verify_bench.cpp
    LIBS sign_own_route tv_embedded_signature)
endif()
