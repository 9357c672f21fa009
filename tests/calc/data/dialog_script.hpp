// Answers the toolkit's next dialogs from scripts, one script per dialog in the order they open,
// and keeps their titles. A script is typed text with control characters for keys:
//   \t Tab   \x01 Space (a check box; on a choice it opens the list)   \x02 Down   \x03 Up   \n Return
//   \x1b Escape   \x05 Ctrl+A (select the field's text, so typing replaces it)
// A dialog opened after the scripts run out is cancelled with Escape.
#pragma once

#include <string>
#include <vector>

#include "kstv_ui_test.h"

namespace kestova::calc::test {

class DialogScript {
public:
    static void set(std::vector<std::string> scripts) {
        queue() = std::move(scripts);
        titles().clear();
        kstv_ui_test_on_next_dialog(&play, nullptr);
    }
    // One more script behind those queued.
    static void add(std::string script) {
        queue().push_back(std::move(script));
        kstv_ui_test_on_next_dialog(&play, nullptr);
    }
    static void clear() {
        queue().clear();
        kstv_ui_test_on_next_dialog(nullptr, nullptr);
    }
    static std::vector<std::string>& titles() {
        static std::vector<std::string> t;
        return t;
    }
    static size_t pending() { return queue().size(); }

private:
    static std::vector<std::string>& queue() {
        static std::vector<std::string> q;
        return q;
    }
    static void key(kstv_ui_window* w, int32_t code, uint16_t mods = 0) {
        kstv_ui_test_key(w, code, 1, mods, 0);
        kstv_ui_test_key(w, code, 0, mods, 0);
    }
    static void play(kstv_ui_window* dialog, const char*, const char* title, void*) {
        titles().emplace_back(title != nullptr ? title : "");
        std::string script = "\x1b";
        if (!queue().empty()) {
            script = queue().front();
            queue().erase(queue().begin());
        }
        // The next dialog (a nested one, or the one after this) gets the next script.
        kstv_ui_test_on_next_dialog(&play, nullptr);
        std::string run;
        const auto flush = [&] {
            // A text event holds at most 31 bytes: longer texts go in pieces cut between characters.
            size_t at = 0;
            while (at < run.size()) {
                size_t n = std::min<size_t>(24, run.size() - at);
                while (at + n < run.size() && n > 1 && (static_cast<unsigned char>(run[at + n]) & 0xC0) == 0x80) --n;
                kstv_ui_test_text(dialog, run.substr(at, n).c_str(), 0);
                at += n;
            }
            run.clear();
        };
        for (const char ch : script) {
            switch (ch) {
                case '\t': flush(); key(dialog, 9); break;
                case '\x01': flush(); key(dialog, 32); break;
                case '\x02': flush(); key(dialog, 0x40000051); break;
                case '\x03': flush(); key(dialog, 0x40000052); break;
                case '\n': flush(); key(dialog, 13); break;
                case '\x1b': flush(); key(dialog, 27); break;
                case '\x05': flush(); key(dialog, 'a', 0x40 /* KMOD_LCTRL */); break;
                default: run += ch;
            }
        }
        flush();
    }
};

}  // namespace kestova::calc::test
