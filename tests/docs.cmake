# Included by docs/CMakeLists.txt.
# The Chinese guide quotes the programs' own texts (resource script and
# string literals and formats of the sources), and a drifted guide is caught.
if(TV_BUILD_TESTS AND NOT WIN32 AND NOT TV_SANITIZE)
  add_test(NAME docs_guide_texts COMMAND ${CMAKE_SOURCE_DIR}/tests/docs/run_guide_check.sh ${CMAKE_SOURCE_DIR})
endif()
