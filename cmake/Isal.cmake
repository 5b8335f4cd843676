# ISA-L's inflate, built here from Debian's source package with our patches
# (cmake/isal/*.patch), into the static library rexxgz_isal that both
# packages link: x86_64 only, Linux and Windows (cross-built with mingw-w64;
# nasm writes win64 objects there).
#
# scripts/install-deps.sh fetches the source once, with apt, into
# REXXGZ_SOURCES (scripts/fetch-debian-source.sh; Engines.cmake).
# Configuring copies the parts that inflate and its CRC-32 need into the build folder and applies
# the patches there, so the fetched tree stays pristine; a changed patch
# makes CMake do it again.  Only the inflate code, the decoder's assembly
# and its run-time dispatch, and the CRC code go in: no deflate, no erasure
# codes.  Sets ISAL_INCLUDE_DIR (<isa-l/...> headers), ISAL_LIBRARY,
# ISAL_LICENCE (ISA-L's licence, as the fetched source has it), and the
# parts of the library: ISAL_C_SOURCES, ISAL_C_INCLUDES, ISAL_ASM_OBJECTS.

set(ISAL_DEBIAN_VERSION 2.30.0-5)
set(isal_fetched ${REXXGZ_SOURCES}/libisal-${ISAL_DEBIAN_VERSION})
if(NOT EXISTS ${isal_fetched}/.unpacked)
  message(WARNING "ISA-L ${ISAL_DEBIAN_VERSION}'s source is not in ${isal_fetched}: the file "
          "readers are built on zlib alone.  scripts/install-deps.sh build fetches it.")
  return()
endif()
find_program(NASM_PROGRAM nasm)
find_program(PATCH_PROGRAM patch)
if(NOT NASM_PROGRAM OR NOT PATCH_PROGRAM)
  message(WARNING "nasm or patch is missing: the file readers are built on zlib alone.  "
          "scripts/install-deps.sh build installs them.")
  return()
endif()

# Applied in this order.
set(isal_patches zlib-code-rules.patch refused-distance-output.patch output-before-an-error.patch
                 last-literals.patch fixed-tables-kept.patch)
set(isal_tree ${CMAKE_BINARY_DIR}/isal-${ISAL_DEBIAN_VERSION})
set(stamp_text "${isal_fetched}")
foreach(p ${isal_patches})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/isal/${p})
  file(SHA256 ${CMAKE_CURRENT_LIST_DIR}/isal/${p} sum)
  string(APPEND stamp_text " ${p}:${sum}")
endforeach()
set(stamp_file ${isal_tree}/.patched)
set(stamp_old "")
if(EXISTS ${stamp_file})
  file(READ ${stamp_file} stamp_old)
endif()
if(NOT stamp_old STREQUAL stamp_text)
  message(STATUS "ISA-L: copying ${isal_fetched} and applying ${isal_patches}")
  file(REMOVE_RECURSE ${isal_tree})
  file(COPY ${isal_fetched}/igzip ${isal_fetched}/crc ${isal_fetched}/include ${isal_fetched}/LICENSE
       DESTINATION ${isal_tree})
  foreach(p ${isal_patches})
    execute_process(COMMAND ${PATCH_PROGRAM} -p1 --forward --batch --quiet
                            -i ${CMAKE_CURRENT_LIST_DIR}/isal/${p}
                    WORKING_DIRECTORY ${isal_tree} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "ISA-L: cmake/isal/${p} does not apply to ${isal_fetched}")
    endif()
  endforeach()
  # The headers a caller includes, as <isa-l/...> like an installed ISA-L.
  file(COPY ${isal_tree}/include/igzip_lib.h ${isal_tree}/include/crc.h
            ${isal_tree}/include/types.h
       DESTINATION ${isal_tree}/api/isa-l)
  file(MAKE_DIRECTORY ${isal_tree}/obj)
  file(WRITE ${stamp_file} "${stamp_text}")
endif()

