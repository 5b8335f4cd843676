# Read by cpack before it packages (CPACK_PROJECT_CONFIG_FILE): the .deb's
# Depends field, from dpkg-shlibdeps on the built libraries.  CPack's own
# dpkg-shlibdeps step would also give the package a postinst and postrm
# that run ldconfig, which dpkg's trigger does instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(MAKE_DIRECTORY ${CPACK_REXX_SHLIBDEPS_DIR}/debian)
  file(WRITE ${CPACK_REXX_SHLIBDEPS_DIR}/debian/control "")
  execute_process(COMMAND dpkg-shlibdeps -O ${CPACK_REXX_LIBRARIES}
                  WORKING_DIRECTORY ${CPACK_REXX_SHLIBDEPS_DIR}
                  RESULT_VARIABLE status OUTPUT_VARIABLE found ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT found MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps found no dependencies of ${CPACK_REXX_LIBRARIES}: ${errors}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endif()
