# Included by program/detect/CMakeLists.txt.
# The detector on files cut short while mapped, cut from outside the
# process by a script: the program cannot truncate a file it has mapped on
# Windows, so under Wine the cut comes from the Linux side.
if(TV_BUILD_TESTS)
  add_executable(detect_cut_probe ${CMAKE_CURRENT_LIST_DIR}/detect/cut_probe.cpp)
  target_link_libraries(detect_cut_probe PRIVATE tv_detect tv_samples)
  set(runner "")
  if(WIN32)
    set(runner ${CMAKE_SOURCE_DIR}/tests/wine/run.sh)
  endif()
  add_test(NAME detect_cut_under_view
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/detect/cut_under_view.sh $<TARGET_FILE:detect_cut_probe> ${runner})
  set_tests_properties(detect_cut_under_view PROPERTIES TIMEOUT 120)
endif()
