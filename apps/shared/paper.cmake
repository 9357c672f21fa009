# kstv_paper (kestova::paper): what the programs' paper outputs share: the page recording that a
# screen painter paints into and that is drawn again onto PDF pages. Included by each program's
# core and by the tests that need it.
if(NOT TARGET kstv_paper)
  add_library(kstv_paper STATIC EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/paper/page_recording.cpp
    ${CMAKE_CURRENT_LIST_DIR}/paper/picture_files.cpp)
  kstv_program_code(kstv_paper)
  target_include_directories(kstv_paper PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(kstv_paper PUBLIC kstv_platform kstv_ui kstv_pdf)
endif()
