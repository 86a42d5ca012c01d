# Included by sign/verify/CMakeLists.txt.
# The embedded-signature route and the registry root reader on any bytes.
tv_add_fuzz(root_blob_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/root_blob_fuzz.cpp LIBS tv_root_store)
tv_add_fuzz(verify_image_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/verify_image_fuzz.cpp
  LIBS tv_embedded_signature)

# Seeds: images signed with 512-bit keys (fuzz/make_whole_file_seeds.sh), so
# the runs start past the headers and the DER layout and the RSA checks
# they reach stay cheap; and a root Blob holding their root certificate.
if(TV_FUZZ)
  set(whole_file_seeds ${CMAKE_BINARY_DIR}/fixtures/whole-file-seeds)
  set(seed_root ${CMAKE_BINARY_DIR}/fixtures/whole-file-seeds-root.der)
  add_custom_command(
    OUTPUT ${whole_file_seeds}/seed-sha1-chain.exe ${seed_root}
    COMMAND ${CMAKE_COMMAND} -E env TV_MAKE_PE=${TV_MAKE_PE}
            ${CMAKE_SOURCE_DIR}/fuzz/make_whole_file_seeds.sh ${whole_file_seeds} ${seed_root}
    DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/make_whole_file_seeds.sh
            ${CMAKE_SOURCE_DIR}/tests/signing/signing_lib.sh ${TV_MAKE_PE_DEPENDS}
    COMMENT "Making small-key signed seeds"
    VERBATIM)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/corpus/verify_image_fuzz/seed-sha1-chain.exe
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${whole_file_seeds} ${CMAKE_BINARY_DIR}/corpus/verify_image_fuzz
    COMMAND python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(); open(sys.argv[2],'wb').write(struct.pack('<III',3,1,4)+b'abcd'+struct.pack('<III',32,1,len(d))+d)"
            ${seed_root} ${CMAKE_BINARY_DIR}/corpus/root_blob_fuzz/seed-root.blob
    DEPENDS ${whole_file_seeds}/seed-sha1-chain.exe ${seed_root}
    COMMENT "Seeding the signature fuzzers"
    VERBATIM)
  add_custom_target(verify_fuzz_seeds ALL
    DEPENDS ${CMAKE_BINARY_DIR}/corpus/verify_image_fuzz/seed-sha1-chain.exe)
  add_dependencies(verify_fuzz_seeds tv_make_pe)
endif()

# The modern profile over whole files: every entry, nested signatures, SHA-2,
# timestamps. Seeded with the same small-key images.
tv_add_fuzz(verify_modern_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/verify_modern_fuzz.cpp
  LIBS tv_modern_verify)
if(TV_FUZZ)
  add_custom_command(TARGET verify_modern_fuzz POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${whole_file_seeds} ${CMAKE_BINARY_DIR}/corpus/verify_modern_fuzz
    COMMENT "seeding the modern whole-file fuzz corpus")
  add_dependencies(verify_modern_fuzz verify_fuzz_seeds)
endif()
