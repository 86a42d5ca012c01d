# Included by program/detect/CMakeLists.txt.
# The detector's parser of outside bytes: PE headers, section table and
# signature windows, through an in-memory view and through reads of a file.
tv_add_fuzz(detect_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/detect_fuzz.cpp LIBS tv_detect)
if(TV_FUZZ)
  add_executable(detect_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/detect_fuzz_seeds.cpp)
  target_link_libraries(detect_fuzz_seeds PRIVATE tv_samples)
  add_custom_command(TARGET detect_fuzz POST_BUILD
    COMMAND detect_fuzz_seeds ${CMAKE_BINARY_DIR}/corpus/detect_fuzz
    COMMENT "seeding the detector's fuzz corpus")
  add_dependencies(detect_fuzz detect_fuzz_seeds)
endif()
