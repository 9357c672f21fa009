# kstv_app_shell (kestova::app): what every program's start-up and shell share: the UI language and
# UI-string files, the command line, ASCII lower-casing, child processes, the default logger,
# report files in the temporary folder, typed clipboard items, SHA-256 digests, window tiling, the
# outcome of a background write, the start of runtime and toolkit, the ribbon window builder, the start of a document
# program's main window, the message of a failed open and the question on closing with unsaved
# changes. Included by each program's core and by the tests that need it.

# kstv_builtin_ui_texts(<target> <program>): builds resources/i18n/<program>/{en,es}.json into
# <target> as kestova::app::builtin_<program>_texts(bool spanish), the copy ui_text() falls back on.
function(kstv_builtin_ui_texts target program)
  set(strings ${CMAKE_SOURCE_DIR}/resources/i18n/${program})
  set(out ${CMAKE_BINARY_DIR}/generated/${program}_ui_texts.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DPROGRAM=${program} -DNAME=builtin_${program}_texts
            -DOUT=${out} -P ${CMAKE_SOURCE_DIR}/cmake/embed_ui_texts.cmake
    DEPENDS ${strings}/en.json ${strings}/es.json ${CMAKE_SOURCE_DIR}/cmake/embed_ui_texts.cmake
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

if(NOT TARGET kstv_app_shell)
  find_package(spdlog REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  kstv_pkg_modules(KSTV_APP_SHELL_SDL sdl2)
  set(kstv_app_shell_dir ${CMAKE_CURRENT_LIST_DIR}/app_shell)
  add_library(kstv_app_shell STATIC EXCLUDE_FROM_ALL
    ${kstv_app_shell_dir}/child_processes.cpp
    ${kstv_app_shell_dir}/clipboard_items.cpp
    ${kstv_app_shell_dir}/close_question.cpp
    ${kstv_app_shell_dir}/command_line.cpp
    ${kstv_app_shell_dir}/default_log.cpp
    ${kstv_app_shell_dir}/open_failure.cpp
    ${kstv_app_shell_dir}/report_file.cpp
    ${kstv_app_shell_dir}/program_window.cpp
    ${kstv_app_shell_dir}/ribbon_builder.cpp
    ${kstv_app_shell_dir}/sha256_hex.cpp
    ${kstv_app_shell_dir}/startup.cpp
    ${kstv_app_shell_dir}/text_case.cpp
    ${kstv_app_shell_dir}/ui_language.cpp
    ${kstv_app_shell_dir}/ui_texts.cpp
    ${kstv_app_shell_dir}/window_tiling.cpp
    ${kstv_app_shell_dir}/write_outcome.cpp)
  add_library(kestova::app ALIAS kstv_app_shell)
  kstv_program_code(kstv_app_shell)
  target_include_directories(kstv_app_shell PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(kstv_app_shell
    PUBLIC kstv_platform kstv_runtime kstv_ui spdlog::spdlog_header_only
    PRIVATE kstv_task
    PRIVATE nlohmann_json::nlohmann_json PkgConfig::KSTV_APP_SHELL_SDL OpenSSL::Crypto)
  # The texts of the shell's own messages (a failed open).
  kstv_builtin_ui_texts(kstv_app_shell shared)
endif()
