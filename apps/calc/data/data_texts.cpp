/*
 * Looks up user-visible texts by section and key, and fills in their values. section_text picks
 * the language from the grid, loads that section's string table once into a static cache, and
 * falls back to the table compiled in here. data_text is the same lookup fixed to "data", and
 * fill_text then puts the values into the pattern it returned.
 */
#include "data_texts.hpp"

#include <map>
#include <tuple>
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

// Keys are unique across sections, since the built-in lookup is given no section. Translations
// must keep the same "{name}" places, which fill_text finds by exact spelling.
constexpr BuiltinText kBuiltinTexts[] = {
    {"duplicates_removed", "Duplicates removed: {count} (keys {keys}, rows {rows})",
     "Duplicados quitados: {count} (claves {keys}, filas {rows})"},
    {"replace_contents", "Replace the contents of {range}?", "\xC2\xBFReemplazar el contenido de {range}?"},
    {"sidecar_not_written", "Saved, but the properties file could not be written: {reason}",
     "Guardado, pero no se pudo escribir el archivo de propiedades: {reason}"},
    {"sidecar_not_removed", "Saved, but the old properties file could not be removed: {reason}",
     "Guardado, pero no se pudo quitar el archivo de propiedades anterior: {reason}"},
};

}  // namespace

const char* builtin_data_text(const std::string& lang, const std::string& key) {
    for (const BuiltinText& t : kBuiltinTexts)
        if (key == t.key) return lang == "es" ? t.spanish : t.english;
    return "";
}

std::string section_text(const CellGrid& g, const std::string& section, const std::string& key,
                         const std::string& resource_dir) {
    const std::string lang = g.spanish ? "es" : "en";
    const std::string dir = resource_dir.empty() ? executable_dir() : resource_dir;
    // One read per folder, language and section: the commands run on the UI thread only.
    using Key = std::tuple<std::string, std::string, std::string>;
    // Whatever the first load returns is kept for the life of the process, even an empty table, so
    // later edits to the file are not seen.
    static std::map<Key, std::unordered_map<std::string, std::string>> tables;
    auto found = tables.find({dir, lang, section});
    if (found == tables.end())
        found = tables.emplace(Key{dir, lang, section}, app::load_string_table("calc", lang, dir, section).texts).first;
    const auto text = found->second.find(key);
    // An empty text in the file counts as absent and gives way to the built-in one.
    return text != found->second.end() && !text->second.empty() ? text->second : builtin_data_text(lang, key);
}

std::string data_text(const CellGrid& g, const std::string& key, const std::string& resource_dir) {
    return section_text(g, "data", key, resource_dir);
}

std::string fill_text(std::string pattern, std::initializer_list<std::pair<const char*, std::string>> values) {
    for (const auto& [name, value] : values) {
        const std::string place = std::string("{") + name + "}";
        // The search resumes after the inserted value, so a value that contains its own place,
        // such as "{range}" for "range", is not expanded again and the loop ends.
        for (size_t at = pattern.find(place); at != std::string::npos; at = pattern.find(place, at + value.size()))
            pattern.replace(at, place.size(), value);
    }
    return pattern;
}

}  // namespace kestova::calc
