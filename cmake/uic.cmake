# Shared compile settings and helpers for every target of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_library(uic_options INTERFACE)
target_compile_options(uic_options INTERFACE -Wall -Wextra)
if(UIC_WERROR)
  target_compile_options(uic_options INTERFACE -Werror)
endif()
target_compile_definitions(uic_options INTERFACE _GNU_SOURCE)
if(UIC_SANITIZE)
  target_compile_options(uic_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(uic_options INTERFACE -fsanitize=address,undefined)
endif()
if(UIC_TSAN)
  target_compile_options(uic_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(uic_options INTERFACE -fsanitize=thread)
endif()

find_package(Threads REQUIRED)

# UIC_LEAN_TESTS: the test code itself (not the program, the simulated peers
# or the benchmarks) compiles with less: at -O1 without debug information in
# an optimised build, with line tables only in a Debug build, so that
# sanitizer reports still give file and line. Most of a build's compile time
# is the code generation of the test files; the test command turns it on.
add_library(uic_test_code_options INTERFACE)
if(UIC_LEAN_TESTS)
  target_compile_options(uic_test_code_options INTERFACE
    "$<$<CONFIG:Debug>:-g1>" "$<$<NOT:$<CONFIG:Debug>>:-O1>" "$<$<NOT:$<CONFIG:Debug>>:-g0>")
endif()

# uic_library(name SOURCES ... [DEPS ...]): one static library of the program.
function(uic_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/Source ${PROJECT_SOURCE_DIR}/Source/uic)
  target_link_libraries(${name} PUBLIC uic_options Threads::Threads ${ARG_DEPS})
endfunction()

# Every executable that links the program links all its libraries as one group:
# the subsystems call each other by name in both directions, as on the board.
set(UIC_ALL_LIBRARIES "" CACHE INTERNAL "")
function(uic_register_library name)
  set(UIC_ALL_LIBRARIES ${UIC_ALL_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

function(uic_link_program target)
  target_link_libraries(${target} PRIVATE uic_options "$<LINK_GROUP:RESCAN,${UIC_ALL_LIBRARIES}>")
endfunction()

# The labels of the tests that the ThreadSanitizer build runs (the framework,
# the drivers and the screens reached from other threads); the target
# uic_threaded_tests builds just those tests.
set(UIC_THREADED_LABELS platform qf drivers threads)
if(NOT TARGET uic_threaded_tests)
  add_custom_target(uic_threaded_tests)
endif()

# The seed of the unit-test executables' shuffled order; 0 takes a new seed
# from the clock for every run. Each run prints its seed ("Randomizing tests'
# orders with a seed of N"), and --gtest_random_seed=N runs that order again.
set(UIC_TEST_SEED 1 CACHE STRING "Seed of the unit tests' shuffled order (0: a new one each run)")

# uic_test(name SOURCES ... [LABELS ...] [TIMEOUT seconds]): a GoogleTest
# executable registered with CTest.
# A unit-test executable is one CTest test: all its tests in one process, in
# the shuffled order of UIC_TEST_SEED, so that a test that leans on what an
# earlier one left behind fails, and a process start is paid once per
# executable instead of once per test; the whole run may take 900 s unless
# TIMEOUT says. The whole-process tests (labels system and system-browser)
# each start the controller and the simulated fryer, so each of their tests
# is a CTest test of its own, which may run 300 s unless TIMEOUT says.
# The time-out is also the test's cost, so that a parallel run with no timing
# history yet starts the long tests first and no long test is left to run
# alone at the end. The tests labelled system-browser drive the browser,
# which keeps about a core busy while the other whole-process tests mostly
# wait: each takes one of the "browser" slots that the test command gives
# CTest (its resource file), so that only as many of them run at once as the
# cores bear.
function(uic_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LABELS;LIBS" ${ARGN})
  set(whole_process FALSE)
  foreach(label ${ARG_LABELS})
    if(label MATCHES "^system")
      set(whole_process TRUE)
    endif()
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  uic_link_program(${name})
  target_link_libraries(${name} PRIVATE uic_testkit uic_test_code_options GTest::gtest_main GTest::gtest GTest::gmock
    ${ARG_LIBS})
  if(whole_process)
    if(NOT ARG_TIMEOUT)
      set(ARG_TIMEOUT 300)
    endif()
    set(resources "")
    if("system-browser" IN_LIST ARG_LABELS)
      set(resources RESOURCE_GROUPS "browser:1")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
      COST ${ARG_TIMEOUT} ${resources})
  else()
    if(NOT ARG_TIMEOUT)
      set(ARG_TIMEOUT 900)
    endif()
    add_test(NAME ${name} COMMAND ${name} --gtest_shuffle --gtest_random_seed=${UIC_TEST_SEED}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} COST ${ARG_TIMEOUT})
  endif()
  foreach(label ${ARG_LABELS})
    if(label IN_LIST UIC_THREADED_LABELS)
      add_dependencies(uic_threaded_tests ${name})
    endif()
  endforeach()
endfunction()

# uic_test_code(name SOURCES ... [LIBS ...]): code that several test or
# benchmark executables share (fixtures, simulated worlds, the browser),
# compiled once as an object library. An executable takes its objects by
# naming it in its LIBS; object libraries are not passed on, so an executable
# names every one it uses. AS_PROGRAM: compiled as the program is (the
# benchmarks' code), never lean.
function(uic_test_code name)
  cmake_parse_arguments(ARG "AS_PROGRAM" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE UIC_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
  uic_link_program(${name})
  if(NOT ARG_AS_PROGRAM)
    target_link_libraries(${name} PRIVATE uic_test_code_options)
  endif()
  target_link_libraries(${name} PUBLIC uic_testkit ${ARG_LIBS})
endfunction()

# uic_benchmark(name SOURCES ...): a Google Benchmark executable (built by the
# test command, run by scripts/bench.sh).
function(uic_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/bench)
  uic_link_program(${name})
  target_link_libraries(${name} PRIVATE uic_testkit benchmark::benchmark ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY UIC_BENCHMARKS ${name})
endfunction()
# uic_host_tool(<name> OUT_EXE <var> OUT_DEPENDS <var>): the build tool
# tools/<name> (executable uic_<name>), run on the build machine. In a cross
# build it is configured and built on its own, with the build machine's
# compiler; otherwise it is part of this build.
function(uic_host_tool name)
  cmake_parse_arguments(ARG "" "OUT_EXE;OUT_DEPENDS" "" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    set(dir ${CMAKE_BINARY_DIR}/host-${name})
    if(NOT TARGET host_${name})
      include(ExternalProject)
      ExternalProject_Add(host_${name}
        SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/${name}
        BINARY_DIR ${dir}
        CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON
        BUILD_BYPRODUCTS ${dir}/uic_${name})
    endif()
    set(${ARG_OUT_EXE} ${dir}/uic_${name} PARENT_SCOPE)
    set(${ARG_OUT_DEPENDS} host_${name} PARENT_SCOPE)
  else()
    if(NOT TARGET uic_${name})
      add_subdirectory(${PROJECT_SOURCE_DIR}/tools/${name} ${CMAKE_BINARY_DIR}/tools/${name})
    endif()
    set(${ARG_OUT_EXE} $<TARGET_FILE:uic_${name}> PARENT_SCOPE)
    set(${ARG_OUT_DEPENDS} uic_${name} PARENT_SCOPE)
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/uic_images.cmake)
