# Included by sign/verify/CMakeLists.txt.
# The catalog walk over arbitrary catalog bytes.
tv_add_fuzz(catalog_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/catalog_fuzz.cpp
  LIBS sign_catalog sign_catalog_builder)
