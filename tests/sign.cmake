# Sign.dll as outside programs see it: the x64 build runs it under Wine,
# the native build inspects the shipped x86 image.
if(WIN32 AND TV_BUILD_TESTS AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  add_executable(sign_dll_check ${CMAKE_CURRENT_SOURCE_DIR}/sign/sign_dll_check.cpp)
  target_link_libraries(sign_dll_check PRIVATE tv_platform crypt32)
  add_dependencies(sign_dll_check Sign)
  add_test(NAME sign_dll_wine
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/sign/wine_check.sh $<TARGET_FILE:Sign>
            $<TARGET_FILE:sign_dll_check>)
  set_tests_properties(sign_dll_wine PROPERTIES LABELS wine TIMEOUT 300)
endif()

if(NOT WIN32 AND TV_BUILD_TESTS AND NOT TV_SANITIZE)
  # The deliverables come from the x86 and x64 builds (scripts/build.sh).
  foreach(arch x86 x64)
    add_test(NAME sign_dll_inspect_${arch}
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/sign/inspect_dll.sh ${arch}
              ${CMAKE_SOURCE_DIR}/dist/${arch}/Sign.dll)
    set_tests_properties(sign_dll_inspect_${arch} PROPERTIES LABELS inspect)
  endforeach()
endif()
