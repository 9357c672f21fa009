# kstv_calc_core: the spreadsheet's own code as a static library, so the program, its tests, the
# test driver and the benchmarks all link the code the program runs. Included by apps/calc and,
# when the programs are not configured, by the tests and benchmarks that need it.
if(NOT TARGET kstv_calc_core)
  find_package(spdlog REQUIRED)
  find_package(nlohmann_json REQUIRED)
  set(kstv_calc_dir ${CMAKE_CURRENT_LIST_DIR})
  add_library(kstv_calc_core STATIC EXCLUDE_FROM_ALL
    ${kstv_calc_dir}/assistant_seam.cpp
    ${kstv_calc_dir}/calc_log.cpp
    ${kstv_calc_dir}/cell_layer.cpp
    ${kstv_calc_dir}/display_text.cpp
    ${kstv_calc_dir}/editing.cpp
    ${kstv_calc_dir}/function_catalog.cpp
    ${kstv_calc_dir}/geometry.cpp
    ${kstv_calc_dir}/grid_bars.cpp
    ${kstv_calc_dir}/grid_paint.cpp
    ${kstv_calc_dir}/input.cpp
    ${kstv_calc_dir}/main_window.cpp
    ${kstv_calc_dir}/number_format.cpp
    ${kstv_calc_dir}/program.cpp
    ${kstv_calc_dir}/ribbon_table.cpp
    ${kstv_calc_dir}/selection.cpp
    ${kstv_calc_dir}/service_cache.cpp
    ${kstv_calc_dir}/sheets.cpp
    ${kstv_calc_dir}/text_helpers.cpp
    ${kstv_calc_dir}/ui_language.cpp
    ${kstv_calc_dir}/workbook_helpers.cpp)
  target_include_directories(kstv_calc_core PUBLIC ${CMAKE_SOURCE_DIR}/include ${kstv_calc_dir})
  target_link_libraries(kstv_calc_core
    PUBLIC kstv_runtime kstv_task kstv_ui kstv_compute kstv_platform
    PRIVATE spdlog::spdlog_header_only nlohmann_json::nlohmann_json)
endif()
