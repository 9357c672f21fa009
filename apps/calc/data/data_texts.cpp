#include "data_texts.hpp"

#include <map>
#include <unordered_map>

#include "app_shell/ui_language.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

struct BuiltinText {
    const char* key;
    const char* english;
    const char* spanish;
};

constexpr BuiltinText kBuiltinTexts[] = {
    {"duplicates_removed", "Duplicates removed: {count} (keys {keys}, rows {rows})",
     "Duplicados quitados: {count} (claves {keys}, filas {rows})"},
    {"replace_contents", "Replace the contents of {range}?", "\xC2\xBFReemplazar el contenido de {range}?"},
};

}  // namespace

const char* builtin_data_text(const std::string& lang, const std::string& key) {
    for (const BuiltinText& t : kBuiltinTexts)
        if (key == t.key) return lang == "es" ? t.spanish : t.english;
    return "";
}

std::string data_text(const CellGrid& g, const std::string& key, const std::string& resource_dir) {
    const std::string lang = g.spanish ? "es" : "en";
    const std::string dir = resource_dir.empty() ? executable_dir() : resource_dir;
    // One read per folder and language: the commands run on the UI thread only.
    static std::map<std::pair<std::string, std::string>, std::unordered_map<std::string, std::string>> tables;
    auto found = tables.find({dir, lang});
    if (found == tables.end())
        found = tables.emplace(std::make_pair(dir, lang), app::load_string_table("calc", lang, dir, "data").texts).first;
    const auto text = found->second.find(key);
    return text != found->second.end() && !text->second.empty() ? text->second : builtin_data_text(lang, key);
}

std::string fill_text(std::string pattern, std::initializer_list<std::pair<const char*, std::string>> values) {
    for (const auto& [name, value] : values) {
        const std::string place = std::string("{") + name + "}";
        for (size_t at = pattern.find(place); at != std::string::npos; at = pattern.find(place, at + value.size()))
            pattern.replace(at, place.size(), value);
    }
    return pattern;
}

}  // namespace kestova::calc
