# Install rules and packages of what ships.
#   Linux:   cmake --install, and `cpack -G DEB` (the console tools with their
#            man pages and the Chinese guide).
#   Windows: `cpack -G ZIP` (the program, the library, the console tools and
#            the Chinese guide).
# Packages are written to TV_PACKAGE_DIR; scripts/package.sh makes both.
# Only the optimised native and Windows builds package.
if(TV_SANITIZE)
  return()
endif()

# The console tools a package carries. A tool listed here is installed with
# its man page, docs/man/<tool>.1, which must exist.
set(TV_PACKAGED_TOOLS
  torvane-scan
  sign-verify
  torvane-report)

# Each tool introduces itself with the build's version (the x64 build asks
# its tools under Wine); the demo folder's maker too, which is not packaged.
if(TV_BUILD_TESTS)
  string(REPLACE "." "\\." version_pattern ${PROJECT_VERSION})
  foreach(tool ${TV_PACKAGED_TOOLS} torvane-make-demo)
    add_test(NAME ${tool}_version COMMAND ${tool} --version)
    set_tests_properties(${tool}_version PROPERTIES
      PASS_REGULAR_EXPRESSION "^${tool} ${version_pattern}\r?\n$")
  endforeach()
endif()

set(TV_PACKAGE_DIR ${CMAKE_SOURCE_DIR}/dist CACHE PATH "where cpack writes the packages")
# Installing builds nothing beyond what is installed (never the tests).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(guide_dir ${CMAKE_SOURCE_DIR}/docs/zh-CN)
set(guide_files ${guide_dir}/README.md ${guide_dir}/torvane.md ${guide_dir}/torvane-scan.md
  ${guide_dir}/sign-verify.md)
set(guide_images ${guide_dir}/images)

set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VENDOR "Torvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "worm scanner and Authenticode signature checker")
set(CPACK_PACKAGE_CONTACT "Torvane maintainers <torvane@localhost>")
set(CPACK_OUTPUT_FILE_PREFIX ${TV_PACKAGE_DIR})

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(arch x64)
  else()
    set(arch x86)
  endif()
  install(TARGETS Torvane Sign ${TV_PACKAGED_TOOLS} RUNTIME DESTINATION . LIBRARY DESTINATION .)
  install(FILES ${guide_files} DESTINATION docs/zh-CN)
  install(DIRECTORY ${guide_images} DESTINATION docs/zh-CN)
  # The zip holds dist/<arch> as built (Sign.dll is already stripped).
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME Torvane-${PROJECT_VERSION}-${arch})
  # The zip opens into one folder named like the file.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  find_program(TV_GZIP gzip REQUIRED)
  include(GNUInstallDirs)
  foreach(tool ${TV_PACKAGED_TOOLS})
    set(page ${CMAKE_SOURCE_DIR}/docs/man/${tool}.1)
    if(NOT EXISTS ${page})
      message(FATAL_ERROR "${tool} is packaged but has no man page ${page}")
    endif()
    # The page's footer takes the build's version; installed compressed, as
    # Debian keeps man pages.
    configure_file(${page} ${CMAKE_BINARY_DIR}/man/${tool}.1 @ONLY)
    set(packed ${CMAKE_BINARY_DIR}/man/${tool}.1.gz)
    add_custom_command(OUTPUT ${packed}
      COMMAND ${TV_GZIP} -9n -c ${CMAKE_BINARY_DIR}/man/${tool}.1 > ${packed}
      DEPENDS ${CMAKE_BINARY_DIR}/man/${tool}.1
      COMMENT "Compressing the man page of ${tool}")
    add_custom_target(tv_man_${tool} ALL DEPENDS ${packed})
    add_dependencies(tv_deliverables tv_man_${tool})
    install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  install(TARGETS ${TV_PACKAGED_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${guide_files} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/torvane/zh-CN)
  install(DIRECTORY ${guide_images} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/torvane/zh-CN)
  set(CPACK_GENERATOR DEB)
  # The build keeps its debugging information; the package does not.
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGE_DESCRIPTION
    "torvane-scan finds one ransomware worm family's executables by their PE headers\n\
and code signatures and can move them to the trash; sign-verify shows the\n\
Authenticode verdicts of signed Windows images side by side.")
endif()

include(CPack)
