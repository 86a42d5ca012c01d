# The catalog walk over arbitrary catalog bytes.
tv_add_fuzz(catalog_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/catalog_fuzz.cpp
  LIBS sign_catalog sign_catalog_builder)
