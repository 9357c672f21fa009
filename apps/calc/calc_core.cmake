# kstv_calc_core: the spreadsheet's own code as a static library, so the program, its tests, the
# test driver and the benchmarks all link the code the program runs. Included by apps/calc and,
# when the programs are not configured, by the tests and benchmarks that need it.
include(${CMAKE_SOURCE_DIR}/apps/shared/app_shell.cmake)
include(${CMAKE_SOURCE_DIR}/apps/shared/assistant.cmake)
if(NOT TARGET kstv_calc_core)
  find_package(spdlog REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(PkgConfig REQUIRED)
  # More Fonts lists the families fontconfig knows.
  kstv_pkg_modules(KSTV_CALC_FONTCONFIG fontconfig)
  set(kstv_calc_dir ${CMAKE_CURRENT_LIST_DIR})
  # Every .cpp of the area folders (core, paint, input, files, format, data, objects, assistant,
  # review, pages); the program's entry point lies beside them.
  file(GLOB kstv_calc_sources CONFIGURE_DEPENDS ${kstv_calc_dir}/*/*.cpp)
  file(GLOB kstv_calc_areas LIST_DIRECTORIES true ${kstv_calc_dir}/*)
  list(FILTER kstv_calc_areas EXCLUDE REGEX "\\.[a-z]+$")
  add_library(kstv_calc_core STATIC EXCLUDE_FROM_ALL ${kstv_calc_sources})
  kstv_builtin_ui_texts(kstv_calc_core calc)
  kstv_program_code(kstv_calc_core)
  target_include_directories(kstv_calc_core PUBLIC ${CMAKE_SOURCE_DIR}/include ${kstv_calc_areas})
  target_link_libraries(kstv_calc_core
    PUBLIC kstv_app_shell kstv_runtime kstv_task kstv_ui kstv_compute kstv_platform kstv_io kstv_fmt_ooxml kstv_pdf kstv_crypto kstv_query
         kstv_platform_print
    PRIVATE spdlog::spdlog_header_only nlohmann_json::nlohmann_json PkgConfig::KSTV_CALC_FONTCONFIG)
  # The assistant: its libraries and the attachment rules it shares with the launcher's chat.
  target_link_libraries(kstv_calc_core PUBLIC kstv_assistant_shared kstv_ai kstv_assist kstv_agent kstv_learn)
  # IMAGE downloads through kstv_net; a target with KSTV_NET_TESTABLE set (a test) takes the build
  # with the test seam instead.
  target_link_libraries(kstv_calc_core
    PUBLIC $<IF:$<BOOL:$<TARGET_PROPERTY:KSTV_NET_TESTABLE>>,kstv_net_testable,kstv_net>)
endif()
