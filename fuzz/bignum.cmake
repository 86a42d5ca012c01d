# Included by sign/bignum/CMakeLists.txt.
# Big numbers read from and written to fuzzed bytes, and arithmetic on them
# checked against identities.
tv_add_fuzz(bignum_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/bignum_fuzz.cpp LIBS tv_bignum)
