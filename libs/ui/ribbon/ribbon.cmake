# The ribbon of kstv_ui: theme, record, layout, painter, hit tests, icons and visual checks.
target_sources(kstv_ui PRIVATE
  ribbon/checks.cpp
  ribbon/draw.cpp
  ribbon/icons.cpp
  ribbon/ribbon_calls.cpp
  ribbon/ribbon_hit.cpp
  ribbon/ribbon_input.cpp
  ribbon/ribbon_layout.cpp
  ribbon/ribbon_model.cpp
  ribbon/ribbon_painter.cpp
  ribbon/ribbon_window.cpp
  ribbon/samples.cpp
  ribbon/theme.cpp
  ribbon/vector_icons.cpp)

# Tests and benchmarks reach the toolkit's internals (the ribbon record, its hit tests, the
# stand-in window registry) through a static copy of every kstv_ui source, built only on demand.
if(KSTV_TESTS OR KSTV_BENCH)
  get_target_property(kstv_ui_all_sources kstv_ui SOURCES)
  get_target_property(kstv_ui_all_links kstv_ui LINK_LIBRARIES)
  add_library(kstv_ui_internal STATIC EXCLUDE_FROM_ALL ${kstv_ui_all_sources})
  target_include_directories(kstv_ui_internal PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(kstv_ui_internal PRIVATE KSTV_BUILDING_LIBRARY)
  target_link_libraries(kstv_ui_internal PUBLIC ${kstv_ui_all_links})
endif()
