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
# GCC 12 reports -Wrestrict inside libstdc++'s inlined string concatenation (std::operator+ of a
# literal and a string) where no overlap can occur (GCC bugs 105329, 105651); the call sites are
# ordinary code, so the warning is turned off for that compiler rather than worked around.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
# KSTV_WERROR: every warning in the project's own code is an error (CI turns it on through
# scripts/test). Third-party headers come in as system headers (imported targets), so only our
# code counts.
option(KSTV_WERROR "Treat warnings in the project's own code as errors" OFF)
if(KSTV_WERROR)
  add_compile_options(-Werror)
endif()
# Objects name their sources relative to the clone (debug information, __FILE__), so they are the
# same in every clone and ccache (CCACHE_BASEDIR, CCACHE_NOHASHDIR) hands one clone's to another.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
if(KSTV_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # gcc marks an AddressSanitizer build with __SANITIZE_ADDRESS__, which the sources test for (the
  # tests that watch the sanitizer's allocator); clang 14 does not, so the build says it (and
  # __SANITIZE_THREAD__ below, which keeps the CPU clones' resolvers out of a TSan build).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_definitions(__SANITIZE_ADDRESS__=1)
  endif()
elseif(KSTV_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_definitions(__SANITIZE_THREAD__=1)
  endif()
endif()
if(KSTV_SANITIZE)
  # The sanitizer builds are the test builds: line tables are all their reports need (-g1 keeps
  # functions, files and lines, not local variables), and mold (else lld) links their large
  # binaries several times faster than ld.bfd.
  set(KSTV_DEBUG_INFO "-g1" CACHE STRING "Debug information of the sanitizer builds (-g for a debugger)")
  add_compile_options($<$<CONFIG:Debug>:${KSTV_DEBUG_INFO}>)
  # -O0 by default; -DKSTV_SANITIZE_OPTIMIZE=-O1 for a clang test build that also makes the fuzz
  # programs (-DKSTV_FUZZ=ON), which need the speed (clang at -O1 compiles in about the time gcc
  # takes at -O0).
  set(KSTV_SANITIZE_OPTIMIZE -O0 CACHE STRING "Optimisation of the sanitizer builds' Debug configuration")
  add_compile_options($<$<CONFIG:Debug>:${KSTV_SANITIZE_OPTIMIZE}>)
  # The programs' own code (their cores, not the libraries they call) may take another level.
  set(KSTV_PROGRAM_OPTIMIZE ${KSTV_SANITIZE_OPTIMIZE} CACHE STRING
      "Optimisation of the programs' cores in the sanitizer builds' Debug configuration")
  find_program(KSTV_MOLD mold)
  find_program(KSTV_LLD ld.lld)
  if(KSTV_MOLD)
    add_link_options(-fuse-ld=mold)
  elseif(KSTV_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# kstv_pkg_modules(<prefix> <module>...): the imported target PkgConfig::<prefix> of the given
# pkg-config modules (all required). pkg_check_modules starts pkg-config about fifteen times a
# call, which made up most of a configure; here each module is asked once, however many folders
# name it, and <prefix> links the modules' shared targets.
function(kstv_pkg_modules prefix)
  if(TARGET PkgConfig::${prefix})
    return()
  endif()
  set(modules)
  foreach(module IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "KSTV_PKG_${module}" var)
    if(NOT TARGET PkgConfig::${var})
      pkg_check_modules(${var} REQUIRED IMPORTED_TARGET GLOBAL ${module})
    endif()
    list(APPEND modules PkgConfig::${var})
  endforeach()
  add_library(PkgConfig::${prefix} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(PkgConfig::${prefix} INTERFACE ${modules})
endfunction()

# kstv_add_subdirectories(<dir> [EXCLUDE names...]): adds every <dir>/<name> holding a CMakeLists.txt;
# a folder added later is picked up by the next build of an existing build folder.
function(kstv_add_subdirectories dir)
  cmake_parse_arguments(A "" "" "EXCLUDE" ${ARGN})
  file(GLOB children CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR}/${dir}/*)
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
  # clang links the sanitizer runtimes into programs only, so a sanitized library leaves their
  # symbols to be bound at load time.
  if(NOT (KSTV_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# kstv_library_internals(<name>): tests and benchmarks reach a library's internals through the static
# library kstv_<name>_internal, made of the very objects of libkstv_<name>.so: each source is
# compiled once for both. Takes every source the library's folder gives it, up to the folder's end.
function(kstv_library_internals name)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL kstv_split_library_objects [[${name}]])")
endfunction()

function(kstv_split_library_objects name)
  set(target kstv_${name})
  get_target_property(sources ${target} SOURCES)
  get_target_property(links ${target} LINK_LIBRARIES)
  add_library(${target}_objects OBJECT ${sources})
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES)
    get_target_property(value ${target} ${property})
    if(value)
      set_property(TARGET ${target}_objects PROPERTY ${property} "${value}")
    endif()
  endforeach()
  target_link_libraries(${target}_objects PRIVATE ${links})
  set_property(TARGET ${target} PROPERTY SOURCES $<TARGET_OBJECTS:${target}_objects>)
  add_library(${target}_internal STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${target}_objects>)
  target_include_directories(${target}_internal PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target}_internal PUBLIC ${links})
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

# kstv_program_core(<name> [LINKS ...] [PRIVATE_LINKS ...]): kstv_<name>_core, a program's own code
# as a static library: every .cpp of the area folders beside the calling file (core, paint, ...;
# the program's entry point beside them stays out), each area folder on the include path, compiled
# as program code. The program, its tests, the test drivers and the benchmarks all link it, so they
# run the code the program runs. LINKS are public, PRIVATE_LINKS private.
function(kstv_program_core name)
  cmake_parse_arguments(A "" "" "LINKS;PRIVATE_LINKS" ${ARGN})
  set(target kstv_${name}_core)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/*.cpp)
  file(GLOB areas LIST_DIRECTORIES true ${CMAKE_CURRENT_LIST_DIR}/*)
  list(FILTER areas EXCLUDE REGEX "\\.[a-z]+$")
  add_library(${target} STATIC EXCLUDE_FROM_ALL ${sources})
  kstv_program_code(${target})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/include ${areas})
  target_link_libraries(${target} PUBLIC ${A_LINKS} PRIVATE ${A_PRIVATE_LINKS})
endfunction()

# kstv_program_code(<target>): <target> is a program's core (the code behind its main window); in the
# sanitizer builds it is compiled at KSTV_PROGRAM_OPTIMIZE.
function(kstv_program_code target)
  if(KSTV_SANITIZE AND NOT KSTV_PROGRAM_OPTIMIZE STREQUAL KSTV_SANITIZE_OPTIMIZE)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:${KSTV_PROGRAM_OPTIMIZE}>)
  endif()
endfunction()

# kstv_test_code(<target>): <target>'s own sources are test code (a test, or a driver or stub a test
# starts). In the sanitizer builds they compile unoptimised and without the fuzzing coverage, and
# in the AddressSanitizer build without UBSan's checks of their own lines: the code they exercise,
# the libraries' and programs', keeps every check, and the test sources, two thirds of a test
# build's compile time at -O1, compile four times faster so. The binaries still run with both
# sanitizers' runtimes, and AddressSanitizer checks the tests' own memory accesses too.
function(kstv_test_code target)
  if(KSTV_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
    if(KSTV_SANITIZE STREQUAL "address")
      target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
    endif()
    if(KSTV_FUZZ)
      target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
    endif()
  endif()
endfunction()

# kstv_use_test_pch(<target>): in the clang sanitizer builds <target>'s sources compile with
# GoogleTest precompiled (tests/support/test_pch.hpp, about a second of every test batch's
# parsing). The header is compiled like test code, through cmake/compile-pch, which leaves no folder
# of the clone in it, so its bytes are the same in every clone. ccache takes the sources that use it
# only with the sloppiness below (it cannot see a __TIME__ or a #define read through the header),
# and in its depend mode, which keys an object by the compiler's own list of what it read: its
# preprocessor mode would look for the header's source, which the file does not name.
set(KSTV_TEST_PCH OFF)
set(KSTV_TEST_PCH_STAMP ${CMAKE_BINARY_DIR}/tests/test_pch.stamp)
if(KSTV_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(KSTV_TEST_PCH ON)
endif()
function(kstv_use_test_pch target)
  if(NOT KSTV_TEST_PCH)
    return()
  endif()
  if(NOT TARGET kstv_test_pch)
    set(header ${CMAKE_SOURCE_DIR}/tests/support/test_pch.hpp)
    add_library(kstv_test_pch OBJECT ${header})
    # A compiler of another version refuses the file: it is made again when the compiler changes.
    set_source_files_properties(${header} PROPERTIES LANGUAGE CXX OBJECT_DEPENDS ${CMAKE_CXX_COMPILER})
    target_link_libraries(kstv_test_pch PRIVATE GTest::gtest Threads::Threads)
    kstv_test_code(kstv_test_pch)
    # Compiled as the test programs are (an object library's default is -fPIC).
    target_compile_options(kstv_test_pch PRIVATE -fPIE)
    set_target_properties(kstv_test_pch PROPERTIES KSTV_UNITY OFF
                          CXX_COMPILER_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/compile-pch)
    # clang does not list the precompiled header among an object's dependencies: every object of
    # a target that uses it depends on a stamp made after it, once the sources are batched
    # (cmake/unity.cmake).
    add_custom_command(OUTPUT ${KSTV_TEST_PCH_STAMP} COMMAND ${CMAKE_COMMAND} -E touch ${KSTV_TEST_PCH_STAMP}
                       DEPENDS $<TARGET_OBJECTS:kstv_test_pch> VERBATIM)
    add_custom_target(kstv_test_pch_made DEPENDS ${KSTV_TEST_PCH_STAMP})
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kstv_test_pch_depends)
  endif()
  target_compile_options(${target} PRIVATE "SHELL:-include-pch $<TARGET_OBJECTS:kstv_test_pch>")
  add_dependencies(${target} kstv_test_pch_made)
  set_property(GLOBAL APPEND PROPERTY KSTV_TEST_PCH_USERS ${target})
  if(KSTV_CCACHE)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
                          "env;CCACHE_SLOPPINESS=pch_defines,time_macros;CCACHE_DEPEND=true;${KSTV_CCACHE}")
  endif()
endfunction()

function(kstv_test_pch_depends)
  get_property(users GLOBAL PROPERTY KSTV_TEST_PCH_USERS)
  foreach(target IN LISTS users)
    get_target_property(sources ${target} SOURCES)
    set_property(SOURCE ${sources} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
                 ${KSTV_TEST_PCH_STAMP})
  endforeach()
endfunction()

# kstv_test(<name> SOURCES ... [LINKS ...] [CONCURRENCY_SOURCES ...] [TIMEOUT s] [DEPENDS targets...]
#           [ENVIRONMENT NAME=value...]):
# the GoogleTest binary test_<name>, registered with CTest. CONCURRENCY_SOURCES form a second
# binary, test_<name>_concurrency, which also runs in the ThreadSanitizer build. DEPENDS are built
# before the test (resources, tools it starts); ENVIRONMENT is added to the test's environment
# (a name given again, such as LSAN_OPTIONS, takes the later value).
set(KSTV_CONCURRENCY_TARGETS "" CACHE INTERNAL "")
# Every test's environment: where the build and the sources are, and the leaks of system libraries
# LeakSanitizer is not to report (tests/lsan.supp; a test that names a file of its own lists them too).
set(KSTV_TEST_ENV "KSTV_BIN_DIR=${KSTV_BIN_DIR};KSTV_SOURCE_DIR=${CMAKE_SOURCE_DIR};LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
function(kstv_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LINKS;CONCURRENCY_SOURCES;DEPENDS;ENVIRONMENT" ${ARGN})
  if(NOT TARGET GTest::gtest)
    find_package(GTest REQUIRED)
  endif()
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
  # Every test binary's temporary root (tests/support/temp_dir.hpp), compiled once.
  if(made AND NOT TARGET kstv_test_root)
    add_library(kstv_test_root OBJECT ${CMAKE_SOURCE_DIR}/tests/support/test_root.cpp)
    target_include_directories(kstv_test_root PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    kstv_test_code(kstv_test_root)
  endif()
  foreach(t IN LISTS made)
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/tests
                                            ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${t} PRIVATE ${A_LINKS} kstv_test_root kstv_platform GTest::gtest GTest::gtest_main
                                       GTest::gmock Threads::Threads)
    kstv_test_code(${t})
    kstv_use_test_pch(${t})
    set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                          INSTALL_RPATH "$ORIGIN/../bin")
    add_test(NAME ${t} COMMAND ${t} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # ctest starts the costliest tests first; until a build folder has timings of its own, the
    # binary's share of source files (scaled by its time limit) stands in for its running time.
    get_target_property(t_sources ${t} SOURCES)
    list(LENGTH t_sources t_cost)
    math(EXPR t_cost "${t_cost} * ${A_TIMEOUT} / 300")
    set(t_env ${KSTV_TEST_ENV} ${A_ENVIRONMENT})
    set_tests_properties(${t} PROPERTIES TIMEOUT ${A_TIMEOUT} COST ${t_cost} ENVIRONMENT "${t_env}")
    if(A_DEPENDS)
      add_dependencies(${t} ${A_DEPENDS})
    endif()
  endforeach()
endfunction()

# kstv_test_driver(<name> SOURCES ... [LINKS ...]): a script-driven tool the tests start as a user
# would (calc-driver and the like), compiled as test code and put beside the tests; a test names it
# with kstv_test_built_file.
function(kstv_test_driver name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  kstv_test_code(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LINKS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                           INSTALL_RPATH "$ORIGIN/../bin")
endfunction()

# Tests find what the build made at run time, never through a build or source folder compiled in:
# an absolute path in a definition would make every object of the test differ between clones.
# kstv_test_built_file(<target> <MACRO> <built target>): <MACRO> expands to the full path of
# <built target>'s file (a const char*), found under the build folder of the running test; the
# file is built before <target>.
function(kstv_test_built_file target macro built)
  add_dependencies(${target} ${built})
  target_compile_options(${target} PRIVATE "SHELL:-include support/build_paths.hpp")
  target_compile_definitions(${target} PRIVATE
    "${macro}=::kstv::test::built_file(\"$<PATH:RELATIVE_PATH,$<TARGET_FILE:${built}>,${CMAKE_BINARY_DIR}>\")")
endfunction()

# kstv_test_source_paths(<target> <MACRO> [paths...]): <MACRO> expands to the given files of the
# source folder joined by '|' (a const char*), or to the source folder itself when none is given.
function(kstv_test_source_paths target macro)
  set(relative)
  foreach(path IN LISTS ARGN)
    if(IS_ABSOLUTE "${path}")
      file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${path})
    endif()
    list(APPEND relative ${path})
  endforeach()
  string(REPLACE ";" "|" joined "${relative}")
  target_compile_options(${target} PRIVATE "SHELL:-include support/build_paths.hpp")
  target_compile_definitions(${target} PRIVATE "${macro}=::kstv::test::source_paths(\"${joined}\")")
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
