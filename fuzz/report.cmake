# Included by program/report/CMakeLists.txt.
# The report's reader of record files (and its JSON lines) under libFuzzer,
# seeded with records as torvane-scan writes them.
tv_add_fuzz(report_record_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_record_fuzz.cpp LIBS tv_report)
if(TV_FUZZ)
  file(GLOB seeds ${CMAKE_CURRENT_LIST_DIR}/report/seeds/*)
  file(COPY ${seeds} DESTINATION ${CMAKE_BINARY_DIR}/corpus/report_record_fuzz)
endif()
