# Helpers that register the project's tests with CTest.
#
# Every test runs in a scratch folder of its own under <build>/scratch/<name>,
# empty when the test starts, with LD_LIBRARY_PATH naming the folder of the
# built libraries, so that the interpreter finds the packages exactly as it
# would after install.
#
# REXX_HOST chooses the interpreter of the REXX-level tests (label "rexx"):
# regina, or oorexx with OOREXX_REXX naming ooRexx's rexx program.
#
# The Windows build registers the same REXX-level tests, from the same
# folders, under Regina for Windows (tests/windows/regina).  A test that
# only Linux can have (FIFOs, /dev/full, signals, a second file system,
# Linux's shell commands) carries the label "linux_only", with a comment
# saying which of these it needs; make check-windows leaves such tests out
# by that label.

find_package(GTest REQUIRED)

set(REXX_HOST regina CACHE STRING "Interpreter of the REXX-level tests: regina or oorexx")
set(OOREXX_REXX "" CACHE FILEPATH "ooRexx's rexx program, for REXX_HOST=oorexx")

set(TEST_LIBRARY_DIR ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
# The loader's path: the built libraries, and Regina's library when the
# loader would not find it by itself (the i386 build's, unpacked beside the
# build), which the test programs link and the Python tests load.
set(TEST_LIBRARY_PATH ${TEST_LIBRARY_DIR})
get_filename_component(REGINA_LIBRARY_DIR ${REGINA_LIBRARY} DIRECTORY)
if(NOT REGINA_LIBRARY_DIR IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
  string(APPEND TEST_LIBRARY_PATH ":${REGINA_LIBRARY_DIR}")
endif()
if(REXX_HOST STREQUAL "regina")
  set(REXX_COMMAND ${REGINA_PROGRAM})
  set(TEST_ENVIRONMENT "LD_LIBRARY_PATH=${TEST_LIBRARY_PATH}")
elseif(REXX_HOST STREQUAL "oorexx")
  if(NOT IS_ABSOLUTE "${OOREXX_REXX}" OR NOT EXISTS "${OOREXX_REXX}")
    message(FATAL_ERROR "REXX_HOST=oorexx needs OOREXX_REXX, the full path of ooRexx's rexx")
  endif()
  # rxapi keeps registrations across processes: each program gets a daemon
  # of its own, so that no test sees what another registered.
  set(REXX_COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-rxapi.sh ${OOREXX_REXX})
  # An installed ooRexx finds its own libraries in ../lib beside bin/rexx.
  get_filename_component(oorexx_lib ${OOREXX_REXX} DIRECTORY)
  get_filename_component(oorexx_lib ${oorexx_lib}/../lib ABSOLUTE)
  set(TEST_ENVIRONMENT "LD_LIBRARY_PATH=${TEST_LIBRARY_PATH}:${oorexx_lib};OOREXX_REXX=${OOREXX_REXX}")
else()
  message(FATAL_ERROR "REXX_HOST must be regina or oorexx")
endif()
# The python tests take the command as words.
list(JOIN REXX_COMMAND " " REXX_WORDS)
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

include(${PROJECT_SOURCE_DIR}/cmake/TestFolders.cmake)

# add_unit_test(NAME SOURCES... [LOADS LIBRARY...]): a GoogleTest program
# that loads the built LIBRARYs (kovalt, tamwick) with dlopen, so that they
# are built first.  KOVALT_LIBRARY and TAMWICK_LIBRARY hold their paths.
function(add_unit_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LOADS")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  if(arg_LOADS)
    add_dependencies(${name} ${arg_LOADS})
  endif()
  target_link_libraries(${name} PRIVATE test_support GTest::gtest_main)
  _scratch_dir(${name} dir)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${dir})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${TEST_ENVIRONMENT};TEST_SCRATCH=${dir}")
endfunction()

# add_rexx_test(NAME SCRIPT [ARGS...]): runs SCRIPT under the REXX_HOST
# interpreter.  The script passes by ending with exit code 0.
function(add_rexx_test name script)
  _scratch_dir(${name} dir)
  set(env "${TEST_ENVIRONMENT};TEST_SCRATCH=${dir}")
  if(TEST_PRELOAD)
    list(APPEND env "LD_PRELOAD=${TEST_PRELOAD}")
  endif()
  add_test(NAME ${name} COMMAND ${REXX_COMMAND} ${script} ${ARGN} WORKING_DIRECTORY ${dir})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS rexx)
endfunction()

# add_python_test(NAME SCRIPT [ARGS...]): runs SCRIPT with python3.  REXX holds
# the words of the command that runs a REXX program under the REXX_HOST
# interpreter, REGINA the regina program, KOVALT_LIBRARY and TAMWICK_LIBRARY
# the built libraries, and tests/support (the ctypes harness rexx_call.py) is
# on the module path.  A test that runs REXX programs adds the label "rexx".
function(add_python_test name script)
  _scratch_dir(${name} dir)
  set(env "${TEST_ENVIRONMENT};TEST_SCRATCH=${dir};REGINA=${REGINA_PROGRAM};REXX=${REXX_WORDS}"
          "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/support"
          "KOVALT_LIBRARY=$<TARGET_FILE:kovalt>" "TAMWICK_LIBRARY=$<TARGET_FILE:tamwick>")
  if(TEST_PRELOAD)
    list(APPEND env "TEST_PRELOAD=${TEST_PRELOAD}")
  endif()
  add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} ${script} ${ARGN} WORKING_DIRECTORY ${dir})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
endfunction()
