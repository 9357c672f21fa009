/*
 * Classifies paths by extension, reads and creates whole files, and turns paths into the forms
 * other desktop programs accept. A kind is a plain number taken from the name alone, and the
 * label, program and colour follow from that number without touching the disk. File reads and
 * writes either succeed completely or report false. The clipboard and desktop link code both build
 * on file_uri, which path_from_file_uri reverses. The functions share no changing state, so they
 * can be called in any order.
 */
#include "documents.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "app_shell/child_processes.hpp"
#include "app_shell/text_case.hpp"
#include "kstv_platform/atomic_file.hpp"
#include "kstv_platform/folders.hpp"
#include "kstv_platform/percent.hpp"
#include "kstv_platform/posix_file.hpp"
#include "kstv_ui.h"
#include "office_texts.hpp"

namespace kestova::shell {

std::string file_name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A path that ends in "/" yields an empty name, and one without "/" is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parent_of(const std::string& path) { return kstv::platform::parent_folder(path); }

std::string extension_of(const std::string& path) {
    const std::string name = file_name_of(path);
    if (name == "." || name == "..") return {};
    const std::size_t dot = name.rfind('.');
    // A leading dot marks a hidden file rather than an extension, so ".docx" alone has none and
    // becomes kind 3, while "Report.DOCX" gives ".docx" and kind 0.
    if (dot == std::string::npos || dot == 0) return {};
    return app::to_lower(name.substr(dot));
}

FileKind file_kind_of(const std::string& path) {
    static const struct {
        const char* ext;
        FileKind kind;
    } table[] = {{".docx", 0}, {".doc", 0}, {".rtf", 0},  {".txt", 0}, {".xlsx", 1},
                 {".xls", 1},  {".csv", 1}, {".pptx", 2}, {".ppt", 2}};
    const std::string ext = extension_of(path);
    for (const auto& row : table)
        if (ext == row.ext) return row.kind;
    return 3;
}

std::string kind_label(FileKind kind, bool spanish) {
    switch (kind) {
        case 0: return ui_text_c(spanish, "kind_document");
        case 1: return ui_text_c(spanish, "kind_spreadsheet");
        case 2: return ui_text_c(spanish, "kind_presentation");
        default: return ui_text_c(spanish, "kind_file");
    }
}

const char* program_exe_for_kind(FileKind kind) {
    switch (kind) {
        case 1: return "Kestova-Calc";
        case 2: return "Kestova-Slides";
        // Kinds 0 and 3 both arrive here, as does any number outside the range.
        default: return "Kestova-Writer";
    }
}

uint32_t kind_colour(FileKind kind) {
    switch (kind) {
        case 0: return 0xff2b579a;
        case 1: return 0xff217346;
        case 2: return 0xffb7472a;
        default: return 0xff4a6fb0;
    }
}

int64_t file_time_ticks(const struct stat& st) {
    // 11644473600 seconds lie between 1601-01-01 and 1970-01-01.
    return (static_cast<int64_t>(st.st_mtim.tv_sec) + 11644473600LL) * 10000000LL + st.st_mtim.tv_nsec / 100;
}

bool read_whole_file(const std::string& path, std::vector<unsigned char>& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    // The checks use the open descriptor, so type and size belong to the very file that is read.
    // INT32_MAX bytes still pass; one more is refused.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && st.st_size <= INT32_MAX;
    if (ok) {
        try {
            // Running out of memory for a large file becomes an ordinary false instead of an
            // exception in the caller.
            bytes.resize(static_cast<std::size_t>(st.st_size));
        } catch (...) {
            ok = false;
        }
    }
    if (ok) {
        const ssize_t n = kstv::platform::read_full(fd, bytes.data(), bytes.size());
        ok = n == static_cast<ssize_t>(bytes.size());
        // A file that grew meanwhile is not taken as complete.
        unsigned char extra = 0;
        // Only a return of 0, the end of the file, is accepted; a read error here fails the call
        // too.
        if (ok && ::read(fd, &extra, 1) != 0) ok = false;
    }
    ::close(fd);
    // A failed read never leaves partial data behind. An empty file also gives empty bytes but
    // returns true, so callers must test the result and not the size.
    if (!ok) bytes.clear();
    return ok;
}

bool write_new_file(const std::string& path, const void* data, std::size_t length, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return false;
    bool ok = length == 0 || kstv::platform::write_all(fd, data, length);
    // sync_and_close takes over the descriptor, so it is closed here only when the write failed. A
    // failed sync counts as a failed write.
    if (!ok) ::close(fd);
    else ok = kstv::platform::sync_and_close(fd);
    // O_EXCL guarantees that this call created the file, so removing it cannot delete an earlier
    // one.
    if (!ok) ::unlink(path.c_str());
    return ok;
}

std::string file_uri(const std::string& path) { return "file://" + kstv::platform::percent_encode(path, "/"); }

std::string path_from_file_uri(const std::string& uri) {
    static const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0) return {};
    std::string rest = uri.substr(scheme.size());
    if (rest.compare(0, 9, "localhost") == 0) rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/') return {};
    auto decoded = kstv::platform::percent_decode(rest);
    // An encoded zero byte is refused because C file calls would end the path there and act on a
    // different name.
    if (!decoded || decoded->find('\0') != std::string::npos) return {};
    return *decoded;
}

bool copy_path_to_clipboard(const std::string& path, bool cut) {
    const std::string uri = file_uri(path);
    const std::string list = uri + "\r\n";
    const std::string copied = std::string(cut ? "cut" : "copy") + "\n" + uri;
    const kstv_ui_clipboard_item items[2] = {{kUriListFormat, list.data(), list.size()},
                                             {kCopiedFilesFormat, copied.data(), copied.size()}};
    return kstv_ui_clipboard_set_data(items, 2) == KSTV_OK;
}

std::string desktop_dir() {
    if (auto dir = kstv::platform::env_nonempty("XDG_DESKTOP_DIR")) return *dir;
    const std::string home = kstv::platform::home_dir();
    // Without a home folder the result is empty, not "/Desktop"; create_desktop_shortcut takes
    // that as failure.
    return home.empty() ? std::string() : home + "/Desktop";
}

namespace {

// A desktop-entry value: backslash, line breaks and tabs escaped, other control bytes dropped.
std::string desktop_value(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::string desktop_link_text(const std::string& target, const std::string& name) {
    // Each value must stay on its own line: an unescaped line break in a name would start a new
    // key in the entry.
    return "[Desktop Entry]\nVersion=1.0\nType=Link\nName=" + desktop_value(name) +
           "\nURL=" + desktop_value(file_uri(target)) + "\nIcon=folder\n";
}

bool create_desktop_shortcut(const std::string& target, const std::string& name) {
    const std::string desktop = desktop_dir();
    std::string file = name;
    for (char& c : file)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
    if (desktop.empty() || file.empty() || file == "." || file == "..") return false;
    const std::string text = desktop_link_text(target, name);
    kstv::platform::AtomicFile out;
    if (!out.open(desktop + "/" + file + ".desktop")) return false;
    if (std::fwrite(text.data(), 1, text.size(), out.stream()) != text.size()) return false;
    // Success is reported only once commit has succeeded; a short write returns before reaching
    // it.
    return out.commit();
}

void show_properties(const std::string& path) {
    // The path is passed as a single argument, so spaces in it need no quoting. An empty path
    // starts nothing.
    if (!path.empty()) app::start_program_on_path("xdg-open", {path});
}

}  // namespace kestova::shell
