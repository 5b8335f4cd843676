# add_rexx_package(NAME MODULE SOURCES...): one REXX external-function package.
#
# Every package is built the same way: the project's warnings, no exceptions
# and no RTTI (nothing may unwind through an extern "C" entry), hidden
# symbols with an export list as the whole interface, and the shared
# internal layer linked in.  The library links no interpreter: the SAA calls
# resolve from whichever interpreter loads it.  Beside libNAME.so stands
# libMODULE.so, a link to it, because ooRexx asks for the module name
# exactly as the program gives it ("KOVALT").
#
# The exports are the rows of NAME/exports.h.  The linker's export list is
# written from them into the package's build folder (NAME.map, or NAME.def
# on Windows), and the target's property REXX_EXPORTS holds their names in
# ordinal order, for the export checks.
#
# On Windows the library is NAME.dll, whose exports are what NAME.def
# lists, at its ordinals.  The compiler's run-time support is linked in, so
# that the DLL imports from Windows alone; "KOVALT" finds kovalt.dll as it
# is, for Windows matches module names without regard to case.

# Nothing may unwind through an extern "C" entry: the packages and the
# shared layer they link are compiled without exceptions and RTTI.
add_library(rexxgz_no_unwind INTERFACE)
target_compile_options(rexxgz_no_unwind INTERFACE -fno-exceptions -fno-rtti)

# ooRexx's package entry, exported after the six with the next ordinal.
set(REXX_PACKAGE_ENTRY RexxGetPackage)

# _rexx_exports(OUT): the export names of exports.h in the current source
# folder, from its rows X(EXPORT, ORDINAL, "REXX name"), which must run in
# ordinal order from 1.  The header is a configure dependency, so that a
# changed row rewrites the export list.
function(_rexx_exports out)
  set(header ${CMAKE_CURRENT_SOURCE_DIR}/exports.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  # Matched in the whole text: a row's line ends in a backslash, which would
  # join it to the next as a list of lines.
  set(row_regex "X\\(([A-Za-z_][A-Za-z0-9_]*), *([0-9]+), *\"[^\"]+\"\\)")
  file(READ ${header} text)
  string(REGEX MATCHALL "${row_regex}" rows "${text}")
  set(names "")
  set(expected 1)
  foreach(row IN LISTS rows)
    string(REGEX MATCH "${row_regex}" row "${row}")
    if(NOT CMAKE_MATCH_2 EQUAL expected)
      message(FATAL_ERROR "${header}: ${CMAKE_MATCH_1} has the ordinal ${CMAKE_MATCH_2}, not ${expected}")
    endif()
    list(APPEND names ${CMAKE_MATCH_1})
    math(EXPR expected "${expected} + 1")
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "${header}: no export rows")
  endif()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# _rexx_export_list(NAME EXPORTS OUT): writes the linker's list of EXPORTS
# and the package entry into the current build folder, rewritten only when
# its text changes; OUT is its path.  On Windows a module-definition file
# with the ordinals, elsewhere a version script that hides all else.
function(_rexx_export_list name exports out)
  set(all ${exports} ${REXX_PACKAGE_ENTRY})
  if(WIN32)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
    set(text "; Written from ${name}/exports.h: the exports of ${name}.dll, at their\n")
    string(APPEND text "; ordinals, and ooRexx's package entry after them.\n")
    string(APPEND text "LIBRARY ${name}\nEXPORTS\n")
    set(ordinal 1)
    foreach(export IN LISTS all)
      string(APPEND text "    ${export} @${ordinal}\n")
      math(EXPR ordinal "${ordinal} + 1")
    endforeach()
  else()
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    set(text "/* Written from ${name}/exports.h: the exports of lib${name}.so and\n")
    string(APPEND text "   ooRexx's package entry are its whole dynamic symbol table. */\n{\n  global:\n")
    foreach(export IN LISTS all)
      string(APPEND text "    ${export};\n")
    endforeach()
    string(APPEND text "  local:\n    *;\n};\n")
  endif()
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
  set(${out} ${file} PARENT_SCOPE)
endfunction()

function(add_rexx_package name module)
  _rexx_exports(exports)
  _rexx_export_list(${name} "${exports}" list)
  if(WIN32)
    add_library(${name} SHARED ${ARGN} ${list})
    set_target_properties(${name} PROPERTIES PREFIX "" LINK_DEPENDS ${list})
    target_link_options(${name} PRIVATE -static-libgcc -static-libstdc++
                        -Wl,--enable-stdcall-fixup)
  else()
    add_library(${name} SHARED ${ARGN})
    set_target_properties(${name} PROPERTIES
      VERSION ${PROJECT_VERSION}
      SOVERSION ${PROJECT_VERSION_MAJOR}
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON
      LINK_DEPENDS ${list})
    target_link_options(${name} PRIVATE -Wl,--version-script=${list})
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink lib${name}.so
              $<TARGET_FILE_DIR:${name}>/lib${module}.so
      VERBATIM)
  endif()
  target_link_libraries(${name} PRIVATE rexxgz_common rexxgz_no_unwind ZLIB::ZLIB)
  set_target_properties(${name} PROPERTIES REXX_MODULE ${module} REXX_EXPORTS "${exports}")
endfunction()
