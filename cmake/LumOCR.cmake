# Shared build settings for our own targets.

# Warnings are errors in our code only; outside headers come in as SYSTEM.
function(lum_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# One GoogleTest executable per subsystem, built from <subsystem>/tests/*.cpp.
# CTest labels come from the suite name: a suite ending in "Peer" is labelled
# peer, "E2E" e2e, "Slow" slow; every other suite is unit.
#   lum_add_test_suite(NAME imaging_tests LIBS lumimaging [DEPENDS target...])
function(lum_add_test_suite)
  cmake_parse_arguments(ARG "" "NAME" "LIBS;DEPENDS" ${ARGN})
  if(NOT LUM_BUILD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${ARG_NAME} ${sources})
  lum_target_defaults(${ARG_NAME})
  # The sanitizer trees build the suites (target lum_test_suites), not everything.
  set_property(GLOBAL APPEND PROPERTY LUM_TEST_SUITES ${ARG_NAME})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} lumtestsupport GTest::gmock GTest::gtest_main)
  # A sanitized tree builds the tests' own code at -O0, in half the time of
  # -O1 (most of its build is test files); the code under test keeps -O1.
  # GoogleTest's header is then most of what a small test file compiles:
  # parsed once per suite, it takes about a second off each test file.
  if(LUM_SANITIZE OR LUM_TSAN)
    target_compile_options(${ARG_NAME} PRIVATE -O0)
    target_precompile_headers(${ARG_NAME} PRIVATE
      <gtest/gtest.h> <algorithm> <atomic> <chrono> <filesystem> <fstream> <string> <thread> <vector>)
    # ccache takes a precompiled header only when told its defines may differ.
    if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
      set_property(TARGET ${ARG_NAME} PROPERTY CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CMAKE_CXX_COMPILER_LAUNCHER})
    endif()
  endif()
  target_compile_definitions(${ARG_NAME} PRIVATE
    LUM_TESTDATA="${LUM_TESTDATA}"
    LUM_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    LUM_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # The platform's plugins, for the tests that play, record or show.
  add_dependencies(${ARG_NAME} LumPlatformPlugins ${ARG_DEPENDS})
  set(common DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  # Tests run side by side: OpenMP in the recognition engine must not
  # start a thread per core in each of them.
  set(env ENVIRONMENT OMP_THREAD_LIMIT=1)
  # ctest starts the dearest tests first, so that the last ones to finish
  # are short and every core is busy to the end. A fresh tree has no cost
  # data of its own: each label's mean seconds per test, as measured.
  gtest_discover_tests(${ARG_NAME} ${common}
    TEST_FILTER "-*Peer.*:*E2E.*:*Slow.*" PROPERTIES LABELS unit COST 0.1 ${env})
  gtest_discover_tests(${ARG_NAME} ${common}
    TEST_FILTER "*Peer.*" PROPERTIES LABELS peer COST 1.5 ${env})
  gtest_discover_tests(${ARG_NAME} ${common}
    TEST_FILTER "*E2E.*" PROPERTIES LABELS e2e COST 2 ${env})
  gtest_discover_tests(${ARG_NAME} ${common}
    TEST_FILTER "*Slow.*" PROPERTIES LABELS slow COST 40 ${env})
endfunction()

# Adds every subfolder of the current folder that has its own CMakeLists.txt
# (one folder per tool or benchmark).
function(lum_add_program_folders)
  file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()
