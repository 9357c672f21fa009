// The texts a program paints (status words, dialog titles, placeholders, default names), by key,
// from the "texts" object of its UI-string file "<folder>/i18n/<program>/<lang>.json". The same
// files are built into the program, so a missing, bad or older file beside it still gives the
// text of the chosen language.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace kestova::app {

// A program's name in the i18n folder and its built-in copy of the two files.
struct ProgramTexts {
    const char* program;                        // "calc", "writer", "slides", "office"
    const char* (*builtin_file)(bool spanish);  // the whole JSON text of es.json / en.json
};

// The text under `key` ("es" when `spanish`, else "en"): the file's, else the built-in file's,
// else `key` itself, so a forgotten entry shows on screen instead of a blank. Each file is read
// once per folder and language.
std::string ui_text(const ProgramTexts& program, bool spanish, const std::string& key);

// The same text as a C string that stays valid until the program ends, for dialog fields, lists
// and menus that keep the pointer. Each distinct text is kept once.
const char* ui_text_c(const ProgramTexts& program, bool spanish, const std::string& key);

// Where the files are read from from now on ("" means the program's own folder).
void set_ui_text_folder(const std::string& folder);

// `pattern` with each "{name}" replaced by its value.
std::string fill_ui_text(std::string pattern, std::initializer_list<std::pair<const char*, std::string>> values);

}  // namespace kestova::app
