# Included by sign/verify/CMakeLists.txt.
# One catalog lookup against 2,000 generated catalogs, against a bare read.
# POSIX only: the system directory is pointed at the generated folder.
if(NOT WIN32)
  tv_add_bench(catalog_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/catalog_bench.cpp
    LIBS sign_catalog sign_catalog_builder)
endif()
