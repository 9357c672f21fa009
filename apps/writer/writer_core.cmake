# kstv_writer_core: the word processor's own code as a static library, so the program, its tests,
# the test driver and the benchmarks all link the code the program runs. Included by apps/writer
# and, when the programs are not configured, by the tests and benchmarks that need it.
include(${CMAKE_SOURCE_DIR}/apps/shared/app_shell.cmake)
include(${CMAKE_SOURCE_DIR}/apps/shared/assistant.cmake)
include(${CMAKE_SOURCE_DIR}/apps/shared/paper.cmake)
if(NOT TARGET kstv_writer_core)
  find_package(spdlog REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(pugixml REQUIRED)
  # Every area folder (core, editing, format, layout, paint, shell, ...) is part of the core.
  kstv_program_core(writer
    LINKS kstv_app_shell kstv_paper kstv_assistant_shared kstv_assist kstv_runtime kstv_task kstv_ui kstv_doc
          kstv_platform kstv_platform_print kstv_learn kstv_ai kstv_fmt_ooxml kstv_format kstv_io kstv_pdf
    PRIVATE_LINKS spdlog::spdlog_header_only nlohmann_json::nlohmann_json pugixml::pugixml)
  kstv_builtin_ui_texts(kstv_writer_core writer)
  # The spelling check: hunspell with the system dictionaries, utf8proc for the letters of words.
  kstv_pkg_modules(KSTV_WRITER_HUNSPELL hunspell)
  kstv_pkg_modules(KSTV_WRITER_UTF8PROC libutf8proc)
  target_link_libraries(kstv_writer_core PRIVATE PkgConfig::KSTV_WRITER_HUNSPELL PkgConfig::KSTV_WRITER_UTF8PROC)
  # Legacy .doc files are compound files, opened with libgsf (documents/doc_reader.cpp).
  kstv_pkg_modules(KSTV_GSF libgsf-1)
  target_link_libraries(kstv_writer_core PRIVATE PkgConfig::KSTV_GSF)
  # Where the Help tab's links go.
  set(KSTV_WRITER_HELP_SITE "https://kestova.org" CACHE STRING "Kestova-Writer: the help site (help and training pages)")
  set(KSTV_WRITER_FEEDBACK_MAIL "feedback@kestova.org" CACHE STRING "Kestova-Writer: the feedback mailbox")
  target_compile_definitions(kstv_writer_core PRIVATE KSTV_WRITER_HELP_SITE="${KSTV_WRITER_HELP_SITE}"
                                                      KSTV_WRITER_FEEDBACK_MAIL="${KSTV_WRITER_FEEDBACK_MAIL}")
  # The downloads of "file.openremote" call kstv_net, which each program, test and benchmark links
  # itself: kstv_net, or kstv_net_testable for the tests that serve documents from 127.0.0.1.
endif()
