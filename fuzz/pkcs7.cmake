# Included by sign/pkcs7/CMakeLists.txt.
# The DER reader, the signature and the certificate parsers under libFuzzer.
# Seeds: real signatures and certificates made by tests/signing/make_fixtures.sh
# (osslsigncode, openssl), copied into each target's corpus.
set(TV_PKCS7_SEEDS ${CMAKE_SOURCE_DIR}/fuzz/pkcs7/seeds)
foreach(target pkcs7_read_element pkcs7_signed_data pkcs7_certificate)
  string(REPLACE "pkcs7_" "" stem ${target})
  tv_add_fuzz(${target}_fuzz SOURCES ${CMAKE_SOURCE_DIR}/fuzz/pkcs7/${stem}_fuzz.cpp LIBS tv_pkcs7)
  if(TV_FUZZ)
    file(GLOB seeds ${TV_PKCS7_SEEDS}/*)
    file(COPY ${seeds} DESTINATION ${CMAKE_BINARY_DIR}/corpus/${target}_fuzz)
  endif()
endforeach()
