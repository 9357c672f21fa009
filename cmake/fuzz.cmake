# Coverage-guided fuzz targets (fuzz/<target>/).
#
# KSTV_FUZZ=ON (build-fuzz, clang-14): every library is instrumented for libFuzzer and built with
# AddressSanitizer + UBSan, and each kstv_fuzz_target() is a libFuzzer program fuzz_<target>.
# Ordinary test builds instead link each harness with a small replay driver, registered with CTest
# as fuzz_replay_<target>: it runs the target's own seeds and every kept regression input under
# tests/<lib>/regressions/<target>/.
option(KSTV_FUZZ "Build the libFuzzer targets (clang, ASan + UBSan)" OFF)
if(KSTV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KSTV_FUZZ needs clang (scripts/fuzz configures clang-14)")
  endif()
  set(KSTV_SANITIZE "address" CACHE STRING "" FORCE)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_compile_definitions(KSTV_FUZZING_BUILD)
  # The sanitizer runtimes live in the fuzz programs, so the shared libraries keep references to
  # them open until load time: their -Wl,--no-undefined is dropped once every folder is read.
  function(kstv_fuzz_relax_libraries)
    file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/libs/*)
    foreach(dir IN LISTS dirs)
      if(NOT EXISTS ${dir}/CMakeLists.txt)
        continue()
      endif()
      get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
      foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "SHARED_LIBRARY")
          get_target_property(opts ${t} LINK_OPTIONS)
          if(opts)
            list(REMOVE_ITEM opts -Wl,--no-undefined)
            set_target_properties(${t} PROPERTIES LINK_OPTIONS "${opts}")
          endif()
        endif()
      endforeach()
    endforeach()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kstv_fuzz_relax_libraries)
endif()
add_custom_target(fuzz_targets)

# kstv_fuzz_target(<name> SOURCES ... [LINKS ...] [INCLUDES ...] [DEFINITIONS ...]
#                   [REGRESSIONS <dir under tests/>]).
function(kstv_fuzz_target name)
  cmake_parse_arguments(A "" "REGRESSIONS" "SOURCES;LINKS;INCLUDES;DEFINITIONS" ${ARGN})
  if(KSTV_FUZZ)
    set(t fuzz_${name})
    add_executable(${t} ${A_SOURCES})
    target_link_options(${t} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_targets ${t})
  elseif(KSTV_TESTS AND NOT KSTV_SANITIZE STREQUAL "thread")
    set(t fuzz_replay_${name})
    add_executable(${t} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/support/replay_main.cpp)
  else()
    return()
  endif()
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/fuzz/support ${CMAKE_SOURCE_DIR}/tests
                                          ${CMAKE_CURRENT_SOURCE_DIR} ${A_INCLUDES})
  target_compile_definitions(${t} PRIVATE ${A_DEFINITIONS})
  target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/support/fuzz_support.cpp)
  if(NOT TARGET PkgConfig::KSTV_FUZZ_ZIP)
    kstv_pkg_modules(KSTV_FUZZ_ZIP libzip)
  endif()
  target_link_libraries(${t} PRIVATE ${A_LINKS} kstv_platform PkgConfig::KSTV_FUZZ_ZIP Threads::Threads)
  set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz
                                        INSTALL_RPATH "$ORIGIN/../bin")
  if(NOT KSTV_FUZZ)
    set(dirs)
    if(A_REGRESSIONS)
      set(dirs ${CMAKE_SOURCE_DIR}/tests/${A_REGRESSIONS})
    endif()
    add_test(NAME ${t} COMMAND ${t} ${dirs} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${t} PROPERTIES TIMEOUT 600
                         ENVIRONMENT "KSTV_BIN_DIR=${KSTV_BIN_DIR};KSTV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endif()
endfunction()
