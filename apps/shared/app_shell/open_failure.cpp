/*
 * Turns a path that cannot be opened into a message for the user: a check of the path gives a
 * reason, which is filled into a sentence that is shown and returned.
 */
#include "open_failure.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app_shell/ui_texts.hpp"

namespace kestova::app {

const char* builtin_shared_texts(bool spanish);

namespace {

// The texts every program shows through this module, in i18n/shared/<lang>.json.
const ProgramTexts kTexts{"shared", builtin_shared_texts};

std::string text_of(const char* key, bool spanish) { return ui_text(kTexts, spanish, key); }

constexpr const char* kMissing = "open_missing";
constexpr const char* kFolder = "open_folder";
constexpr const char* kNotRegular = "open_not_regular";
constexpr const char* kUnreadable = "open_unreadable";
constexpr const char* kEmpty = "open_empty";

}  // namespace

std::string file_open_problem(const std::string& path, bool spanish, bool allow_empty) {
    struct stat st {};
    if (path.empty()) return text_of(kMissing, spanish);
    // EACCES here means a folder on the way may not be searched, so the file may well exist; other
    // failures, a dangling link among them, read as missing.
    if (::stat(path.c_str(), &st) != 0) return text_of(errno == EACCES ? kUnreadable : kMissing, spanish);
    if (S_ISDIR(st.st_mode)) return text_of(kFolder, spanish);
    if (!S_ISREG(st.st_mode)) return text_of(kNotRegular, spanish);
    // stat needs no read permission on the file itself, so only an actual open shows whether it
    // can be read. O_NONBLOCK keeps this from waiting should the path have become a pipe since the
    // stat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return text_of(kUnreadable, spanish);
    ::close(fd);
    if (!allow_empty && st.st_size == 0) return text_of(kEmpty, spanish);
    return {};
}

std::string open_failure_text(const std::string& path, const std::string& reason, bool spanish) {
    return fill_ui_text(text_of("open_failed", spanish), {{"path", path}, {"reason", reason}});
}

std::string show_open_failure(kstv_ui_window* window, bool spanish, const std::string& path, const std::string& reason) {
    const std::string text = open_failure_text(path, reason, spanish);
    if (window != nullptr) kstv_ui_message_box(window, text_of("open_title", spanish).c_str(), text.c_str());
    return text;
}

}  // namespace kestova::app
