# Included by sign/verify/CMakeLists.txt.
# Fuzz targets of the library's exports and system trust route.
tv_add_fuzz(sign_common_name_fuzz SOURCES ${CMAKE_SOURCE_DIR}/fuzz/sign_common_name_fuzz.cpp
            LIBS sign_common_name)