set(isal_c igzip/igzip_inflate.c igzip/hufftables_c.c igzip/adler32_base.c crc/crc_base.c)
# The multibinary files pick the fastest code for the processor at the first
# call; each names every variant it may pick.
set(isal_asm
    igzip/igzip_inflate_multibinary.asm igzip/igzip_decode_block_stateless_01.asm
    igzip/igzip_decode_block_stateless_04.asm igzip/rfc1951_lookup.asm
    crc/crc_multibinary.asm
    crc/crc32_gzip_refl_by8.asm crc/crc32_gzip_refl_by8_02.asm crc/crc32_gzip_refl_by16_10.asm
    crc/crc32_ieee_01.asm crc/crc32_ieee_02.asm crc/crc32_ieee_by4.asm crc/crc32_ieee_by16_10.asm
    crc/crc32_iscsi_00.asm crc/crc32_iscsi_01.asm crc/crc32_iscsi_by16_10.asm
    crc/crc16_t10dif_01.asm crc/crc16_t10dif_02.asm crc/crc16_t10dif_by4.asm
    crc/crc16_t10dif_by16_10.asm crc/crc16_t10dif_copy_by4.asm crc/crc16_t10dif_copy_by4_02.asm)

# nasm runs as its own command, away from the compile options that the
# project sets for C and C++.  Level 10: nasm 2.16 assembles AVX-512.
if(WIN32)
  set(isal_format win64)
else()
  set(isal_format elf64)
endif()
set(isal_objects)
foreach(src ${isal_asm})
  string(REPLACE "/" "_" name ${src})
  set(object ${isal_tree}/obj/${name}.o)
  add_custom_command(OUTPUT ${object}
    COMMAND ${NASM_PROGRAM} -f ${isal_format} -DAS_FEATURE_LEVEL=10 -DHAVE_AS_KNOWS_AVX512
            -I${isal_tree}/include/ -I${isal_tree}/igzip/ -I${isal_tree}/crc/
            -MD ${object}.d -o ${object} ${isal_tree}/${src}
    DEPENDS ${isal_tree}/${src} ${stamp_file}
    DEPFILE ${object}.d
    COMMENT "Assembling ISA-L's ${src}"
    VERBATIM)
  list(APPEND isal_objects ${object})
endforeach()

list(TRANSFORM isal_c PREPEND ${isal_tree}/)
add_library(rexxgz_isal STATIC ${isal_c} ${CMAKE_CURRENT_LIST_DIR}/isal/inflate_alone.c ${isal_objects})
set_target_properties(rexxgz_isal PROPERTIES POSITION_INDEPENDENT_CODE ON C_STANDARD 99)
target_include_directories(rexxgz_isal PRIVATE ${isal_tree}/include ${isal_tree}/igzip)
target_include_directories(rexxgz_isal INTERFACE ${isal_tree}/api)
# ISA-L's C files keep its own warnings, -Wall and no more, as its build has
# them (our patches to them included); inflate_alone.c is held to ours.
set_source_files_properties(${isal_c} PROPERTIES COMPILE_OPTIONS -Wno-extra)
# The copy lies in the build folder, which the libraries must not name: the
# debugging data name its files as ISA-L's source does.  The sanitizers'
# messages would name them in full, so the sanitizer builds leave ISA-L's C
# as it is; the fuzz targets compile it with AddressSanitizer and UBSan.
target_compile_options(rexxgz_isal PRIVATE -ffile-prefix-map=${isal_tree}/=
                       $<$<BOOL:${SANITIZE}>:-fno-sanitize=all>)
target_compile_definitions(rexxgz_isal PRIVATE AS_FEATURE_LEVEL=10 HAVE_AS_KNOWS_AVX512
                           INTERFACE REXXGZ_HAVE_ISAL)

set(ISAL_INCLUDE_DIR ${isal_tree}/api)
set(ISAL_LIBRARY $<TARGET_FILE:rexxgz_isal>)
set(ISAL_LICENCE ${isal_tree}/LICENSE)
# For the fuzz targets, which compile the C themselves, with coverage.
set(ISAL_C_SOURCES ${isal_c} ${CMAKE_CURRENT_LIST_DIR}/isal/inflate_alone.c)
set(ISAL_C_INCLUDES ${isal_tree}/include ${isal_tree}/igzip)
set(ISAL_ASM_OBJECTS ${isal_objects})
