# Included by sign/CMakeLists.txt.
# Each set of fixtures is made once for all builds that share
# TV_FIXTURE_CACHE (scripts/build.sh gives them one) and linked into the
# build's fixtures/ folder (tests/signing/shared_fixtures.sh).
set(TV_FIXTURE_CACHE ${CMAKE_BINARY_DIR}/fixture-cache CACHE PATH
  "where fixture sets are made (may be shared by builds)")
set(TV_SHARED_FIXTURES ${CMAKE_SOURCE_DIR}/tests/signing/shared_fixtures.sh)
# Real Authenticode fixtures made with openssl and osslsigncode at build time
# (tests/signing/make_fixtures.sh lists what is made). They are files, so the
# x64 tests read them under Wine too. Tests that need them:
#   add_dependencies(<test target> tv_signing_fixtures)
# and read them from $TV_BINARY_DIR/fixtures/signing.
if(TV_BUILD_TESTS)
  set(TV_SIGNING_FIXTURES ${CMAKE_BINARY_DIR}/fixtures/signing)
  set(signing_scripts
    ${CMAKE_SOURCE_DIR}/tests/signing/make_fixtures.sh
    ${CMAKE_SOURCE_DIR}/tests/signing/signing_lib.sh
    ${CMAKE_SOURCE_DIR}/tests/signing/extract_p7.py
    ${CMAKE_SOURCE_DIR}/tests/pe_layout.py
    ${CMAKE_SOURCE_DIR}/tests/signing/describe.py)
  add_custom_command(
    OUTPUT ${TV_SIGNING_FIXTURES}/stamp
    COMMAND ${CMAKE_COMMAND} -E env TV_MAKE_PE=${TV_MAKE_PE}
            ${TV_SHARED_FIXTURES} ${TV_SIGNING_FIXTURES} ${TV_FIXTURE_CACHE}
            ${signing_scripts} ${TV_MAKE_PE_KEYFILES} --
            ${CMAKE_SOURCE_DIR}/tests/signing/make_fixtures.sh ${TV_SIGNING_FIXTURES}
    DEPENDS ${signing_scripts} ${TV_SHARED_FIXTURES} ${TV_MAKE_PE_DEPENDS}
    COMMENT "Making signed test images"
    VERBATIM)
  add_custom_target(tv_signing_fixtures ALL DEPENDS ${TV_SIGNING_FIXTURES}/stamp)
  add_dependencies(tv_signing_fixtures tv_make_pe)
endif()

# Images and catalogs for the modern verification profile, with the verdict
# expected of each and what osslsigncode said at build time
# (tests/signing/make_modern_fixtures.sh lists them). Tests that need them:
#   add_dependencies(<test target> tv_modern_fixtures)
# and read them from $TV_BINARY_DIR/fixtures/modern.
if(TV_BUILD_TESTS)
  set(TV_MODERN_FIXTURES ${CMAKE_BINARY_DIR}/fixtures/modern)
  set(modern_scripts
    ${CMAKE_SOURCE_DIR}/tests/signing/make_modern_fixtures.sh
    ${CMAKE_SOURCE_DIR}/tests/signing/signing_lib.sh
    ${CMAKE_SOURCE_DIR}/tests/signing/authenticode_edit.py
    ${CMAKE_SOURCE_DIR}/tests/pe_layout.py)
  add_custom_command(
    OUTPUT ${TV_MODERN_FIXTURES}/stamp
    COMMAND ${TV_SHARED_FIXTURES} ${TV_MODERN_FIXTURES} ${TV_FIXTURE_CACHE} ${modern_scripts} --
            ${CMAKE_SOURCE_DIR}/tests/signing/make_modern_fixtures.sh
            ${TV_SIGNING_FIXTURES} ${TV_MODERN_FIXTURES}
    DEPENDS ${modern_scripts} ${TV_SHARED_FIXTURES} ${TV_SIGNING_FIXTURES}/stamp
    COMMENT "Making signed test images and catalogs for the modern profile"
    VERBATIM)
  add_custom_target(tv_modern_fixtures ALL DEPENDS ${TV_MODERN_FIXTURES}/stamp)
  add_dependencies(tv_modern_fixtures tv_signing_fixtures)
