#include "open_failure.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kestova::app {

namespace {

struct Reason {
    const char* english;
    const char* spanish;
};

constexpr Reason kMissing = {"the file does not exist", "el archivo no existe"};
constexpr Reason kFolder = {"it is a folder, not a file", "es una carpeta, no un archivo"};
constexpr Reason kNotRegular = {"it is not a regular file", "no es un archivo normal"};
constexpr Reason kUnreadable = {"the file cannot be read", "el archivo no se puede leer"};
constexpr Reason kEmpty = {"the file is empty", "el archivo est\xC3\xA1 vac\xC3\xADo"};

std::string text_of(const Reason& r, bool spanish) { return spanish ? r.spanish : r.english; }

}  // namespace

std::string file_open_problem(const std::string& path, bool spanish, bool allow_empty) {
    struct stat st {};
    if (path.empty()) return text_of(kMissing, spanish);
    if (::stat(path.c_str(), &st) != 0) return text_of(errno == EACCES ? kUnreadable : kMissing, spanish);
    if (S_ISDIR(st.st_mode)) return text_of(kFolder, spanish);
    if (!S_ISREG(st.st_mode)) return text_of(kNotRegular, spanish);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return text_of(kUnreadable, spanish);
    ::close(fd);
    if (!allow_empty && st.st_size == 0) return text_of(kEmpty, spanish);
    return {};
}

std::string open_failure_text(const std::string& path, const std::string& reason, bool spanish) {
    return (spanish ? "No se pudo abrir " : "Could not open ") + path + ": " + reason + ".";
}

std::string show_open_failure(kstv_ui_window* window, bool spanish, const std::string& path, const std::string& reason) {
    const std::string text = open_failure_text(path, reason, spanish);
    if (window != nullptr) kstv_ui_message_box(window, spanish ? "Abrir" : "Open", text.c_str());
    return text;
}

}  // namespace kestova::app
