// One language per screen: every ribbon tab of a program's real window and its status line hold
// no word that only the other language's string table uses ("Listo" on an English screen,
// "Ready" on a Spanish one).
#pragma once

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_shell/ribbon_builder.hpp"
#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "support/build_paths.hpp"

namespace kstv::test {

// Lowercased runs of letters (bytes of multi-byte characters count as letters), two or more long.
inline std::set<std::string> words_of(const std::string& text) {
    std::set<std::string> out;
    std::string word;
    const auto flush = [&] {
        if (word.size() >= 2) out.insert(word);
        word.clear();
    };
    for (unsigned char ch : text) {
        if (ch >= 0x80 || (ch >= 'a' && ch <= 'z')) word += static_cast<char>(ch);
        else if (ch >= 'A' && ch <= 'Z') word += static_cast<char>(ch - 'A' + 'a');
        else flush();
    }
    flush();
    return out;
}

inline void table_words(const nlohmann::json& j, std::set<std::string>& out) {
    if (j.is_string()) {
        for (const auto& w : words_of(j.get<std::string>())) out.insert(w);
    } else if (j.is_structured()) {
        for (const auto& v : j) table_words(v, out);
    }
}

inline std::set<std::string> string_table_words(const std::string& program, const std::string& lang) {
    std::ifstream in(source_resources() + "/i18n/" + program + "/" + lang + ".json");
    std::set<std::string> out;
    if (in) table_words(nlohmann::json::parse(in, nullptr, false), out);
    return out;
}

// The words of a program's texts in one language: its string table and its ribbon table.
inline std::set<std::string> program_words(const std::string& program, const std::string& lang,
                                           const std::vector<kestova::app::RibbonGroup>& groups) {
    std::set<std::string> out = string_table_words(program, lang);
    const bool es = lang == "es";
    const auto add = [&out](const char* text) {
        if (text != nullptr)
            for (const auto& w : words_of(text)) out.insert(w);
    };
    for (const auto& g : groups) {
        add(es ? g.caption_es : g.caption_en);
        for (const auto& item : g.items) add(es ? item.label_es : item.label_en);
    }
    return out;
}

// The words of the other language's texts that `lang`'s never use.
inline std::set<std::string> foreign_words(const std::string& program, const std::string& lang,
                                           const std::vector<kestova::app::RibbonGroup>& groups) {
    const std::set<std::string> own = program_words(program, lang, groups);
    std::set<std::string> out;
    for (const auto& w : program_words(program, lang == "es" ? "en" : "es", groups))
        if (own.count(w) == 0) out.insert(w);
    return out;
}

// Each text that holds a foreign word, as "<where>: "<text>" holds "<word>"".
inline void foreign_texts(const std::set<std::string>& foreign, const std::string& where, const std::string& texts,
                          std::vector<std::string>& problems) {
    std::size_t start = 0;
    while (start < texts.size()) {
        std::size_t end = texts.find('\n', start);
        if (end == std::string::npos) end = texts.size();
        const std::string line = texts.substr(start, end - start);
        for (const auto& w : words_of(line))
            if (foreign.count(w) != 0) problems.push_back(where + ": \"" + line + "\" holds \"" + w + "\"");
        start = end + 1;
    }
}

// Paints tabs 0 to tabs - 1 of `window` in turn and checks the texts its ribbon laid out, then
// the status texts, against the words of the string table and of the ribbon table `groups` in
// the two languages; empty when every text is in `lang`. Also a problem: a table that is missing
// or gives no foreign word at all (the check would pass on anything).
inline std::vector<std::string> language_problems(kstv_ui_window* window, int32_t tabs, const std::string& program,
                                                  const std::string& lang, const std::vector<std::string>& status,
                                                  const std::vector<kestova::app::RibbonGroup>& groups) {
    std::vector<std::string> problems;
    const std::set<std::string> foreign = foreign_words(program, lang, groups);
    if (foreign.empty()) problems.push_back(program + ": no words only the other language's table uses");
    for (int32_t tab = 0; tab < tabs; ++tab) {
        kstv_ui_set_active_tab(window, tab);
        kstv_ui_invalidate(window);
        kstv_ui_test_pump(5);
        char buffer[65536] = "";
        std::size_t length = 0;
        if (kstv_ui_test_ribbon_texts(window, tab, buffer, sizeof buffer, &length) != KSTV_OK || length == 0 ||
            length >= sizeof buffer) {
            problems.push_back(program + " tab " + std::to_string(tab) + ": its texts could not be read");
            continue;
        }
        foreign_texts(foreign, program + " " + lang + " tab " + std::to_string(tab), buffer, problems);
    }
    for (const auto& text : status) foreign_texts(foreign, program + " " + lang + " status", text, problems);
    return problems;
}

}  // namespace kstv::test
