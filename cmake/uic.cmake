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

# uic_test(name SOURCES ... [LABELS ...] [TIMEOUT seconds]): a GoogleTest
# executable registered with CTest; each test may run 300 s unless TIMEOUT says.
# The time-out is also the tests' cost, so that a parallel run with no timing
# history yet starts the long whole-process tests first and no long test is
# left to run alone at the end.
function(uic_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LABELS;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  uic_link_program(${name})
  target_link_libraries(${name} PRIVATE uic_testkit GTest::gtest_main GTest::gtest GTest::gmock ${ARG_LIBS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
    COST ${ARG_TIMEOUT})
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
