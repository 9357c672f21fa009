# kstv_llm_writer: the project's GGUF writer and quantizers, shared by the kstv-llm tool, the
# tests and the benchmarks. Included from each of them; defined once.
if(NOT TARGET kstv_llm_writer)
  add_library(kstv_llm_writer STATIC
    ${CMAKE_SOURCE_DIR}/tools/llm/gguf_writer.cpp
    ${CMAKE_SOURCE_DIR}/tools/llm/gguf_writer_remove.cpp
    ${CMAKE_SOURCE_DIR}/tools/llm/quantize.cpp
    ${CMAKE_SOURCE_DIR}/tools/llm/tiny_model.cpp)
  target_include_directories(kstv_llm_writer PUBLIC ${CMAKE_SOURCE_DIR}/tools/llm)
  target_link_libraries(kstv_llm_writer PUBLIC kstv_llm_core)
endif()
