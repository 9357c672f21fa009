// Replace next and replace all over the find state of the editor.
#include <algorithm>

#include "editor_aids.hpp"

namespace kestova::writer {

// Works on one paragraph at a time, so a match cannot run across a paragraph mark. Returns the
// number of replacements.
int32_t replace_all(TextEditor& e) {
    if (e.doc == nullptr || e.find_text.empty()) return 0;
    const std::string& find = e.find_text;
    const std::string& replacement = e.replace_text;
    int32_t count = 0;
    for (int32_t p = 0; p < e.paragraph_count(); ++p) {
        std::string text = e.read_paragraph(p);
        int64_t at = e.find_in_text(text, find, 0);
        while (at >= 0) {
            const auto d = static_cast<int32_t>(at);
            e.do_erase(p, d, static_cast<int32_t>(find.size()));
            if (!replacement.empty()) e.do_insert(p, d, replacement.data(), static_cast<int32_t>(replacement.size()));
            ++count;
            // The edit moved the text behind it, so the next offset must come from the paragraph
            // as it is now.
            text = e.read_paragraph(p);
            // The search goes on behind the inserted text. Replacing "a" by "aa" at 0 continues at
            // 2; continuing at 0 would find the new text again without end.
            at = e.find_in_text(text, find, d + static_cast<int64_t>(replacement.size()));
        }
    }
    if (count > 0) {
        // Shorter paragraphs can leave old offsets past their end: a caret at 10 in a paragraph
        // now 6 long moves to 6.
        e.clear_selection();
        int32_t p = 0, o = 0;
        e.caret(&p, &o);
        e.set_caret(p, std::min(o, e.paragraph_length(p)));
    }
    e.find_status = count == 0 ? "Sin coincidencias"
                               : std::to_string(count) + " reemplazado" + (count == 1 ? "" : "s");
    if (e.highlight_all) e.find_collect_matches();
    e.repaint();
    return count;
}

// Replaces the selection only when it is itself a match, then moves to the next one. With another
// selection or none, the call just searches.
bool replace_next(TextEditor& e) {
    if (e.doc == nullptr || e.find_text.empty()) return false;
    int32_t sp = 0, so = 0, ep = 0, eo = 0;
    if (e.selection_bounds(&sp, &so, &ep, &eo) && sp == ep) {
        const std::string text = e.read_paragraph(sp);
        const auto length = static_cast<int32_t>(e.find_text.size());
        // The search from so must return so itself; a match further on is not the selected one.
        if (eo <= static_cast<int32_t>(text.size()) && eo - so == length && e.find_in_text(text, e.find_text, so) == so) {
            e.do_erase(sp, so, length);
            const std::string& r = e.replace_text;
            if (!r.empty()) e.do_insert(sp, so, r.data(), static_cast<int32_t>(r.size()));
            // The caret is put behind the inserted text before the next search.
            e.set_caret(sp, so + static_cast<int32_t>(r.size()));
            e.clear_selection();
            const bool more = e.find_next_match();
            e.find_status = more ? "Reemplazado" : "Reemplazado (sin mas coincidencias)";
            e.repaint();
            return true;
        }
    }
    return e.find_next_match();
}

}  // namespace kestova::writer
