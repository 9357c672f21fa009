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
  LINKS kstv_ribbon_icon_art kstv_ui_internal kstv_runtime
  DEPENDS kstv_icons
  # The window cases run headless on SDL's offscreen video driver.
  ENVIRONMENT SDL_VIDEODRIVER=offscreen)
if(TARGET test_ui_ribbon)
  kstv_test_driver(ribbon_probe SOURCES ribbon_probe.cpp LINKS kstv_ui)
  kstv_test_source_paths(ribbon_probe KSTV_RIBBON_ICON_LISTS ${KSTV_RIBBON_ICON_LISTS})
  kstv_test_built_file(test_ui_ribbon KSTV_RIBBON_PROBE ribbon_probe)
  kstv_test_built_file(test_ui_ribbon KSTV_RIBBON_ICONS_TOOL kstv_ribbon_icons)
  kstv_test_source_paths(test_ui_ribbon KSTV_RIBBON_ICON_LISTS ${KSTV_RIBBON_ICON_LISTS})
endif()
