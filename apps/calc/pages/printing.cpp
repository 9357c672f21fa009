// Print and Print Preview: the rendered PDF in the user's private temporary folder, handed to the
// print service (default printer) or to the desktop's PDF viewer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app_shell/child_processes.hpp"
#include "cell_grid.hpp"
#include "kstv_platform/folders.hpp"
#include "kstv_platform/print.hpp"
#include "print_seam.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Adapts the platform's print call to the PrintSystem signature. Its result goes back unchanged,
// so print_active_sheet tells success from failure by the sign.
int default_print_file(const std::string& path, const std::string& title, std::string* error) {
    return kstv::platform::print_file(path, "", title, error);
}

// A result above 0 from the start means the opener is running. It does not tell whether a viewer
// showed the file.
bool default_open_file(const std::string& path) { return kestova::app::start_program_on_path("xdg-open", {path}) > 0; }

// A short write is no error here: if 4 of 10 bytes go out, data moves on by 4 and the loop writes
// the other 6. An interrupted call is repeated, while a result of 0 counts as failure so that the
// loop cannot spin. Size 0 succeeds without a write.
bool default_write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// One object for the process, set up on the first call. Callers get a reference, so an entry
// replaced there holds for later prints and previews.
PrintSystem& print_system() {
    static PrintSystem entries{&default_print_file, &default_open_file, &default_write_all};
    return entries;
}

std::string private_temp_folder() { return kstv::platform::private_temp_folder("kestova-calc"); }

std::string write_private_temp_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string folder = private_temp_folder();
    if (folder.empty()) return {};
    const std::string path = folder + "/" + name;
    ::unlink(path.c_str());  // a fresh file: whatever stands at the name goes, links included
    // O_EXCL makes the open fail if something appears at the name again after the unlink.
    // O_CLOEXEC keeps the descriptor out of programs started later, such as the viewer.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return {};
    const PrintSystem& system = print_system();
    // A null entry falls back to the default writer, while the print and preview methods skip a
    // null open_file.
    const bool written = (system.write_all != nullptr ? system.write_all : &default_write_all)(fd, bytes.data(), bytes.size());
    // Closed after a failed write too, so the descriptor does not leak. The result counts because
    // some file systems report a write error only at the close.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

// The checks and the mode change go through one descriptor, so both concern the same file even if
// the path is replaced meanwhile. O_NONBLOCK keeps the open from waiting on a FIFO.
bool make_file_private(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

void CellGrid::print_active_sheet() {
    if (sheet == nullptr) return;
    // An open edit is settled before render_pdf reads the sheet.
    commit_edit();
    std::vector<uint8_t> bytes;
    if (!render_pdf(bytes)) {
        if (!pdf_refusal.empty()) set_status(pdf_refusal);
        else set_status(ui_text(spanish, "empty_sheet_nothing_to_print"));
        request_repaint();
        return;
    }
    const std::string path = write_private_temp_file("kestova-calc-print.pdf", bytes);
    if (path.empty()) {
        set_status(ui_text(spanish, "could_not_print"));
        request_repaint();
        return;
    }
    const PrintSystem& system = print_system();
    std::string error;
    // An active_sheet outside the list gives the title "Kestova Calc - sheet" instead of an access
    // past the end.
    const std::string title = "Kestova Calc - " + (active_sheet >= 0 && active_sheet < static_cast<int32_t>(sheets.size())
                                                       ? sheets[static_cast<size_t>(active_sheet)]->name
                                                       : std::string("sheet"));
    // A missing entry counts as 0, "no printer". Both 0 and -1 then lead to the viewer with the
    // same PDF.
    const int job = system.print_file != nullptr ? system.print_file(path, title, &error) : 0;
    if (job > 0) {
        set_status(ui_text(spanish, "sending_to_default_printer"));
    } else {
        if (system.open_file != nullptr) system.open_file(path);
        set_status(ui_text(spanish, "opened_in_viewer_press"));
    }
    request_repaint();
}

void CellGrid::print_preview() {
    if (sheet == nullptr) return;
    commit_edit();
    std::vector<uint8_t> bytes;
    if (!render_pdf(bytes)) {
        if (!pdf_refusal.empty()) set_status(pdf_refusal);
        else set_status(ui_text(spanish, "empty_sheet_nothing_to_preview"));
        request_repaint();
        return;
    }
    // The preview has a file name of its own, so writing it does not remove the PDF of an earlier
    // print.
    const std::string path = write_private_temp_file("kestova-calc-preview.pdf", bytes);
    if (path.empty()) {
        set_status(ui_text(spanish, "could_not_preview"));
        request_repaint();
        return;
    }
    const PrintSystem& system = print_system();
    if (system.open_file != nullptr) system.open_file(path);
    set_status(ui_text(spanish, "print_preview_opened_in"));
    request_repaint();
}

}  // namespace kestova::calc
