# Included by sign/CMakeLists.txt.
# Real Authenticode fixtures made with openssl and osslsigncode at build time
# (tests/signing/make_fixtures.sh lists what is made). They are files, so the
# x64 tests read them under Wine too. Tests that need them:
#   add_dependencies(<test target> tv_signing_fixtures)
# and read them from $TV_BINARY_DIR/fixtures/signing.
if(TV_BUILD_TESTS)
  set(TV_SIGNING_FIXTURES ${CMAKE_BINARY_DIR}/fixtures/signing)
  add_custom_command(
    OUTPUT ${TV_SIGNING_FIXTURES}/stamp
    COMMAND ${CMAKE_SOURCE_DIR}/tests/signing/make_fixtures.sh ${TV_SIGNING_FIXTURES}
    DEPENDS ${CMAKE_SOURCE_DIR}/tests/signing/make_fixtures.sh
            ${CMAKE_SOURCE_DIR}/tests/signing/make_pe.py
            ${CMAKE_SOURCE_DIR}/tests/signing/describe.py
    COMMENT "Making signed test images"
    VERBATIM)
  add_custom_target(tv_signing_fixtures ALL DEPENDS ${TV_SIGNING_FIXTURES}/stamp)
endif()
