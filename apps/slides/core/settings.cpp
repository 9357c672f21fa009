// Reading and writing the settings file. The file is replaced as a whole through a sibling that
// is renamed over it, so a failed save leaves the old settings and the saved macro in place.
#include "settings.hpp"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "kstv_platform/atomic_file.hpp"
#include "kstv_platform/folders.hpp"
#include "macro_text.hpp"
#include "main_window.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

namespace {

// A missing key or a value of another type, such as 1 or "true", leaves the member as it was, so
// the value it had before loading stands.
void read_bool(const nlohmann::json& object, const char* key, bool& member) {
    const auto found = object.find(key);
    if (found != object.end() && found->is_boolean()) member = found->get<bool>();
}

}  // namespace

// The empty result is the signal for both load_settings and save_settings to do nothing.
std::string settings_path() {
    const std::string home = kstv::platform::home_dir();
    if (home.empty()) return {};
    return home + "/.kestova/slides/settings.json";
}

// Each key is checked on its own, so one bad value does not cost the others. Broken JSON throws
// while parsing, before any member is touched, and is only logged.
void MainWindow::load_settings() {
    const std::string path = settings_path();
    if (path.empty()) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    try {
        nlohmann::json value;
        in >> value;  // one value from the start of the file; what follows it is ignored
        if (!value.is_object()) return;
        read_bool(value, "show_ruler", show_ruler);
        if (const auto h = value.find("handout_per_page");
            h != value.end() && h->is_number_integer()) {
            // The number is read at 64 bits and narrowed only after the check. Read straight into
            // 32 bits, 4294967297 would wrap to 1 and be accepted. Any count other than 1, 2, 3 or
            // 6, such as 4, keeps the present setting.
            const int64_t n = h->get<int64_t>();
            if (n == 1 || n == 2 || n == 3 || n == 6) handout_per_page = static_cast<int32_t>(n);
        }
        read_bool(value, "ac_cap_first", ac_cap_first);
        read_bool(value, "ac_fix_caps", ac_fix_caps);
        read_bool(value, "ac_cap_sentence", ac_cap_sentence);
        read_bool(value, "ac_replace_typos", ac_replace_typos);
        read_bool(value, "auto_spell", auto_spell);
        read_bool(value, "hyphenation", hyphenation);
        // A missing key keeps the macro in memory, while an empty array clears it.
        if (const auto m = value.find("macro_saved"); m != value.end() && m->is_array()) {
            saved_macro.clear();
            // Counts the strings that are dropped as well, so the warning can give the full
            // number: with 600 strings the first 512 are kept and 600 is logged. Elements of other
            // types are skipped and not counted.
            size_t strings = 0;
            for (const auto& element : *m) {
                if (!element.is_string()) continue;
                ++strings;
                if (saved_macro.size() < kMacroLimit) saved_macro.push_back(element.get<std::string>());
            }
            // The recorder and the editor hold 512 ids; a longer list is cut, not replayed whole.
            if (strings > kMacroLimit)
                slides_log().warn("slides: settings macro_saved truncated to 512 of {} ids", strings);
        }
        if (const auto n = value.find("macro_name"); n != value.end() && n->is_string())
            macro_name = n->get<std::string>();
    } catch (const std::exception& e) {
        slides_log().warn("slides: settings load skipped: {}", e.what());
    }
}

// The object is built afresh from the members, so a key in the old file that is not set here is
// gone after the save. A new setting needs a line both here and in load_settings.
void MainWindow::save_settings() {
    const std::string path = settings_path();
    if (path.empty()) return;
    try {
        // settings_path puts slashes in every path it returns, so rfind finds one and the cut
        // leaves the folder. The result of creating it is not looked at; trouble is reported by
        // the file steps below.
        const std::string folder = path.substr(0, path.rfind('/'));
        kstv::platform::create_directories(folder, nullptr);
        nlohmann::json object = nlohmann::json::object();
        object["ac_cap_first"] = ac_cap_first;
        object["ac_cap_sentence"] = ac_cap_sentence;
        object["ac_fix_caps"] = ac_fix_caps;
        object["ac_replace_typos"] = ac_replace_typos;
        object["auto_spell"] = auto_spell;
        object["handout_per_page"] = handout_per_page;
        object["hyphenation"] = hyphenation;
        object["macro_name"] = macro_name;
        object["macro_saved"] = saved_macro;
        object["show_ruler"] = show_ruler;
        // The replace handler puts a substitute character in place of invalid UTF-8 in the macro's
        // name or ids; the default handler would throw and the save would be lost.
        const std::string text = object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        kstv::platform::AtomicFile file;
        if (!file.open(path)) {
            slides_log().warn("slides: settings save skipped: cannot create a file beside {}", path);
            return;
        }
        const bool written = std::fwrite(text.data(), 1, text.size(), file.stream()) == text.size();
        // The commit is tried only after a complete write, so a short write never replaces the old
        // settings.
        if (!written || !file.commit())
            slides_log().warn("slides: settings save skipped: cannot write {}", path);
    } catch (const std::exception& e) {
        slides_log().warn("slides: settings save skipped: {}", e.what());
    }
}

}  // namespace kestova::slides
