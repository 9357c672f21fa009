# kstv_office_core: the launcher's own code as a static library, so the program, its tests and the
# benchmarks link the code the program runs. Included by apps/office and, when the programs are not
# configured, by the tests and benchmarks that need it.
# The model catalogue and downloads (kstv_models, kstv_net) are linked by whoever links the core:
# the program and the benchmarks take the shipped libraries (kstv_office_models), the tests the
# builds with the test seam of the downloader.
include(${CMAKE_SOURCE_DIR}/apps/shared/app_shell.cmake)
include(${CMAKE_SOURCE_DIR}/apps/shared/assistant.cmake)
if(NOT TARGET kstv_office_core)
  find_package(spdlog REQUIRED)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  # GIO puts deleted folders in the desktop trash.
  kstv_pkg_modules(KSTV_OFFICE_GIO gio-2.0)
  # The area folders: core and chat.
  kstv_program_core(office
    LINKS kstv_app_shell kstv_assistant_shared kstv_runtime kstv_task kstv_ui kstv_crypto kstv_platform kstv_local
    PRIVATE_LINKS spdlog::spdlog_header_only OpenSSL::Crypto PkgConfig::KSTV_OFFICE_GIO)
  kstv_builtin_ui_texts(kstv_office_core office)
  add_library(kstv_office_models INTERFACE)
  target_link_libraries(kstv_office_models INTERFACE kstv_models kstv_net)
endif()
