// Find: byte matching with ASCII case folding and whole words, collecting every match, the next
// match after the caret with one wrap around the document, and the find bar's actions and typing.
#include <algorithm>

#include "text_bytes.hpp"
#include "text_editor.hpp"
#include "ui_language.hpp"

namespace kestova::writer {

namespace {

// Word bytes of the find: every byte of 0x80 and above, ASCII letters and digits (not '_').
bool is_word_char(unsigned char b) {
    return b >= 0x80 || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
}

// Adding 0x20 turns 'A' (0x41) into 'a' (0x61). Bytes of 0x80 and above stay as they are, so an
// accented capital never matches its small letter.
unsigned char fold(unsigned char b) { return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + 0x20) : b; }

}  // namespace

// Tries each start from `from` onwards and returns the byte offset of the first match, or -1.
// Collecting and stepping through matches both rest on it, so the two options act alike in both.
int64_t TextEditor::find_in_text(const std::string& text, const std::string& pattern, int64_t from) const {
    const auto size = static_cast<int64_t>(text.size());
    const auto n = static_cast<int64_t>(pattern.size());
    // An empty pattern has to fail here: it would match at every offset, and a caller advancing by
    // its length would never move on.
    if (n == 0 || from < 0 || from > size || n > size || from + n > size) return -1;
    for (int64_t a = from; a + n <= size; ++a) {
        bool match = true;
        for (int64_t k = 0; k < n && match; ++k) {
            const auto t = static_cast<unsigned char>(text[static_cast<size_t>(a + k)]);
            const auto q = static_cast<unsigned char>(pattern[static_cast<size_t>(k)]);
            match = match_case ? t == q : fold(t) == fold(q);
        }
        if (!match) continue;
        // The edges of the text count as word boundaries. Looking for "cat" in "concat cat", the
        // hit at 3 is refused for the 'n' before it, and the search goes on to 7.
        if (whole_word) {
            if (a > 0 && is_word_char(static_cast<unsigned char>(text[static_cast<size_t>(a - 1)]))) continue;
            if (a + n < size && is_word_char(static_cast<unsigned char>(text[static_cast<size_t>(a + n)]))) continue;
        }
        return a;
    }
    return -1;
}

// Rebuilds the hit list from nothing, so it must run again whenever the find text or an option
// changes while highlighting is on. Highlighting stays on even with no hits; only a missing
// document or an empty find text turns it off.
int32_t TextEditor::find_collect_matches() {
    find_hits.clear();
    if (doc == nullptr || find_text.empty()) {
        highlight_all = false;
        repaint();
        return 0;
    }
    const auto n = static_cast<int32_t>(find_text.size());
    const int32_t count = paragraph_count();
    for (int32_t p = 0; p < count; ++p) {
        const std::string text = read_paragraph(p);
        // Resuming after the whole match keeps hits from overlapping: "aa" in "aaaa" gives 0 and
        // 2, not 1.
        for (int64_t at = find_in_text(text, find_text, 0); at >= 0; at = find_in_text(text, find_text, at + n))
            find_hits.push_back({p, static_cast<int32_t>(at), n});
    }
    highlight_all = true;
    const auto hits = static_cast<int32_t>(find_hits.size());
    find_status = fill_ui_text(ui_text(is_spanish(), hits == 1 ? "match_count_one" : "match_count_many"),
                               {{"count", std::to_string(hits)}});
    repaint();
    return hits;
}

