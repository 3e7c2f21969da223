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

# The labels of the tests that the ThreadSanitizer build runs (the framework
# and the drivers); the target uic_threaded_tests builds just those tests.
set(UIC_THREADED_LABELS platform qf drivers)
if(NOT TARGET uic_threaded_tests)
  add_custom_target(uic_threaded_tests)
endif()

# uic_test_register(name [LABELS ...] [TIMEOUT seconds] [SHARDS n]): how CTest
# runs a test executable.
# The whole-process tests (labels system and system-browser) are long and
# mostly wait on the simulated fryer: each is a CTest test of its own, so that
# a parallel run spreads them; each may run 300 s unless TIMEOUT says. The
# time-out is also their cost, so that a run with no timing history yet starts
# the long ones first and none is left to run alone at the end.
# A unit-test executable runs whole in one process (or in SHARDS processes, by
# GoogleTest's own sharding, for one whose tests take long), its tests in a
# random order: a test that passes only on what another left behind fails.
# GoogleTest prints the order's seed; GTEST_RANDOM_SEED=<seed> repeats it.
# TIMEOUT is then the time of one process, 900 s unless it says.
function(uic_test_register name)
  cmake_parse_arguments(ARG "" "TIMEOUT;SHARDS" "LABELS" ${ARGN})
  if(ARG_LABELS MATCHES "^system")
    if(NOT ARG_TIMEOUT)
      set(ARG_TIMEOUT 300)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
      COST ${ARG_TIMEOUT})
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 900)
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test ${name})
    set(env "")
    if(ARG_SHARDS GREATER 1)
      math(EXPR number "${shard} + 1")
      set(test ${name}.${number}of${ARG_SHARDS})
      set(env GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${shard})
    endif()
    add_test(NAME ${test} COMMAND ${name} --gtest_shuffle)
    set_tests_properties(${test} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT})
    if(env)
      set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}")
    endif()
  endforeach()
endfunction()

# uic_test(name SOURCES ... [LABELS ...] [TIMEOUT seconds] [SHARDS n]): a
# GoogleTest executable registered with CTest (uic_test_register).
function(uic_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;SHARDS" "SOURCES;LABELS;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  uic_link_program(${name})
  target_link_libraries(${name} PRIVATE uic_testkit GTest::gtest_main GTest::gtest GTest::gmock ${ARG_LIBS})
  uic_test_register(${name} LABELS ${ARG_LABELS} TIMEOUT ${ARG_TIMEOUT} SHARDS ${ARG_SHARDS})
  foreach(label ${ARG_LABELS})
    if(label IN_LIST UIC_THREADED_LABELS)
      add_dependencies(uic_threaded_tests ${name})
    endif()
  endforeach()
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
