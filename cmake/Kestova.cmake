# Build helpers: one call declares a library, a program, a tool, a test or a benchmark.

set(KSTV_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${KSTV_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${KSTV_BIN_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
# Programs and libraries find their libraries beside themselves.
set(CMAKE_BUILD_RPATH "$ORIGIN")
set(CMAKE_INSTALL_RPATH "$ORIGIN")
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

find_program(KSTV_CCACHE ccache)
if(KSTV_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${KSTV_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KSTV_CCACHE})
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(KSTV_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(KSTV_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# kstv_add_subdirectories(<dir> [EXCLUDE names...]): adds every <dir>/<name> holding a CMakeLists.txt.
function(kstv_add_subdirectories dir)
  cmake_parse_arguments(A "" "" "EXCLUDE" ${ARGN})
  file(GLOB children RELATIVE ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(child IN_LIST A_EXCLUDE)
      continue()
    endif()
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# Folder order does not matter: links to kstv_* targets are resolved by name at generate time.

# kstv_library(<name> SOURCES ... [LINKS ...] [PUBLIC_LINKS ...]): the shared library libkstv_<name>.so,
# exporting only what KSTV_API marks. Links are private; public headers carry no dependency.
function(kstv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS;PUBLIC_LINKS" ${ARGN})
  set(target kstv_${name})
  add_library(${target} SHARED ${A_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/include
                                        PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE KSTV_BUILDING_LIBRARY)
  target_link_libraries(${target} PRIVATE kstv_platform ${A_LINKS} PUBLIC ${A_PUBLIC_LINKS})
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
endfunction()

# The UI-string files and icons, copied into build/bin/i18n and build/bin/icons on every build.
add_custom_target(kstv_resources ALL
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DDST=${KSTV_BIN_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/copy_resources.cmake
  COMMENT "Copying resources beside the programs")

# kstv_program(<name> SOURCES ... [LINKS ...]): an executable in build/bin, with the resources beside it.
function(kstv_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE kstv_platform ${A_LINKS})
  add_dependencies(${name} kstv_resources)
endfunction()

# kstv_test(<name> SOURCES ... [LINKS ...] [CONCURRENCY_SOURCES ...] [TIMEOUT s]):
# the GoogleTest binary test_<name>, registered with CTest. CONCURRENCY_SOURCES form a second
# binary, test_<name>_concurrency, which also runs in the ThreadSanitizer build.
set(KSTV_CONCURRENCY_TARGETS "" CACHE INTERNAL "")
function(kstv_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LINKS;CONCURRENCY_SOURCES" ${ARGN})
  find_package(GTest REQUIRED)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set(made)
  if(A_SOURCES AND NOT KSTV_SANITIZE STREQUAL "thread")
    add_executable(test_${name} ${A_SOURCES})
    list(APPEND made test_${name})
  endif()
  if(A_CONCURRENCY_SOURCES)
    add_executable(test_${name}_concurrency ${A_CONCURRENCY_SOURCES})
    list(APPEND made test_${name}_concurrency)
    set(KSTV_CONCURRENCY_TARGETS ${KSTV_CONCURRENCY_TARGETS} test_${name}_concurrency CACHE INTERNAL "")
  endif()
  foreach(t IN LISTS made)
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/tests
                                            ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${t} PRIVATE ${A_LINKS} kstv_platform GTest::gtest GTest::gtest_main
                                       GTest::gmock Threads::Threads)
    set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                          INSTALL_RPATH "$ORIGIN/../bin")
    add_test(NAME ${t} COMMAND ${t} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_tests_properties(${t} PROPERTIES TIMEOUT ${A_TIMEOUT}
                         ENVIRONMENT "KSTV_BIN_DIR=${KSTV_BIN_DIR};KSTV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endforeach()
endfunction()

function(kstv_finish_concurrency_tests)
  add_custom_target(concurrency_tests)
  if(KSTV_CONCURRENCY_TARGETS)
    add_dependencies(concurrency_tests ${KSTV_CONCURRENCY_TARGETS})
  endif()
endfunction()

# kstv_benchmark(<name> SOURCES ... [LINKS ...]): a Google Benchmark binary bench_<name>.
function(kstv_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${name} ${A_SOURCES})
  target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/bench
                                                   ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(bench_${name} PRIVATE ${A_LINKS} kstv_platform benchmark::benchmark Threads::Threads)
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
                                                 INSTALL_RPATH "$ORIGIN/../bin")
endfunction()
