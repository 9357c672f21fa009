// Autocorrect and autoformat while typing, and the settings file that switches them.
#include <cctype>
#include <sstream>

#include "editor_aids.hpp"
#include "import_readers.hpp"
#include "kstv_io.h"
#include "kstv_platform/folders.hpp"

namespace kestova::writer {

namespace {

constexpr size_t kMaxSettingsBytes = 64u << 10;

struct Correction {
    const char* word;
    const char* replacement;
};
// The words are lower-case ASCII letters alone, because autocorrect_on_char lowers what was typed
// and collects letters only; an entry with a capital, digit or apostrophe would not match.
constexpr Correction kCorrections[] = {
    {"teh", "the"},           {"adn", "and"},         {"recieve", "receive"}, {"seperate", "separate"},
    {"definately", "definitely"}, {"occured", "occurred"}, {"wich", "which"}, {"thier", "their"},
    {"acheive", "achieve"},   {"alot", "a lot"},
};

bool ends_with(const std::string& text, const char* tail) {
    const std::string t(tail);
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

// Erases the n bytes before the caret offset and inserts text (and the typed character).
bool replace_before_caret(TextEditor& e, int32_t paragraph, int32_t offset, int32_t n, const std::string& text,
                          char typed) {
    if (n > 0) e.do_erase(paragraph, offset - n, n);
    std::string insert = text;
    if (typed != '\0') insert += typed;
    // The erase may have moved the caret, so the insertion goes where it now stands and not at the
    // offset passed in.
    int32_t p = 0, o = 0;
    kstv_text_document_get_caret(e.doc, &p, &o);
    if (!insert.empty()) {
        e.do_insert(p, o, insert.data(), static_cast<int32_t>(insert.size()));
        kstv_text_document_set_caret(e.doc, p, o + static_cast<int32_t>(insert.size()));
    }
    e.repaint();
    return true;
}

bool on_value(const std::string& value) { return value == "1" || value == "true" || value == "on"; }

}  // namespace

// Answers true when the character has been dealt with and must not be inserted again:
// replace_before_caret has put it in, or it was dropped on purpose. False leaves the text
// untouched.
bool autocorrect_on_char(TextEditor& e, uint32_t c) {
    if (e.doc == nullptr) return false;
    load_settings(e);
    if (!e.autocorrect || c > 127) return false;
    int32_t p = 0, o = 0;
    kstv_text_document_get_caret(e.doc, &p, &o);
    const std::string text = e.read_paragraph(p);
    o = std::clamp(o, 0, static_cast<int32_t>(text.size()));
    const std::string prefix = text.substr(0, static_cast<size_t>(o));
    const char ch = static_cast<char>(c);
    // The bracket completes the mark and vanishes with it: "(tm" gives up 3 bytes for the sign,
    // and no typed character follows.
    if (ch == ')') {
        if (ends_with(prefix, "(c")) return replace_before_caret(e, p, o, 2, "\xC2\xA9", '\0');
        if (ends_with(prefix, "(r")) return replace_before_caret(e, p, o, 2, "\xC2\xAE", '\0');
        if (ends_with(prefix, "(tm")) return replace_before_caret(e, p, o, 3, "\xE2\x84\xA2", '\0');
        return false;
    }
    // The dash waits for the character after the two hyphens and goes in ahead of it. A third
    // hyphen changes nothing, so a line of three or more can still be typed for
    // autoformat_on_enter.
    if (ch != '-' && ends_with(prefix, "--")) return replace_before_caret(e, p, o, 2, "\xE2\x80\x94", ch);
    // A second space in a row is swallowed: true without an insertion.
    if (ch == ' ' && !prefix.empty() && prefix.back() == ' ') return true;
    if (ch == ' ' || ch == '\t' || ch == '!' || ch == ',' || ch == '.' || ch == '?') {
        size_t start = prefix.size();
        while (start > 0 && std::isalpha(static_cast<unsigned char>(prefix[start - 1])) != 0) --start;
        const std::string word = prefix.substr(start);
        if (word.empty()) return false;
        std::string lower = word;
        for (char& l : lower) l = static_cast<char>(std::tolower(static_cast<unsigned char>(l)));
        for (const Correction& k : kCorrections) {
            if (lower != k.word) continue;
            std::string replacement = k.replacement;
            // Only the first letter's case is carried over: "Teh" and a space erase 3 bytes and
            // insert "The ", and "TEH" gives the same.
            if (std::isupper(static_cast<unsigned char>(word[0])) != 0)
                replacement[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(replacement[0])));
            return replace_before_caret(e, p, o, static_cast<int32_t>(word.size()), replacement, ch);
        }
    }
    return false;
}

// Answers true when it has split the paragraph itself, so that Enter is not carried out again.
bool autoformat_on_enter(TextEditor& e) {
    if (e.doc == nullptr) return false;
    load_settings(e);
    if (!e.autoformat) return false;
    int32_t p = 0, o = 0;
    kstv_text_document_get_caret(e.doc, &p, &o);
    const std::string text = e.read_paragraph(p);
    if (text.empty() || o != static_cast<int32_t>(text.size())) return false;
    // para_fmts is indexed by p without a check below, so it is brought in step with the
    // paragraphs first.
    e.sync_para_fmts();
    if (text.size() >= 3 && text.find_first_not_of('-') == std::string::npos) {
        e.do_erase(p, 0, static_cast<int32_t>(text.size()));
        e.para_fmts[static_cast<size_t>(p)].border = 2;
        e.do_split(p, 0);
        kstv_text_document_set_caret(e.doc, p + 1, 0);
        e.repaint();
        return true;
    }
    // marker is the number of bytes to erase. "1. Milk" loses 3 and leaves "Milk" with kind 2;
    // other numbers, such as "2. ", start no list.
    int32_t marker = 0, kind = 0;
    if (text.rfind("* ", 0) == 0 || text.rfind("- ", 0) == 0) marker = 2, kind = 1;
    else if (text.rfind("1. ", 0) == 0 || text.rfind("1) ", 0) == 0) marker = 3, kind = 2;
    else return false;
    e.do_erase(p, 0, marker);
    e.para_fmts[static_cast<size_t>(p)].list_kind = kind;
    e.do_split(p, e.paragraph_length(p));
    // The split added a paragraph, so the rows are matched again before the new one gets the same
    // kind and the list goes on.
    e.sync_para_fmts();
    if (p + 1 < static_cast<int32_t>(e.para_fmts.size())) e.para_fmts[static_cast<size_t>(p) + 1].list_kind = kind;
    kstv_text_document_set_caret(e.doc, p + 1, 0);
    e.repaint();
    return true;
}

// Creates the folder as a side effect, for reading too. An empty answer means no home or no
// folder, and loading and saving then do nothing.
std::string writer_settings_path() {
    const std::string home = kstv::platform::home_dir();
    if (home.empty()) return {};
    const std::string dir = home + "/.kestova";
    if (!kstv::platform::create_directories(dir, nullptr)) return {};
    return dir + "/writer.cfg";
}

void load_settings(TextEditor& e) {
    if (e.settings_loaded) return;
    // Set before the reading, so a missing or unreadable file is tried once and not at every
    // keystroke.
    e.settings_loaded = true;
    const std::string path = writer_settings_path();
    if (path.empty()) return;
    // Two short lines; a FIFO, a folder or anything larger in its place is not read (both stay on).
    std::string text;
    if (!read_whole_file(path, text, kMaxSettingsBytes)) return;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Without this a file with CRLF line ends would give a value of 1 and a carriage return,
        // which on_value takes as off.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "autocorrect") e.autocorrect = on_value(value);
        else if (key == "autoformat") e.autoformat = on_value(value);
    }
}

void save_settings(const TextEditor& e) {
    const std::string path = writer_settings_path();
    if (path.empty()) return;
    const std::string text = std::string("autocorrect=") + (e.autocorrect ? "1" : "0") + "\nautoformat=" +
                             (e.autoformat ? "1" : "0") + "\n";
    kstv_io_write_atomic(path.c_str(), text.data(), text.size(), nullptr);
}

void toggle_autocorrect(TextEditor& e) {
    // Loaded first so that a later load cannot undo the switch, and so that saving keeps the other
    // setting as the file had it.
    load_settings(e);
    e.autocorrect = !e.autocorrect;
    save_settings(e);
    if (e.window != nullptr)
        kstv_ui_message_box(e.window, e.tr("autocorrect"),
                            e.autocorrect ? e.tr("autocorrect_enabled")
                                          : e.tr("autocorrect_disabled"));
}

void toggle_autoformat(TextEditor& e) {
    load_settings(e);
    e.autoformat = !e.autoformat;
    save_settings(e);
    if (e.window != nullptr)
        kstv_ui_message_box(e.window, e.tr("autoformat"),
                            e.autoformat ? e.tr("autoformat_enabled")
                                         : e.tr("autoformat_disabled"));
}

}  // namespace kestova::writer
