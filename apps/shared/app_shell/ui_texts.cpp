/*
 * Looks a text up in up to three places: the file in the current folder, the copy built into the
 * program, then the key itself. Each source is parsed when first needed and kept in one
 * process-wide cache, a failed load as an empty table, so later lookups do not go back to the
 * disk. Changing the folder drops the file tables, and the next lookup loads them again.
 */
#include "app_shell/ui_texts.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <tuple>
#include <unordered_set>
#include <unordered_map>

#include "app_shell/ui_language.hpp"
#include "kstv_platform/folders.hpp"

namespace kestova::app {

namespace {

using Texts = std::unordered_map<std::string, std::string>;

struct Cache {
    // Guards both `folder` and `tables`.
    std::mutex lock;
    // Empty until a folder is set; the executable's folder is then looked up at load time.
    std::string folder;
    // (program, spanish, from the file) -> texts
    std::map<std::tuple<std::string, bool, bool>, Texts> tables;
};

Cache& cache() {
    static Cache c;
    return c;
}

Texts builtin_texts(const ProgramTexts& program, bool spanish) {
    Texts out;
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
    // ends as an empty table.
    const nlohmann::json root = nlohmann::json::parse(program.builtin_file(spanish), nullptr, false);
    if (!root.is_object()) return out;
    const auto found = root.find("texts");
    if (found == root.end() || !found->is_object()) return out;
    for (const auto& [key, value] : found->items())
        if (value.is_string() && !value.get_ref<const std::string&>().empty()) out[key] = value.get<std::string>();
    return out;
}

}  // namespace

std::string ui_text(const ProgramTexts& program, bool spanish, const std::string& key) {
    Cache& c = cache();
    // Held through the file load too, so two threads cannot load the same table twice; other
    // lookups wait meanwhile. The text is returned as a copy, which stays good after the tables
    // are dropped.
    std::lock_guard<std::mutex> hold(c.lock);
    auto file = c.tables.find({program.program, spanish, true});
    if (file == c.tables.end()) {
        const std::string folder = c.folder.empty() ? kstv::platform::executable_dir() : c.folder;
        Texts texts;
        // Empty texts are left out so that the lookup goes on to the built-in copy instead of
        // painting a blank.
        for (auto& [k, v] : load_string_table(program.program, spanish ? "es" : "en", folder, "texts").texts)
            if (!v.empty()) texts[k] = std::move(v);
        file = c.tables.emplace(std::make_tuple(std::string(program.program), spanish, true), std::move(texts)).first;
    }
    if (const auto text = file->second.find(key); text != file->second.end()) return text->second;
    auto builtin = c.tables.find({program.program, spanish, false});
    if (builtin == c.tables.end())
        builtin = c.tables
                      .emplace(std::make_tuple(std::string(program.program), spanish, false),
                               builtin_texts(program, spanish))
                      .first;
    if (const auto text = builtin->second.find(key); text != builtin->second.end()) return text->second;
    return key;
}

const char* ui_text_c(const ProgramTexts& program, bool spanish, const std::string& key) {
    // Set nodes never move, so a pointer handed out stays good while texts are added.
    static std::mutex lock;
    static std::unordered_set<std::string> kept;
    // Fetched before `lock` is taken, so this lock and the cache's lock are never held together.
    std::string text = ui_text(program, spanish, key);
    std::lock_guard<std::mutex> hold(lock);
    return kept.insert(std::move(text)).first->c_str();
}

void set_ui_text_folder(const std::string& folder) {
    Cache& c = cache();
    std::lock_guard<std::mutex> hold(c.lock);
    // Setting the same folder again keeps the loaded tables, so a file edited in place is not read
    // again.
    if (folder == c.folder) return;
    c.folder = folder;
    // Only tables that came from a file depend on the folder; the built-in ones stay.
    for (auto it = c.tables.begin(); it != c.tables.end();)
        it = std::get<2>(it->first) ? c.tables.erase(it) : std::next(it);
}

std::string fill_ui_text(std::string pattern, std::initializer_list<std::pair<const char*, std::string>> values) {
    for (const auto& [name, value] : values) {
        const std::string place = std::string("{") + name + "}";
        // The search resumes behind the inserted value, so a value holding its own placeholder
        // cannot loop forever. Later pairs do see it: "{a}" with a = "{b}" and then b = "x" ends
        // as "x".
        for (size_t at = pattern.find(place); at != std::string::npos; at = pattern.find(place, at + value.size()))
            pattern.replace(at, place.size(), value);
    }
    return pattern;
}

}  // namespace kestova::app
