/*
 * Holds the launcher's strings for one language in an array indexed by Text. load fills each slot
 * from the string table or with the key itself, and get and format read only what load stored.
 * Until the first load the texts are empty.
 */
#include "launcher_texts.hpp"

#include "app_shell/default_log.hpp"
#include "app_shell/ui_language.hpp"

namespace kestova::shell {

namespace {

// Generated from the same list as the Text enum, so entry i is the name of the Text with value i.
constexpr const char* kKeys[] = {
#define KSTV_TEXT_KEY(key) #key,
    KSTV_LAUNCHER_TEXTS(KSTV_TEXT_KEY)
#undef KSTV_TEXT_KEY
};

}  // namespace

const char* LauncherTexts::key(Text t) { return kKeys[static_cast<std::size_t>(t)]; }

void LauncherTexts::load(const std::string& resource_dir, const std::string& lang) {
    const app::StringTable table = app::load_string_table("office", lang, resource_dir, "launcher");
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const auto it = table.texts.find(kKeys[i]);
        if (it != table.texts.end()) {
            texts_[i] = it->second;
            continue;
        }
        texts_[i] = kKeys[i];
        // A table that brings its own log line has already given a reason, so the warning for each
        // key is left out then.
        if (table.log_line.empty()) app::default_log().warn("launcher text missing: {} ({})", kKeys[i], lang);
    }
}

std::string LauncherTexts::format(Text t, std::initializer_list<std::pair<const char*, std::string>> values) const {
    std::string out = get(t);
    for (const auto& [name, value] : values) {
        const std::string mark = std::string("{") + name + "}";
        // Replaced from the left and never inside a value just put in.
        for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + value.size())) {
            out.replace(at, mark.size(), value);
        }
    }
    return out;
}

}  // namespace kestova::shell
