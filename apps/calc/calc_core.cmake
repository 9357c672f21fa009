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
  # Every area folder (core, paint, input, files, format, ...) is part of the core.
  kstv_program_core(calc
    LINKS kstv_app_shell kstv_runtime kstv_task kstv_ui kstv_compute kstv_platform kstv_io kstv_fmt_ooxml kstv_pdf
          kstv_crypto kstv_query kstv_platform_print
    PRIVATE_LINKS spdlog::spdlog_header_only nlohmann_json::nlohmann_json PkgConfig::KSTV_CALC_FONTCONFIG)
  kstv_builtin_ui_texts(kstv_calc_core calc)
  # The assistant: its libraries and the attachment rules it shares with the launcher's chat.
  target_link_libraries(kstv_calc_core PUBLIC kstv_assistant_shared kstv_ai kstv_assist kstv_agent kstv_learn)
  # IMAGE downloads through kstv_net; a target with KSTV_NET_TESTABLE set (a test) takes the build
  # with the test seam instead.
  target_link_libraries(kstv_calc_core
    PUBLIC $<IF:$<BOOL:$<TARGET_PROPERTY:KSTV_NET_TESTABLE>>,kstv_net_testable,kstv_net>)
endif()
