# kstv_slides_core: the presentation program's own code as a static library, so the program, its
# tests, the test driver and the benchmarks all link the code the program runs. Included by
# apps/slides and, when the programs are not configured, by the tests and benchmarks that need it.
include(${CMAKE_SOURCE_DIR}/apps/shared/app_shell.cmake)
include(${CMAKE_SOURCE_DIR}/apps/shared/assistant.cmake)
include(${CMAKE_SOURCE_DIR}/apps/shared/paper.cmake)
if(NOT TARGET kstv_slides_core)
  find_package(spdlog REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  find_package(Cups REQUIRED)
  kstv_program_core(slides
    LINKS kstv_app_shell kstv_paper kstv_runtime kstv_task kstv_ui kstv_platform kstv_fmt_ooxml kstv_pdf kstv_io
          kstv_chart kstv_platform_print
    PRIVATE_LINKS spdlog::spdlog_header_only nlohmann_json::nlohmann_json OpenSSL::Crypto Cups::Cups)
  kstv_builtin_ui_texts(kstv_slides_core slides)
  # The assistant and the language tools: attachments, requests, text operations, the learn store.
  target_link_libraries(kstv_slides_core PUBLIC kstv_assistant_shared kstv_ai kstv_assist kstv_learn)
endif()
