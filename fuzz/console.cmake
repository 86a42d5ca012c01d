# Included by program/console/CMakeLists.txt.
# The check worker's reader of requests on its standard input.
tv_add_fuzz(check_requests_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/check_requests_fuzz.cpp LIBS tv_scan_console)
