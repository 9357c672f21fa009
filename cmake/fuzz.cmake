# Coverage-guided fuzz targets (fuzz/<target>/).
#
# KSTV_FUZZ=ON (clang-14): every library is instrumented for libFuzzer and built with
# AddressSanitizer + UBSan, and each kstv_fuzz_target() is a libFuzzer program fuzz_<target>.
# The test builds link each harness with a small replay driver, registered with CTest as
# fuzz_replay_<target>: it runs the target's own seeds and every kept regression input under
# tests/<lib>/regressions/<target>/. Both programs of a target link the same harness objects, so a
# clang test build with KSTV_FUZZ set compiles the libraries once for the tests and the fuzz
# programs.
option(KSTV_FUZZ "Build the libFuzzer targets (clang, ASan + UBSan)" OFF)
if(KSTV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KSTV_FUZZ needs clang (scripts/fuzz configures clang-14)")
  endif()
  set(KSTV_SANITIZE "address" CACHE STRING "" FORCE)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_compile_definitions(KSTV_FUZZING_BUILD)
endif()
add_custom_target(fuzz_targets)

# kstv_fuzz_target(<name> SOURCES ... [LINKS ...] [INCLUDES ...] [DEFINITIONS ...]
#                   [REGRESSIONS <dir under tests/>]).
function(kstv_fuzz_target name)
  cmake_parse_arguments(A "" "REGRESSIONS" "SOURCES;LINKS;INCLUDES;DEFINITIONS" ${ARGN})
  set(replay OFF)
  if(KSTV_TESTS AND NOT KSTV_SANITIZE STREQUAL "thread")
    set(replay ON)
  endif()
  if(NOT KSTV_FUZZ AND NOT replay)
    return()
  endif()
  # The support code and the replay driver are the same for every target: compiled once.
  if(NOT TARGET kstv_fuzz_support)
    kstv_pkg_modules(KSTV_FUZZ_ZIP libzip)
    add_library(kstv_fuzz_support OBJECT ${CMAKE_SOURCE_DIR}/fuzz/support/fuzz_support.cpp)
    target_include_directories(kstv_fuzz_support PUBLIC ${CMAKE_SOURCE_DIR}/fuzz/support)
    target_link_libraries(kstv_fuzz_support PUBLIC PkgConfig::KSTV_FUZZ_ZIP)
    add_library(kstv_fuzz_replay_main OBJECT ${CMAKE_SOURCE_DIR}/fuzz/support/replay_main.cpp)
    target_include_directories(kstv_fuzz_replay_main PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/support)
  endif()
  set(h fuzz_${name}_harness)
  add_library(${h} OBJECT ${A_SOURCES})
  target_include_directories(${h} PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/fuzz/support ${CMAKE_SOURCE_DIR}/tests
                                         ${CMAKE_CURRENT_SOURCE_DIR} ${A_INCLUDES})
  target_compile_definitions(${h} PRIVATE ${A_DEFINITIONS})
  target_link_libraries(${h} PUBLIC ${A_LINKS} kstv_platform kstv_fuzz_support Threads::Threads)
  set(made)
  if(KSTV_FUZZ)
    add_executable(fuzz_${name})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_targets fuzz_${name})
    list(APPEND made fuzz_${name})
  endif()
  if(replay)
    add_executable(fuzz_replay_${name} $<TARGET_OBJECTS:kstv_fuzz_replay_main>)
    list(APPEND made fuzz_replay_${name})
    set(dirs)
    if(A_REGRESSIONS)
      set(dirs ${CMAKE_SOURCE_DIR}/tests/${A_REGRESSIONS})
    endif()
    add_test(NAME fuzz_replay_${name} COMMAND fuzz_replay_${name} ${dirs} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(fuzz_replay_${name} PROPERTIES TIMEOUT 600
                         ENVIRONMENT "${KSTV_TEST_ENV}")
  endif()
  foreach(t IN LISTS made)
    target_link_libraries(${t} PRIVATE ${h} kstv_fuzz_support)
    set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz
                                          INSTALL_RPATH "$ORIGIN/../bin")
  endforeach()
endfunction()
