# add_rexx_package(NAME MODULE SOURCES...): one REXX external-function package.
#
# Every package is built the same way: the project's warnings, no exceptions
# and no RTTI (nothing may unwind through an extern "C" entry), hidden
# symbols with the export list NAME/NAME.map as the whole interface, and the
# shared internal layer linked in.  The library links no interpreter: the
# SAA calls resolve from whichever interpreter loads it.  Beside libNAME.so
# stands libMODULE.so, a link to it, because ooRexx asks for the module name
# exactly as the program gives it ("KOVALT").
#
# On Windows the library is NAME.dll, whose exports are what NAME/NAME.def
# lists, at its ordinals.  The compiler's run-time support is linked in, so
# that the DLL imports from Windows alone; "KOVALT" finds kovalt.dll as it
# is, for Windows matches module names without regard to case.
function(add_rexx_package name module)
  if(WIN32)
    set(def ${CMAKE_CURRENT_SOURCE_DIR}/${name}.def)
    add_library(${name} SHARED ${ARGN} ${def})
    set_target_properties(${name} PROPERTIES PREFIX "" LINK_DEPENDS ${def})
    target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti)
    target_link_libraries(${name} PRIVATE rexxgz_common ZLIB::ZLIB)
    target_link_options(${name} PRIVATE -static-libgcc -static-libstdc++
                        -Wl,--enable-stdcall-fixup)
    set_property(TARGET ${name} PROPERTY REXX_MODULE ${module})
    return()
  endif()
  add_library(${name} SHARED ${ARGN})
  set(map ${CMAKE_CURRENT_SOURCE_DIR}/${name}.map)
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${map})
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti)
  target_link_libraries(${name} PRIVATE rexxgz_common ZLIB::ZLIB)
  target_link_options(${name} PRIVATE -Wl,--version-script=${map})
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink lib${name}.so
            $<TARGET_FILE_DIR:${name}>/lib${module}.so
    VERBATIM)
  set_property(TARGET ${name} PROPERTY REXX_MODULE ${module})
endfunction()
