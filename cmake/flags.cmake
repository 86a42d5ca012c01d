# Flags every target of a build shares, third-party test code included.
if(WIN32)
  add_compile_definitions(UNICODE _UNICODE)
  # Runtime linked statically: imports name only Windows system DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

if(TV_SANITIZE)
  add_compile_options(-fsanitize=${TV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TV_SANITIZE})
endif()

# The fuzz targets share the ASan+UBSan build's libraries and tests: one
# compile of everything with these sanitizers, not two. Every unit carries
# libFuzzer's coverage hooks; only the fuzz targets link libFuzzer itself
# (tv_add_fuzz), the others take the sanitizer runtime's empty hooks. So a
# fuzz build is a sanitizer build: what sanitizer builds leave out
# (benchmarks, packages, TV_DIST_DIR), it leaves out too.
if(TV_FUZZ)
  if(NOT TV_SANITIZE MATCHES "address")
    message(FATAL_ERROR "TV_FUZZ=ON needs TV_SANITIZE=address,undefined (and clang)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
