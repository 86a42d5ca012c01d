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

# Timestamps of a signer (RFC 3161 tokens, PKCS#9 countersignatures), seeded
# with hand-built signers that carry them.
tv_add_fuzz(pkcs7_timestamp_fuzz SOURCES ${CMAKE_SOURCE_DIR}/fuzz/pkcs7/timestamp_fuzz.cpp
  LIBS tv_signer)
if(TV_FUZZ)
  add_executable(pkcs7_timestamp_fuzz_seeds ${CMAKE_SOURCE_DIR}/fuzz/pkcs7/timestamp_fuzz_seeds.cpp)
  target_link_libraries(pkcs7_timestamp_fuzz_seeds PRIVATE tv_signer)
  add_custom_command(TARGET pkcs7_timestamp_fuzz POST_BUILD
    COMMAND pkcs7_timestamp_fuzz_seeds ${CMAKE_BINARY_DIR}/corpus/pkcs7_timestamp_fuzz
    COMMENT "seeding the timestamp fuzz corpus")
  add_dependencies(pkcs7_timestamp_fuzz pkcs7_timestamp_fuzz_seeds)
endif()

# Roots files: PEM bundles (own base64) and DER certificates, seeded with the
# certificate seeds above written both ways.
tv_add_fuzz(pkcs7_pem_fuzz SOURCES ${CMAKE_SOURCE_DIR}/fuzz/pkcs7/pem_fuzz.cpp LIBS tv_root_store)
if(TV_FUZZ)
  file(COPY ${TV_PKCS7_SEEDS}/certificate.der DESTINATION ${CMAKE_BINARY_DIR}/corpus/pkcs7_pem_fuzz)
  add_custom_command(TARGET pkcs7_pem_fuzz POST_BUILD
    COMMAND python3 -c "import base64,sys; d=base64.encodebytes(open(sys.argv[1],'rb').read()).decode(); open(sys.argv[2],'w').write('# bundle\\n-----BEGIN CERTIFICATE-----\\n'+d+'-----END CERTIFICATE-----\\n')"
            ${TV_PKCS7_SEEDS}/certificate.der ${CMAKE_BINARY_DIR}/corpus/pkcs7_pem_fuzz/seed-certificate.pem
    COMMENT "seeding the PEM fuzz corpus"
    VERBATIM)
endif()