endif()

# Debian's signed EFI binaries and kernel with their root, the Debian Secure
# Boot CA (tests/signing/fetch_debian_signed.sh lists them), unpacked once
# for all builds that share TV_FIXTURE_CACHE and linked as
# $TV_BINARY_DIR/cache/debian-signed (the packages themselves are kept in
# TV_DOWNLOAD_DIR, below). Made
# only for the tests that depend on it, so only they need a Debian mirror on
# a build's first run:
#   add_dependencies(<test target> tv_debian_signed)
# The packages themselves are downloaded into TV_DOWNLOAD_DIR, which builds
# may share (scripts/build.sh gives them one), so only the first downloads.
set(TV_DOWNLOAD_DIR ${CMAKE_BINARY_DIR}/cache/debian-debs CACHE PATH
  "where Debian's signed packages are downloaded (may be shared by builds)")
if(TV_BUILD_TESTS)
  # Made now: the shared set is keyed by where its arguments lead.
  file(MAKE_DIRECTORY ${TV_DOWNLOAD_DIR})
  set(TV_DEBIAN_SIGNED ${CMAKE_BINARY_DIR}/cache/debian-signed)
  add_custom_command(
    OUTPUT ${TV_DEBIAN_SIGNED}/stamp
    COMMAND ${TV_SHARED_FIXTURES} ${TV_DEBIAN_SIGNED} ${TV_FIXTURE_CACHE}
            ${CMAKE_SOURCE_DIR}/tests/signing/fetch_debian_signed.sh --
            ${CMAKE_SOURCE_DIR}/tests/signing/fetch_debian_signed.sh ${TV_DEBIAN_SIGNED} ${TV_DOWNLOAD_DIR}
    DEPENDS ${CMAKE_SOURCE_DIR}/tests/signing/fetch_debian_signed.sh ${TV_SHARED_FIXTURES}
    COMMENT "Fetching Debian's signed EFI binaries and kernel"
    VERBATIM)
  add_custom_target(tv_debian_signed DEPENDS ${TV_DEBIAN_SIGNED}/stamp)
endif()

# Signed Windows programs and libraries from public npm packages, pinned,
# and their roots (Debian's CA bundle, the self-signed certificates the files
# carry), with what osslsigncode said of each (tests/signing/fetch_npm_signed.sh
# lists them), fetched and recorded once for all builds that share
# TV_FIXTURE_CACHE, like the fixtures, and linked as
# $TV_BINARY_DIR/cache/npm-signed. Made only for the tests that depend on it:
#   add_dependencies(<test target> tv_npm_signed)
if(TV_BUILD_TESTS)
  set(TV_NPM_SIGNED ${CMAKE_BINARY_DIR}/cache/npm-signed)
  set(npm_scripts ${CMAKE_SOURCE_DIR}/tests/signing/fetch_npm_signed.sh
    ${CMAKE_SOURCE_DIR}/tests/signing/der_walk.py)
  add_custom_command(
    OUTPUT ${TV_NPM_SIGNED}/stamp
    COMMAND ${TV_SHARED_FIXTURES} ${TV_NPM_SIGNED} ${TV_FIXTURE_CACHE} ${npm_scripts} --
            ${CMAKE_SOURCE_DIR}/tests/signing/fetch_npm_signed.sh ${TV_NPM_SIGNED}
    DEPENDS ${npm_scripts} ${TV_SHARED_FIXTURES}
    COMMENT "Fetching signed Windows files from npm packages"
    VERBATIM)
  add_custom_target(tv_npm_signed DEPENDS ${TV_NPM_SIGNED}/stamp)
endif()
