/*
 * Finds a program's UI strings on disk and falls back when they cannot be used. Both loaders build
 * the same path and go through read_string_file, which tells a file that cannot be opened (opened
 * stays false, logged as a warning) from one that opens but is unfit (an exception, logged as an
 * error). The loaders catch those exceptions themselves, so a caller learns of a failure from
 * log_line, which stays empty on success.
 */
#include "app_shell/ui_language.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app_shell/default_log.hpp"
#include "kstv_platform/posix_file.hpp"
#include "kstv_platform/ui_language.hpp"

namespace kestova::app {

namespace {

// A caption file is a few hundred bytes; a huge one is refused before it is read.
constexpr off_t kMaxStringFileBytes = 1 << 20;

struct FileText {
    // Stays false when open fails for whatever reason, a lack of permission included; the callers
    // report all of these as not found.
    bool opened = false;
    std::string text;
};

// The whole file, or an exception with the reason it cannot be taken. Opened without blocking,
// so a FIFO planted in its place is refused instead of waiting for a writer.
FileText read_string_file(const std::string& path) {
    FileText out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return out;
    out.opened = true;
    struct stat st {};
    // Checks the open descriptor, not the path, so the file examined is the one read even if the
    // path is replaced in between.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool small = regular && st.st_size <= kMaxStringFileBytes;
    // Stays -1 when the read is skipped. That is why the checks below run in this order: a folder
    // would otherwise be reported as a failed read.
    ssize_t got = -1;
    if (small) {
        out.text.resize(static_cast<size_t>(st.st_size));
        got = kstv::platform::read_full(fd, out.text.data(), out.text.size());
    }
    ::close(fd);
    // Thrown only after the close, since the descriptor is a plain int that no destructor would
    // release.
    if (!regular) throw std::runtime_error("i18n file not a regular file");
    if (!small) throw std::runtime_error("i18n file too large");
    if (got < 0) throw std::runtime_error("i18n file read failed");
    // A file that shrank after fstat yields fewer bytes than were reserved; the unread zero bytes
    // must not reach the JSON parser.
    out.text.resize(static_cast<size_t>(got));
    return out;
}

}  // namespace

std::string choose_ui_language() { return kstv::platform::ui_language(); }

RibbonTabs load_ribbon_tabs(const std::string& program, const std::string& lang, const std::string& resource_dir,
                            const std::vector<std::string>& builtin_en, const std::vector<std::string>& builtin_es) {
    RibbonTabs out;
    // A language other than "es" gets the English captions, although the path below uses `lang` as
    // given.
    const std::vector<std::string>& builtin = lang == "es" ? builtin_es : builtin_en;
    const std::string path = resource_dir + "/i18n/" + program + "/" + lang + ".json";
    try {
        const FileText file = read_string_file(path);
        if (!file.opened) {
            out.log_line = "i18n file not found: " + path + "; using fallback";
            default_log().warn("i18n file not found: {}; using fallback", path);
            out.captions = builtin;
            return out;
        }
        const nlohmann::json root = nlohmann::json::parse(file.text);
        std::vector<std::string> captions;
        // A missing key or a tab that is not a string throws, so one bad entry rejects the whole
        // list: ["Home", 3] gives the built-in captions, not a single tab.
        for (const auto& tab : root.at("ribbon").at("tabs")) captions.push_back(tab.get<std::string>());
        if (captions.empty()) throw std::runtime_error("ribbon.tabs empty");
        out.captions = std::move(captions);
        out.from_file = true;
    } catch (const std::exception& e) {
        out.log_line = std::string("i18n parse failed: ") + e.what() + "; using fallback";
        default_log().error("i18n parse failed: {}; using fallback", e.what());
        out.captions = builtin;
    }
    return out;
}

StringTable load_string_table(const std::string& program, const std::string& lang, const std::string& resource_dir,
                              const std::string& section) {
    StringTable out;
    const std::string path = resource_dir + "/i18n/" + program + "/" + lang + ".json";
    try {
        const FileText file = read_string_file(path);
        if (!file.opened) {
            out.log_line = "i18n file not found: " + path + "; " + section + " uses fallback";
            default_log().warn("{}", out.log_line);
            return out;
        }
        const nlohmann::json root = nlohmann::json::parse(file.text);
        const nlohmann::json& table = root.at(section);
        if (!table.is_object()) {
            // Counts as a valid section without entries: nothing is logged and log_line stays
            // empty.
            if (table.is_array() && table.empty()) return out;
            throw std::runtime_error(section + " is not an object");
        }
        for (const auto& [key, value] : table.items())
            if (value.is_string()) out.texts[key] = value.get<std::string>();
    } catch (const std::exception& e) {
        // Drops entries copied before the exception, so a failed load never returns half a table.
        out.texts.clear();
        out.log_line = "i18n " + section + " parse failed: " + e.what() + "; using fallback";
        default_log().error("{}", out.log_line);
    }
    return out;
}

}  // namespace kestova::app
