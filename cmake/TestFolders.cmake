# What the Linux tests (cmake/Testing.cmake) and the Windows tests under a
# real interpreter (tests/windows/regina) share.

# The scratch folder of test NAME, emptied before every run of the test: a
# fixture test NAME.scratch empties it, and NAME requires that fixture once
# the directory has added it (the call is deferred to the directory's end).
# So no result depends on what an earlier run, a failed one above all, left.
function(_scratch_dir name out)
  set(dir ${CMAKE_BINARY_DIR}/scratch/${name})
  file(MAKE_DIRECTORY ${dir})
  add_test(NAME ${name}.scratch
           COMMAND ${CMAKE_COMMAND} -DFOLDER=${dir} -P ${PROJECT_SOURCE_DIR}/cmake/empty_folder.cmake)
  set_tests_properties(${name}.scratch PROPERTIES FIXTURES_SETUP scratch.${name})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES FIXTURES_REQUIRED [[scratch.${name}]])")
  set(${out} ${dir} PARENT_SCOPE)
endfunction()
