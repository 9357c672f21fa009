# kstv_assistant_shared (kestova::assistant): what the assistants of the launcher's chat, the
# spreadsheet and the presentation program share: files attached as context (documents read as
# text, pictures described), the answer a request streams into and the place of the learn stores.
# Included by each program's core and by the tests that need it.
if(NOT TARGET kstv_assistant_shared)
  set(kstv_assistant_shared_dir ${CMAKE_CURRENT_LIST_DIR}/assistant)
  add_library(kstv_assistant_shared STATIC EXCLUDE_FROM_ALL ${kstv_assistant_shared_dir}/attachments.cpp
              ${kstv_assistant_shared_dir}/learn_store.cpp ${kstv_assistant_shared_dir}/streamed_answer.cpp)
  kstv_program_code(kstv_assistant_shared)
  target_include_directories(kstv_assistant_shared PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(kstv_assistant_shared PUBLIC kstv_ui kstv_fmt_ooxml kstv_format kstv_pdf kstv_platform)
endif()
