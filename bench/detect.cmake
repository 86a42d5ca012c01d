# Included by program/detect/CMakeLists.txt.
# Cost of one detector check against opening and mapping alone, and the
# pages a check reads. Native only (it instruments the view with POSIX calls).
if(NOT WIN32)
  tv_add_bench(detect_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/detect_bench.cpp LIBS tv_detect tv_samples)
endif()
