# Helpers that register the project's tests with CTest.
#
# Every test runs in a scratch folder of its own under <build>/scratch/<name>,
# empty when the test starts, with LD_LIBRARY_PATH naming the folder of the
# built libraries, so that regina finds libkovalt.so and libtamwick.so
# exactly as it would after install.

find_package(GTest REQUIRED)

set(TEST_LIBRARY_DIR ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(TEST_ENVIRONMENT "LD_LIBRARY_PATH=${TEST_LIBRARY_DIR}")
if(SANITIZE STREQUAL "address")
  # regina itself is not instrumented: the runtime must come first in the process.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
                  OUTPUT_VARIABLE UBSAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(TEST_PRELOAD "${ASAN_RUNTIME}:${UBSAN_RUNTIME}")
elseif(SANITIZE STREQUAL "thread")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libtsan.so
                  OUTPUT_VARIABLE TSAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(TEST_PRELOAD "${TSAN_RUNTIME}")
endif()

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

# add_unit_test(NAME SOURCES...): a GoogleTest program that loads the built
# libraries with dlopen.  KOVALT_LIBRARY and TAMWICK_LIBRARY hold their paths.
function(add_unit_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE test_support GTest::gtest_main)
  _scratch_dir(${name} dir)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${dir})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${TEST_ENVIRONMENT};TEST_SCRATCH=${dir}")
endfunction()

# add_rexx_test(NAME SCRIPT [ARGS...]): runs SCRIPT under the real regina.
# The script passes by ending with exit code 0.
function(add_rexx_test name script)
  _scratch_dir(${name} dir)
  set(env "${TEST_ENVIRONMENT};TEST_SCRATCH=${dir}")
  if(TEST_PRELOAD)
    list(APPEND env "LD_PRELOAD=${TEST_PRELOAD}")
  endif()
  add_test(NAME ${name} COMMAND ${REGINA_PROGRAM} ${script} ${ARGN} WORKING_DIRECTORY ${dir})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
endfunction()

# add_python_test(NAME SCRIPT [ARGS...]): runs SCRIPT with python3.  REGINA names
# the interpreter, KOVALT_LIBRARY and TAMWICK_LIBRARY the built libraries, and
# tests/support (the ctypes harness rexx_call.py) is on the module path.
function(add_python_test name script)
  _scratch_dir(${name} dir)
  set(env "${TEST_ENVIRONMENT};TEST_SCRATCH=${dir};REGINA=${REGINA_PROGRAM}"
          "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/support"
          "KOVALT_LIBRARY=$<TARGET_FILE:kovalt>" "TAMWICK_LIBRARY=$<TARGET_FILE:tamwick>")
  if(TEST_PRELOAD)
    list(APPEND env "TEST_PRELOAD=${TEST_PRELOAD}")
  endif()
  add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} ${script} ${ARGN} WORKING_DIRECTORY ${dir})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
endfunction()
