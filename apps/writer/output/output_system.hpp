// What the word processor needs of the system outside itself, behind one record of entries with
// real defaults that tests replace: the print service, the desktop's opener (xdg-open), the
// writing of files in the process's private folder, the zip writer behind EPUB export, the
// assistant's request front and the download of "file.openremote". Also that private folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kstv_assist.h"
#include "kstv_io.h"
#include "kstv_net.h"
#include "kstv_ui.h"

namespace kestova::writer {

// kstv_assist_ask2's signature.
using AssistAskFn = int32_t (*)(const kstv_agent_registry* registry, const kstv_learn* store, const char* question,
                                const char* context, int32_t flags, int32_t* out_tier, char* out_command,
                                size_t out_command_len, kstv_text_fn on_text, void* user, char* err, size_t err_len);

struct OutputSystem {
    // Sends the file as one job to the default printer: a job id above 0, 0 when there is no
    // destination or print server, -1 when the job was refused. Default: kstv::platform::print_file.
    int (*print_file)(const std::string& path, const std::string& title, std::string* error) = nullptr;
    // Hands a URL or path to the desktop's opener; false when it could not be started.
    // Default: xdg-open started with an argument vector.
    bool (*open)(const std::string& target) = nullptr;
    // Writes all bytes to the descriptor; false on any error or short write. Default: write(2)
    // until done.
    bool (*write_all)(int fd, const uint8_t* data, size_t size) = nullptr;
    // The zip writer (defaults: kstv_zip_writer_create, _add_entry, _close).
    kstv_result (*zip_create)(const char* path, kstv_zip_writer** out, kstv_error* error) = nullptr;
    kstv_result (*zip_add)(kstv_zip_writer* writer, const char* name, const void* data, size_t length, int32_t level,
                           kstv_error* error) = nullptr;
    kstv_result (*zip_close)(kstv_zip_writer* writer, kstv_error* error) = nullptr;
    // Tells the user how a command went. Default: kstv_ui_message_box.
    int32_t (*message_box)(kstv_ui_window* window, const char* title, const char* text) = nullptr;
    // Answers an assistant request, called on a worker of the task scheduler. Default:
    // kstv_assist_ask2.
    AssistAskFn assist_ask = nullptr;
    // Downloads an address into a file, called on a worker. Default: kstv_net_download_ex.
    int32_t (*download)(const char* url, const char* dest_path, kstv_download_progress_fn progress, void* user, char* err,
                        size_t err_len, kstv_download_policy policy) = nullptr;
};

// The process's entries.
OutputSystem& output_system();

// A message box through the entry above.
void show_message(kstv_ui_window* window, const char* title, const char* text);

// A folder of this process under the temporary folder, made with mkdtemp on first use (mode
// 0700) and removed with its files when the process ends; "" when it cannot be made.
std::string private_output_folder();

// Creates the file at `path` anew (O_EXCL, O_NOFOLLOW, mode 0600) and writes every byte through
// the write entry, the close checked; false on any failure, with nothing left behind.
bool write_new_file(const std::string& path, const std::vector<uint8_t>& bytes);

// Writes the bytes into a new file of the private folder named `stem` + a random part +
// `extension` (O_EXCL, O_NOFOLLOW, 0600; every byte and the close checked). The path; "" on any
// failure, with nothing left behind.
std::string write_private_file(const std::string& stem, const std::string& extension,
                               const std::vector<uint8_t>& bytes);

// A new, empty folder of the private folder for a file that must keep its own name (a mail
// attachment); "" on failure.
std::string private_subfolder();

// The default opener: xdg-open started with the target as its one argument. Links and files
// reach it only through TextEditor::shell_open, which refuses what may not leave the program.
bool open_with_xdg_open(const std::string& target);

}  // namespace kestova::writer