bool TextEditor::find_next_match() {
    if (doc == nullptr || find_text.empty()) return false;
    int32_t p = 0, o = 0;
    caret(&p, &o);
    const int32_t n = paragraph_count();
    if (n <= 0) return false;
    // The bound is inclusive so that the caret's paragraph is visited twice, first from the caret
    // and last from its start. With three paragraphs and the caret in 1, the order is 1, 2, 0, 1.
    for (int32_t i = 0; i <= n; ++i) {
        const int32_t q = (p + i) % n;
        const std::string text = read_paragraph(q);
        int64_t from = 0;
        if (i == 0) {
            from = std::max(o, 0);
            // A caret offset beyond the text skips only this first visit; the last turn still
            // searches the paragraph whole.
            if (from > static_cast<int64_t>(text.size())) continue;
        }
        const int64_t m = find_in_text(text, find_text, from);
        if (m < 0) continue;
        // The anchor goes to the start of the match and the caret to its end, so the match is
        // selected and the next search starts behind it.
        anchor_para = q;
        anchor_offset = static_cast<int32_t>(m);
        set_caret(q, static_cast<int32_t>(m + static_cast<int64_t>(find_text.size())));
        repaint();
        return true;
    }
    return false;
}

void TextEditor::find_next() {
    if (find_text.empty()) {
        toggle_find_bar();
        return;
    }
    if (!find_next_match()) find_status = tr("no_matches");
    if (highlight_all) find_collect_matches();
    repaint();
}

void TextEditor::clear_find_hits() {
    highlight_all = false;
    find_hits.clear();
}

void TextEditor::toggle_find_bar() {
    if (find_bar_open) {
        find_bar_open = false;
        clear_find_hits();
    } else {
        find_bar_open = true;
        find_status.clear();
        int32_t sp = 0, so = 0, ep = 0, eo = 0;
        // A selection across paragraphs is not taken, since the search looks at one paragraph at a
        // time; the earlier find text then stays.
        if (selection_bounds(&sp, &so, &ep, &eo) && sp == ep) {
            const std::string text = read_paragraph(sp);
            // Both offsets are held within the text, as substr throws when its start lies past the
            // end.
            const size_t from = std::min(text.size(), static_cast<size_t>(std::max(so, 0)));
            find_text = text.substr(from, std::min(text.size(), static_cast<size_t>(std::max(eo, 0))) - from);
        }
        find_focus = 0;
    }
    repaint();
}

void TextEditor::find_bar_action(int32_t code) {
    switch (code) {
    case 0: find_focus = 0; break;
    case 1: find_focus = 1; break;
    case 2:
        // The bar's own message reads the same in both languages.
        if (!find_next_match()) find_status = "Sin coincidencias";
        break;
    case 3:
        if (services.replace_next) services.replace_next();
        break;
    case 4:
        if (services.replace_all) services.replace_all();
        break;
    // Code 5 flips match_case and code 8 whole_word. Either changes what matches, so highlighted
    // hits are collected again.
    case 5:
    case 8:
        (code == 5 ? match_case : whole_word) = !(code == 5 ? match_case : whole_word);
        find_status.clear();
        if (highlight_all) find_collect_matches();
        break;
    case 6:
        find_bar_open = false;
        clear_find_hits();
        break;
    case 7: find_collect_matches(); break;
    default: break;
    }
    repaint();
}

bool TextEditor::find_bar_char(uint32_t code_point) {
    // Control characters and DEL are reported as handled but add nothing to the field.
    if (code_point < 32 || code_point == 127) return true;
    (find_focus == 1 ? replace_text : find_text) += text_bytes::utf8_of(code_point);
    find_status.clear();
    // Typing into the replacement field changes no match, so the hits are kept.
    if (highlight_all && find_focus != 1) find_collect_matches();
    repaint();
    return true;
}

std::string TextEditor::context_menu_label(const std::string& key, const char* text_key) const {
    // A non-empty entry in ui_strings wins over the translated text; an empty one counts as
    // absent.
    const auto it = ui_strings.find(key);
    return it != ui_strings.end() && !it->second.empty() ? it->second : tr(text_key);
}

void TextEditor::free_images() {
    for (ImageObject& image : images) {
        // Pixels are released before the list is cleared, because its entries hold the pointers.
        // The rectangles and the selected index go too, so nothing refers to an image that is
        // gone.
        kstv_ui_image_free(image.pixels);
        image.pixels = nullptr;
    }
    images.clear();
    image_rects.clear();
    selected_image = -1;
}

}  // namespace kestova::writer
