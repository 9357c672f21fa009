# Batched compiles: each target's C++ sources are compiled a few at a time
# as one object (a file in the target's build folder that includes them), so the headers, the
# templates and the sanitizer instrumentation they share are compiled once per batch instead of
# once per source. The batch files name their sources relative to themselves, so they are the same
# in every clone and ccache hands one clone's objects to another (CMake's own unity build writes
# absolute paths).
#
# KSTV_UNITY_BATCH: sources per batch (0 or 1 compiles every source on its own); the
# ThreadSanitizer build batches by default, the others with -DKSTV_UNITY_BATCH=8. A source that
# cannot share a file with the others of its target (it gives a name of its own file scope to
# something else than another source does: "redefinition of" in a batch) goes on the list below,
# or its target goes on the list of targets below (or sets its property KSTV_UNITY to OFF).
if(KSTV_SANITIZE STREQUAL "thread")
  set(kstv_unity_default 8)
else()
  set(kstv_unity_default 0)
endif()
set(KSTV_UNITY_BATCH ${kstv_unity_default} CACHE STRING "C++ sources per batched compile (0: none)")

# Sources compiled on their own (paths from the source folder; regular expressions).
set(KSTV_UNITY_ALONE
  # CPU-specific kernels: each file has its own target attributes and same-named helpers.
  "libs/llm/kernels_.*\\.cpp" "libs/llm/quant_dot_.*\\.cpp" "libs/llm/.*avx.*\\.cpp" libs/llm/vector_math.cpp
  apps/calc/files/file_support.cpp
  apps/calc/paint/cell_layer.cpp
  apps/calc/paint/grid_paint.cpp
  apps/writer/shell/command_table.cpp
  libs/ai/chat.cpp
  libs/cloud/json_text.cpp
  libs/compute/functions/conversion_functions.cpp
  libs/compute/functions/date_functions.cpp
  libs/compute/kernels/day_count.cpp
  libs/fmt_ooxml/iso_date.cpp
  libs/fmt_ooxml/lenient_number.cpp
  libs/fmt_ooxml/ooxml_api.cpp
  libs/fmt_ooxml/pptx_api.cpp
  libs/fmt_ooxml/pptx_slide_writer.cpp
  libs/llm/tokenizer_bpe.cpp
  libs/local/json_text.cpp
  libs/ui/dialogs/dialog_text.cpp
  libs/ui/ribbon/ribbon_calls.cpp
  tests/compute/character_and_sheet_info_test.cpp
  tests/compute/hypothesis_tests_test.cpp
  tests/compute/order_and_moment_test.cpp
  tests/compute/search_functions_test.cpp
  tests/crypto/crypto_interop_test.cpp
  tests/llm/numpy_reference_test.cpp
  tests/pdf/extract_hostile_test.cpp
  tests/render/dirty_set_test.cpp
  tests/support/http_file_server.cpp
  tests/text/wrap_test.cpp
  tests/ui/image_hostile_test.cpp)
# Targets whose sources are all compiled on their own (most compute tests have a Case of their own;
# the spreadsheet's area files reuse the names of their file-scope helpers).
set(KSTV_UNITY_TARGETS_ALONE test_compute kstv_calc_core)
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
