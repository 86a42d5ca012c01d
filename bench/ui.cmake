# Included by program/ui/CMakeLists.txt.
# The dialog's scan rate and removal under Wine (x64 build), driven by
# bench/ui_scan_rate.sh, against an earlier build's dialog when given one.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  # It starts the common controls itself, as the dialog test does.
  tv_add_bench(ui_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/ui_scan_shares.cpp LIBS tv_ui tv_res comctl32)
endif()
