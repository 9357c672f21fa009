# kstv_writer_core: the word processor's own code as a static library, so the program, its tests,
# the test driver and the benchmarks all link the code the program runs. Included by apps/writer
# and, when the programs are not configured, by the tests and benchmarks that need it.
include(${CMAKE_SOURCE_DIR}/apps/shared/app_shell.cmake)
include(${CMAKE_SOURCE_DIR}/apps/shared/assistant.cmake)
if(NOT TARGET kstv_writer_core)
  find_package(spdlog REQUIRED)
  find_package(nlohmann_json REQUIRED)
  set(kstv_writer_dir ${CMAKE_CURRENT_LIST_DIR})
  # Every .cpp of the area folders (core, editing, format, input, find, layout, paint, review,
  # objects, shell, macros, samples, documents, output, mail, tables); the program's entry point lies
  # beside them.
  file(GLOB kstv_writer_sources CONFIGURE_DEPENDS ${kstv_writer_dir}/*/*.cpp)
  file(GLOB kstv_writer_areas LIST_DIRECTORIES true ${kstv_writer_dir}/*)
  list(FILTER kstv_writer_areas EXCLUDE REGEX "\\.[a-z]+$")
  add_library(kstv_writer_core STATIC EXCLUDE_FROM_ALL ${kstv_writer_sources})
  kstv_builtin_ui_texts(kstv_writer_core writer)
  kstv_program_code(kstv_writer_core)
  target_include_directories(kstv_writer_core PUBLIC ${CMAKE_SOURCE_DIR}/include ${kstv_writer_areas})
  target_link_libraries(kstv_writer_core
    PUBLIC kstv_app_shell kstv_assistant_shared kstv_assist kstv_runtime kstv_task kstv_ui kstv_doc kstv_platform kstv_platform_print kstv_learn kstv_ai
           kstv_fmt_ooxml kstv_format kstv_io kstv_pdf
    PRIVATE spdlog::spdlog_header_only nlohmann_json::nlohmann_json)
  # Where the Help tab's links go.
  set(KSTV_WRITER_HELP_SITE "https://kestova.org" CACHE STRING "Kestova-Writer: the help site (help and training pages)")
  set(KSTV_WRITER_FEEDBACK_MAIL "feedback@kestova.org" CACHE STRING "Kestova-Writer: the feedback mailbox")
  target_compile_definitions(kstv_writer_core PRIVATE KSTV_WRITER_HELP_SITE="${KSTV_WRITER_HELP_SITE}"
                                                      KSTV_WRITER_FEEDBACK_MAIL="${KSTV_WRITER_FEEDBACK_MAIL}")
  # The downloads of "file.openremote" call kstv_net, which each program, test and benchmark links
  # itself: kstv_net, or kstv_net_testable for the tests that serve documents from 127.0.0.1.
endif()
