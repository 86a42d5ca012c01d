# Included by sign/digest/CMakeLists.txt.
# MD5, SHA-1 and SHA-256/384/512 throughput next to the coreutils *sum tools
# and openssl, and the time of one RSA public-key operation with the big
# integers.
tv_add_bench(digest_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/digest_bench.cpp
  LIBS tv_digest tv_bignum)
