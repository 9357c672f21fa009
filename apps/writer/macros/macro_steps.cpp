// Macro text as the macro editor shows and reads it: one command id a line, "#" comments.
#include <algorithm>
#include <array>
#include <cstdio>

#include "macro_engine.hpp"
#include "ui_language.hpp"

namespace kestova::writer {

namespace {

struct AreaLabel {
    const char* prefix;
    const char* label;  // its text key
};

// Looked up by whole prefix. The size must equal the number of entries: a spare slot would hold a
// null prefix, which macro_step_label compares with a string.
constexpr std::array<AreaLabel, 22> kAreaLabels = {{
    {"file", "file"}, {"edit", "editing"},
    {"clip", "clipboard"}, {"font", "font"},
    {"par", "paragraph"}, {"style", "styles"},
    {"ins", "insert"}, {"tbl", "table"},
    {"des", "design"}, {"lay", "macro_area_layout"},
    {"ref", "references"}, {"mail", "mailings"},
    {"rev", "review"}, {"view", "view"},
    {"tool", "tools"}, {"help", "help"},
    {"pdf", "pdf"}, {"ai", "assistant"},
    {"obj", "object"}, {"draw", "drawing"},
    {"macro", "macros"}, {"deliverable", "deliverable"},
}};

// The count passed to substr takes in both ends: for " a.b\r" the first kept index is 1 and the
// last 3, giving 3 bytes.
std::string trim_step_text(const std::string& text) {
    constexpr const char* kBlanks = " \t\r";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

bool parse_macro_steps(const std::string& text, const std::function<bool(const std::string&)>& valid,
                       std::vector<std::string>& steps, int32_t* line_number, std::string* rejected) {
    steps.clear();
    if (line_number != nullptr) *line_number = 0;
    if (rejected != nullptr) rejected->clear();
    int32_t number = 0;
    for (size_t start = 0; start <= text.size();) {
        // find gives npos on a last line without a newline, and min turns that into the text's
        // end.
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // The comment goes before the trim, so the blanks between a command and its "#" are
        // trimmed as well.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        line = trim_step_text(line);
        if (line.empty()) {
            if (end == text.size()) break;
            continue;
        }
        if (line.find_first_of(" \t") != std::string::npos || (valid && !valid(line))) {
            if (line_number != nullptr) *line_number = number;
            if (rejected != nullptr) *rejected = line;
            return false;
        }
        steps.push_back(line);
        if (end == text.size()) break;
    }
    return true;
}

std::string invalid_step_message(int32_t line, const std::string& step, bool spanish) {
    std::string text = fill_ui_text(ui_text(spanish, "macro_step_invalid"), {{"line", std::to_string(line)}, {"step", step}});
    // A message line, not the whole step: at most 255 bytes, cut between characters.
    if (text.size() > 255) {
        // text[cut] is the first byte dropped; while it continues a UTF-8 character, the cut moves
        // left. A two-byte letter at bytes 254 and 255 gives a cut of 254.
        size_t cut = 255;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    return text;
}

// Splits at the first dot only, so "tbl.row.add" keeps "row.add" after the table label.
std::string macro_step_label(const std::string& id, bool spanish) {
    const size_t dot = id.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= id.size()) return id;
    const std::string prefix = id.substr(0, dot);
    for (const AreaLabel& area : kAreaLabels)
        if (prefix == area.prefix) return std::string(ui_c_text(spanish, area.label)) + ": " + id.substr(dot + 1);
    return id;
}

}  // namespace kestova::writer
