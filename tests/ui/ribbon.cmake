# The ribbon's tests: the record, the ribbon calls on stand-in windows, layout, painter, hit tests,
# icons and the visual checks. They link a static copy of kstv_ui to reach its internals. Icon
# cases run the probe in a process of their own, because the icon cache lives for the process.
kstv_test(ui_ribbon
  SOURCES
    ribbon_calls_test.cpp
    ribbon_icons_test.cpp
    ribbon_input_test.cpp
    ribbon_layout_test.cpp
    ribbon_model_test.cpp
    ribbon_paint_test.cpp
    ribbon_checks_test.cpp
    ribbon_named_icons_test.cpp
  CONCURRENCY_SOURCES ribbon_concurrency_test.cpp
  LINKS kstv_ribbon_icon_art kstv_ui_internal kstv_runtime)
# The window cases run headless on SDL's offscreen video driver.
foreach(t test_ui_ribbon test_ui_ribbon_concurrency)
  if(TARGET ${t})
    get_test_property(${t} ENVIRONMENT kstv_ribbon_env)
    set_tests_properties(${t} PROPERTIES ENVIRONMENT "${kstv_ribbon_env};SDL_VIDEODRIVER=offscreen")
  endif()
endforeach()
if(TARGET test_ui_ribbon)
  add_executable(ribbon_probe ribbon_probe.cpp)
  kstv_test_code(ribbon_probe)
  target_include_directories(ribbon_probe PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(ribbon_probe PRIVATE kstv_ui)
  kstv_test_source_paths(ribbon_probe KSTV_RIBBON_ICON_LISTS ${KSTV_RIBBON_ICON_LISTS})
  set_target_properties(ribbon_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                                INSTALL_RPATH "$ORIGIN/../bin")
  add_dependencies(test_ui_ribbon ribbon_probe kstv_icons)
  kstv_test_built_file(test_ui_ribbon KSTV_RIBBON_PROBE ribbon_probe)
  kstv_test_built_file(test_ui_ribbon KSTV_RIBBON_ICONS_TOOL kstv_ribbon_icons)
  kstv_test_source_paths(test_ui_ribbon KSTV_RIBBON_ICON_LISTS ${KSTV_RIBBON_ICON_LISTS})
endif()
