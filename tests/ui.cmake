# Included by program/ui/CMakeLists.txt.
# Tests of the dialog program that need scripts: the dialog test program and
# an end-to-end run of Torvane.exe under Wine with a private display, and
# the inspection of the built programs' resources and imports.
set(TV_UI_TESTS ${CMAKE_CURRENT_LIST_DIR}/ui)

if(WIN32 AND TV_BUILD_TESTS)
  add_executable(tv_fake_worm ${TV_UI_TESTS}/fake_worm.cpp)
  add_executable(tv_ui_driver ${TV_UI_TESTS}/ui_driver.cpp)
  target_link_libraries(tv_ui_driver PRIVATE comctl32 user32)
  target_link_options(tv_ui_driver PRIVATE -municode)

  add_test(NAME ui_dialog COMMAND ${TV_UI_TESTS}/run_dialog_test.sh $<TARGET_FILE:quellix_dlg_test>)
  add_test(NAME ui_end_to_end
    COMMAND ${TV_UI_TESTS}/run_end_to_end.sh $<TARGET_FILE:Torvane> $<TARGET_FILE:tv_ui_driver>
            $<TARGET_FILE:tv_fake_worm>)
  # Their trees' images come from tv-make-pe (tests/ui/make_tree.py).
  add_dependencies(tv_ui_driver tv_make_pe)
  set_tests_properties(ui_dialog ui_end_to_end PROPERTIES LABELS "wine;ui" TIMEOUT 600 COST 30
    ENVIRONMENT "TV_MAKE_PE=${TV_MAKE_PE}")

endif()
if(WIN32 AND TV_BUILD_TESTS AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  add_test(NAME ui_inspect_x64
    COMMAND python3 ${TV_UI_TESTS}/inspect_build.py $<TARGET_FILE:Torvane> $<TARGET_FILE:Sign> amd64)
endif()
# The shipped 32-bit build is inspected by the test command
# (scripts/test.sh) with the same script, wherever it can run or not.
