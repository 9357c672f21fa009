# Batched compiles: each target's C++ sources are compiled a few at a time
# as one object (a file in the target's build folder that includes them), so the headers, the
# templates and the sanitizer instrumentation they share are compiled once per batch instead of
# once per source. The batch files name their sources relative to themselves, so they are the same
# in every clone and ccache hands one clone's objects to another (CMake's own unity build writes
# absolute paths).
#
# KSTV_UNITY_BATCH: sources per batch (0 or 1 compiles every source on its own). The sanitizer
# builds (address, thread and the fuzz build) batch by default; plain Debug and Release builds
# compile source by source, so an editor's build rebuilds only the file touched.
# Every .cpp of a target may share a batch with any other of the same target: names of file scope
# (unnamed-namespace helpers, static functions and constants, using-declarations) must not be
# given to different things by two sources of one target. scripts/unity-check lists the batches
# that break this rule. Only a source that truly cannot share (its own target attributes) goes on
# the list below, or its target on the list of targets (or sets its property KSTV_UNITY to OFF).
# Bigger batches pay for long: most of a batch's time goes to the code every source of it
# instantiates again (the standard containers, fmt, the JSON and XML readers), which is compiled
# once per batch. Under the sanitizers 32 sources in one batch took 2.4 times less CPU than four
# batches of 8, and 64 another fifth less, at some 0.7 GB a compile.
if(KSTV_SANITIZE)
  set(kstv_unity_default 64)
else()
  set(kstv_unity_default 0)
endif()
set(KSTV_UNITY_BATCH ${kstv_unity_default} CACHE STRING "C++ sources per batched compile (0: none)")

# Sources compiled on their own (paths from the source folder; regular expressions).
set(KSTV_UNITY_ALONE
  # CPU-specific kernels: each file has its own target attributes and same-named helpers.
  "libs/llm/kernels_.*\\.cpp" "libs/llm/quant_dot_.*\\.cpp" "libs/llm/.*avx.*\\.cpp" libs/llm/vector_math.cpp
  # Test fixtures that repeat another test's fixture names (each test's reading is its own).
  tests/llm/numpy_reference_test.cpp
  tests/query/row_steps_test.cpp
  tests/render/dirty_set_test.cpp)
# Targets whose sources are all compiled on their own (none today; the compute tests keep their
# table rows, each named Case, in a namespace named after the file).
set(KSTV_UNITY_TARGETS_ALONE)
list(JOIN KSTV_UNITY_ALONE "|" kstv_unity_alone_pattern)
set(kstv_unity_alone_pattern "^${CMAKE_SOURCE_DIR}/(${kstv_unity_alone_pattern})$")

# Sources that carry their own compile settings keep their own object.
set(KSTV_UNITY_SOURCE_PROPERTIES COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
    SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY)

function(kstv_unity_target target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    return()
  endif()
  get_target_property(imported ${target} IMPORTED)
  get_target_property(wanted ${target} KSTV_UNITY)
  if(imported OR (NOT wanted STREQUAL "wanted-NOTFOUND" AND NOT wanted) OR target IN_LIST KSTV_UNITY_TARGETS_ALONE)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(kept)
  set(batched)
  foreach(src IN LISTS sources)
    set(path ${src})
    if(NOT src MATCHES "\\$<")
      if(NOT IS_ABSOLUTE "${src}")
        set(path ${source_dir}/${src})
      endif()
      cmake_path(NORMAL_PATH path)
    endif()
    set(alone FALSE)
    if(src MATCHES "\\$<" OR NOT path MATCHES "\\.(cpp|cc|cxx)$" OR NOT EXISTS "${path}")
      set(alone TRUE)
    elseif(path MATCHES "^${CMAKE_BINARY_DIR}/" OR path MATCHES "${kstv_unity_alone_pattern}")
      set(alone TRUE)
    else()
      foreach(property IN LISTS KSTV_UNITY_SOURCE_PROPERTIES ITEMS KSTV_UNITY)
        get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
        if(property STREQUAL "KSTV_UNITY" AND NOT value STREQUAL "NOTFOUND" AND NOT value)
          set(alone TRUE)
        elseif(NOT property STREQUAL "KSTV_UNITY" AND value)
          set(alone TRUE)
        endif()
      endforeach()
    endif()
    if(alone)
      list(APPEND kept ${src})
    else()
      list(APPEND batched ${path})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  set(dir ${binary_dir}/batches)
  set(index 0)
  set(made)
  while(batched)
    list(LENGTH batched left)
    if(left GREATER KSTV_UNITY_BATCH)
      set(take ${KSTV_UNITY_BATCH})
    else()
      set(take ${left})
    endif()
    list(SUBLIST batched 0 ${take} batch)
    if(take EQUAL left)
      set(batched)
    else()
      list(SUBLIST batched ${take} -1 batched)
    endif()
    set(file ${dir}/${target}_${index}.cpp)
    set(content "// Generated by the build: sources of ${target} compiled as one object.\n")
    foreach(path IN LISTS batch)
      file(RELATIVE_PATH relative ${dir} ${path})
      string(APPEND content "#include \"${relative}\"\n")
    endforeach()
    file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
    list(APPEND made ${file})
    math(EXPR index "${index} + 1")
  endwhile()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${made})
  # A test fixture in an unnamed namespace of an included source is no fault of the batch.
  set_property(TARGET ${target} APPEND PROPERTY COMPILE_OPTIONS $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
endfunction()

function(kstv_unity_directory dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    kstv_unity_target(${target})
  endforeach()
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    kstv_unity_directory(${child})
  endforeach()
endfunction()

# Runs once every folder is read (and every library's objects are split off).
function(kstv_unity_all)
  if(KSTV_UNITY_BATCH GREATER 1)
    kstv_unity_directory(${CMAKE_SOURCE_DIR})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kstv_unity_all)
