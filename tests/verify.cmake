# Included by sign/CMakeLists.txt.
# Signed images and RSA vectors for the embedded-signature route, made at
# build time on top of the common signing fixtures
# (tests/signing/make_verify_fixtures.sh lists them). Tests that need them:
#   add_dependencies(<test target> tv_verify_fixtures)
# and read them from $TV_BINARY_DIR/fixtures/verify.
if(TV_BUILD_TESTS)
  set(TV_VERIFY_FIXTURES ${CMAKE_BINARY_DIR}/fixtures/verify)
  add_custom_command(
    OUTPUT ${TV_VERIFY_FIXTURES}/stamp
    COMMAND ${CMAKE_SOURCE_DIR}/tests/signing/make_verify_fixtures.sh
            ${CMAKE_BINARY_DIR}/fixtures/signing ${TV_VERIFY_FIXTURES}
    DEPENDS ${CMAKE_SOURCE_DIR}/tests/signing/make_verify_fixtures.sh
            ${CMAKE_SOURCE_DIR}/tests/signing/signing_lib.sh
            ${CMAKE_BINARY_DIR}/fixtures/signing/stamp
    COMMENT "Making signed test images for the embedded route"
    VERBATIM)
  add_custom_target(tv_verify_fixtures ALL DEPENDS ${TV_VERIFY_FIXTURES}/stamp)
  add_dependencies(tv_verify_fixtures tv_signing_fixtures)
endif()
