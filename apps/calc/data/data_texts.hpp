// Texts that live in the UI-string files: an object of i18n/calc/<lang>.json beside the program
// ("data" for the data tools, "files" for opening and saving), each text with "{name}" places for
// its values, and the same texts built in for a missing or older file.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "cell_grid.hpp"

namespace kestova::calc {

// The texts by key: "duplicates_removed" ({count}, {keys}, {rows}) and "replace_contents" ({range})
// in "data"; "sidecar_not_written" and "sidecar_not_removed" ({reason}) in "files".
// The built-in text of `lang` ("es" or "en") under `key`; "" for an unknown key.
const char* builtin_data_text(const std::string& lang, const std::string& key);

// The text of the grid's language from the file in `resource_dir` (read once per folder and
// language), else the built-in one; `resource_dir` empty means the program's own folder.
std::string data_text(const CellGrid& g, const std::string& key, const std::string& resource_dir = {});
// The same for the texts of the object `section`.
std::string section_text(const CellGrid& g, const std::string& section, const std::string& key,
                         const std::string& resource_dir = {});

// `pattern` with each "{name}" replaced by its value.
std::string fill_text(std::string pattern, std::initializer_list<std::pair<const char*, std::string>> values);

}  // namespace kestova::calc
