# kstv_slides_core: the presentation program's own code as a static library, so the program, its
# tests, the test driver and the benchmarks all link the code the program runs. Included by
# apps/slides and, when the programs are not configured, by the tests and benchmarks that need it.
include(${CMAKE_SOURCE_DIR}/apps/shared/app_shell.cmake)
include(${CMAKE_SOURCE_DIR}/apps/shared/assistant.cmake)
if(NOT TARGET kstv_slides_core)
  find_package(spdlog REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  find_package(Cups REQUIRED)
  set(kstv_slides_dir ${CMAKE_CURRENT_LIST_DIR})
  # Every .cpp of the area folders; the program's entry point lies beside them.
  file(GLOB kstv_slides_sources CONFIGURE_DEPENDS ${kstv_slides_dir}/*/*.cpp)
  file(GLOB kstv_slides_areas LIST_DIRECTORIES true ${kstv_slides_dir}/*)
  list(FILTER kstv_slides_areas EXCLUDE REGEX "\\.[a-z]+$")
  add_library(kstv_slides_core STATIC EXCLUDE_FROM_ALL ${kstv_slides_sources})
  kstv_builtin_ui_texts(kstv_slides_core slides)
  kstv_program_code(kstv_slides_core)
  target_include_directories(kstv_slides_core PUBLIC ${CMAKE_SOURCE_DIR}/include ${kstv_slides_areas})
  target_link_libraries(kstv_slides_core
    PUBLIC kstv_app_shell kstv_runtime kstv_task kstv_ui kstv_platform kstv_fmt_ooxml kstv_pdf kstv_io kstv_chart
           kstv_platform_print
    PRIVATE spdlog::spdlog_header_only nlohmann_json::nlohmann_json OpenSSL::Crypto Cups::Cups)
  # The assistant and the language tools: attachments, requests, text operations, the learn store.
  target_link_libraries(kstv_slides_core PUBLIC kstv_assistant_shared kstv_ai kstv_assist kstv_learn)
endif()
