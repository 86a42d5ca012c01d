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

if(TV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
