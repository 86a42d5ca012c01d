# Included by sign/api/CMakeLists.txt.
# Sign.dll as outside programs see it: the Windows builds run it under Wine;
# the x64 build inspects its own image, the test command (scripts/test.sh)
# the shipped x86 one.
if(WIN32 AND TV_BUILD_TESTS)
  add_executable(sign_dll_check ${CMAKE_CURRENT_LIST_DIR}/sign/sign_dll_check.cpp)
  target_link_libraries(sign_dll_check PRIVATE tv_platform crypt32)
  # The catalog generator built for Windows too, so the check makes its
  # catalog inside the Wine prefix it runs in.
  add_executable(sign_make_catalog ${CMAKE_CURRENT_LIST_DIR}/catalog/make_catalog.cpp)
  target_link_libraries(sign_make_catalog PRIVATE sign_catalog sign_catalog_builder)
  add_dependencies(sign_dll_check Sign sign_make_catalog tv_signing_fixtures)
  add_test(NAME sign_dll_wine
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/sign/wine_check.sh $<TARGET_FILE:Sign>
            $<TARGET_FILE:sign_dll_check> $<TARGET_FILE:sign_make_catalog>
            ${CMAKE_BINARY_DIR}/fixtures/signing)
  set_tests_properties(sign_dll_wine PROPERTIES LABELS wine TIMEOUT 300 COST 20)

  # Loaded, called, unloaded twenty times; the caller's own exceptions and
  # fault handling still work after each unload.
  add_executable(sign_unload_check ${CMAKE_CURRENT_LIST_DIR}/sign/sign_unload_check.cpp)
  add_dependencies(sign_unload_check Sign sign_make_catalog tv_signing_fixtures)
  add_test(NAME sign_dll_unload_wine
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/sign/unload_check.sh $<TARGET_FILE:Sign>
            $<TARGET_FILE:sign_unload_check> $<TARGET_FILE:sign_make_catalog>
            ${CMAKE_BINARY_DIR}/fixtures/signing)
  set_tests_properties(sign_dll_unload_wine PROPERTIES LABELS wine TIMEOUT 300 COST 15)
endif()

if(WIN32 AND TV_BUILD_TESTS AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  add_test(NAME sign_dll_inspect_x64
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/sign/inspect_dll.sh x64 $<TARGET_FILE:Sign>)
  set_tests_properties(sign_dll_inspect_x64 PROPERTIES LABELS inspect)
endif()

# Binding, retry, release, the racing first call and the system trust
# route's use of the provider, against stand-ins for "wintrust.dll" (one of
# them missing an entry point).
if(WIN32 AND TV_BUILD_TESTS)
  foreach(variant complete incomplete)
    add_library(fake_wintrust_${variant} SHARED ${CMAKE_CURRENT_LIST_DIR}/sign/fake_wintrust.cpp)
    set_target_properties(fake_wintrust_${variant} PROPERTIES
      PREFIX "" OUTPUT_NAME wintrust
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fake_wintrust_${variant}
      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fake_wintrust_${variant})
    target_link_libraries(fake_wintrust_${variant} PRIVATE crypt32)
    # The system's library exports its stdcall functions by their plain
    # names; the 32-bit linker would add "@bytes" to each.
    target_link_options(fake_wintrust_${variant} PRIVATE -Wl,--kill-at)
  endforeach()
  target_compile_definitions(fake_wintrust_incomplete PRIVATE FAKE_WITHOUT_CERT_FROM_CHAIN)

  add_executable(sign_binding_check ${CMAKE_CURRENT_LIST_DIR}/sign/sign_binding_check.cpp)
  add_dependencies(sign_binding_check Sign fake_wintrust_complete fake_wintrust_incomplete
                   tv_signing_fixtures)
  add_test(NAME sign_dll_binding
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/sign/binding_check.sh $<TARGET_FILE:Sign>
            $<TARGET_FILE:sign_binding_check> $<TARGET_FILE:fake_wintrust_complete>
            $<TARGET_FILE:fake_wintrust_incomplete> ${CMAKE_BINARY_DIR}/fixtures/signing)
  set_tests_properties(sign_dll_binding PROPERTIES LABELS wine TIMEOUT 300)
endif()
