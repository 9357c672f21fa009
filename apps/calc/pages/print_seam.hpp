// What printing and preview need of the system: the print service, the desktop's opener for the
// PDF viewer, and the writing of the temporary PDF. Each entry has a real default; tests replace
// entries with stand-ins (a queue folder, a failing write).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestova::calc {

struct PrintSystem {
    // Sends the file as one job to the default printer: a job id above 0, 0 when there is no
    // printer or print server, -1 when the job was refused. Default: kstv::platform::print_file.
    int (*print_file)(const std::string& path, const std::string& title, std::string* error) = nullptr;
    // Opens the file in the desktop's viewer; false when the opener could not be started.
    // Default: xdg-open, started with an argument vector.
    bool (*open_file)(const std::string& path) = nullptr;
    // Writes all bytes to the descriptor; false on any error or short write. Default: write(2)
    // until done.
    bool (*write_all)(int fd, const uint8_t* data, size_t size) = nullptr;
};

// The process's entries.
PrintSystem& print_system();

// temp_dir()/kestova-calc-<uid>, created 0700; "" unless it is a real folder of this user with
// exactly that mode (a planted link or another user's folder is refused).
std::string private_temp_folder();

// Writes the bytes as `name` in the private temporary folder: whatever stood at the name is
// removed, the file is created anew (O_EXCL, O_NOFOLLOW, mode 0600), every byte and the close are
// checked. The path on success; "" on any failure, with no partial file left behind.
std::string write_private_temp_file(const std::string& name, const std::vector<uint8_t>& bytes);

// Narrows a file another writer made in the private temporary folder to mode 0600 (a link at the
// path is not followed); false when it is no regular file of this user or cannot be changed.
bool make_file_private(const std::string& path);

}  // namespace kestova::calc
