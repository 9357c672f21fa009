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
# stand-in window registry) through kstv_ui_internal, the library's own objects.
kstv_library_internals(ui)

# The named ribbon icons. Each program keeps the icon names of its ribbon table in a list next to
# it (apps/<program>/.../ribbon_icons.txt); kstv-ribbon-icons draws every listed name into
# build/bin/icons/<name>.png beside the programs, and a listed name without a picture fails the
# build. A new program's ribbon plugs in by adding its list.
# The pictures are a library of their own, drawn over the indexed drawings and the canvas calls:
# the renderer and the tests take those from kstv_ui_internal.
add_library(kstv_ribbon_icon_art STATIC EXCLUDE_FROM_ALL ribbon/named_icons.cpp)
target_include_directories(kstv_ribbon_icon_art PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kstv_ribbon_icon_art PUBLIC PkgConfig::KSTV_UI_DEPS)
add_executable(kstv_ribbon_icons ribbon/icon_render.cpp)
target_link_libraries(kstv_ribbon_icons PRIVATE kstv_ribbon_icon_art kstv_ui kstv_ui_internal)
set_target_properties(kstv_ribbon_icons PROPERTIES OUTPUT_NAME kstv-ribbon-icons
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools INSTALL_RPATH "$ORIGIN/../bin")

file(GLOB_RECURSE kstv_icon_lists CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/apps/ribbon_icons.txt)
list(SORT kstv_icon_lists)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kstv_icon_lists})
set(kstv_icon_files)
foreach(icon_list IN LISTS kstv_icon_lists)
  file(STRINGS ${icon_list} icon_lines)
  foreach(icon_line IN LISTS icon_lines)
    string(REGEX REPLACE "#.*" "" icon_line "${icon_line}")
    string(STRIP "${icon_line}" icon_line)
    if(icon_line)
      list(APPEND kstv_icon_files ${KSTV_BIN_DIR}/icons/${icon_line}.png)
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES kstv_icon_files)
# The tests and the probe read the same lists.
set(KSTV_RIBBON_ICON_LISTS "${kstv_icon_lists}" CACHE INTERNAL "The programs' ribbon icon lists")
add_custom_target(kstv_icons)
if(kstv_icon_files)
  add_custom_command(OUTPUT ${kstv_icon_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KSTV_BIN_DIR}/icons
    COMMAND ${CMAKE_COMMAND} -E env --unset=LD_PRELOAD ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:kstv_ribbon_icons>
            ${KSTV_BIN_DIR}/icons ${kstv_icon_lists}
    DEPENDS kstv_ribbon_icons ${kstv_icon_lists}
    COMMENT "Drawing the ribbon icons into ${KSTV_BIN_DIR}/icons"
    VERBATIM)
  add_custom_target(kstv_icon_files DEPENDS ${kstv_icon_files})
  add_dependencies(kstv_icons kstv_icon_files)
endif()
add_dependencies(kstv_resources kstv_icons)
