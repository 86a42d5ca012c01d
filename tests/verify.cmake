# Included by sign/CMakeLists.txt.
# Signed images and RSA vectors for the embedded-signature route, made at
# build time on top of the common signing fixtures
# (tests/signing/make_verify_fixtures.sh lists them), once for all builds
# that share TV_FIXTURE_CACHE (tests/signing.cmake). Tests that need them:
#   add_dependencies(<test target> tv_verify_fixtures)
# and read them from $TV_BINARY_DIR/fixtures/verify.
if(TV_BUILD_TESTS)
  set(TV_VERIFY_FIXTURES ${CMAKE_BINARY_DIR}/fixtures/verify)
  set(verify_scripts
    ${CMAKE_SOURCE_DIR}/tests/signing/make_verify_fixtures.sh
    ${CMAKE_SOURCE_DIR}/tests/signing/signing_lib.sh)
  add_custom_command(
    OUTPUT ${TV_VERIFY_FIXTURES}/stamp
    COMMAND ${TV_SHARED_FIXTURES} ${TV_VERIFY_FIXTURES} ${TV_FIXTURE_CACHE} ${verify_scripts} --
            ${CMAKE_SOURCE_DIR}/tests/signing/make_verify_fixtures.sh
            ${CMAKE_BINARY_DIR}/fixtures/signing ${TV_VERIFY_FIXTURES}
    DEPENDS ${verify_scripts} ${TV_SHARED_FIXTURES} ${CMAKE_BINARY_DIR}/fixtures/signing/stamp
    COMMENT "Making signed test images for the embedded route"
    VERBATIM)
  add_custom_target(tv_verify_fixtures ALL DEPENDS ${TV_VERIFY_FIXTURES}/stamp)
  add_dependencies(tv_verify_fixtures tv_signing_fixtures)
endif()
