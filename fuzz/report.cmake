# Included by program/report/CMakeLists.txt.
# The report's reader of record files (and its JSON lines) under libFuzzer,
# seeded with records as torvane-scan writes them.
tv_add_fuzz(report_record_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_record_fuzz.cpp LIBS tv_report)
if(TV_FUZZ)
  file(GLOB seeds ${CMAKE_CURRENT_LIST_DIR}/report/seeds/*)
  file(COPY ${seeds} DESTINATION ${CMAKE_BINARY_DIR}/corpus/report_record_fuzz)
endif()
# The reader of lists of expected hosts (--expect-file), seeded with a list
# as the playbook writes it.
tv_add_fuzz(report_expect_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_expect_fuzz.cpp LIBS tv_report)
if(TV_FUZZ)
  file(GLOB seeds ${CMAKE_CURRENT_LIST_DIR}/report_expect/seeds/*)
  file(COPY ${seeds} DESTINATION ${CMAKE_BINARY_DIR}/corpus/report_expect_fuzz)
endif()
