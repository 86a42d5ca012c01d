# Included by sign/verify/CMakeLists.txt.
# make_catalog: catalog files listing given files, for end-to-end tests of
# the catalog routes (native tool; see tests/catalog/make_catalog.cpp).
if(NOT WIN32)
  add_executable(make_catalog ${CMAKE_CURRENT_LIST_DIR}/catalog/make_catalog.cpp)
  target_link_libraries(make_catalog PRIVATE sign_catalog sign_catalog_builder)
endif()
