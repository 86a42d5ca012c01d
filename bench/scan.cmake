# Included by program/console/CMakeLists.txt.
# The console scanner's throughput against bare walks, clamscan and yara,
# and its peak memory. Run by hand: build/linux/bench/scan_bench [TREE_FOLDER]
if(NOT WIN32 AND TARGET torvane-scan)
  tv_add_bench(scan_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/scan_bench.cpp
    LIBS tv_samples tv_platform)
  if(TARGET scan_bench)
    target_compile_definitions(scan_bench PRIVATE TV_SCANNER_PATH="$<TARGET_FILE:torvane-scan>"
      TV_YARA_RULES="${CMAKE_CURRENT_LIST_DIR}/scan_signatures.yar")
    add_dependencies(scan_bench torvane-scan)
  endif()
endif()
