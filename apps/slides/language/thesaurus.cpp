// The Thesaurus command ("review.thesaurus", "tools.thesaurus"): the word at the caret of the
// edited box is found first and offered in a form; the chosen synonym replaces that word.
#include "thesaurus.hpp"

#include <algorithm>
#include <cstring>

#include "kstv_platform/utf8.hpp"
#include "known_words.hpp"
#include "main_window.hpp"
#include "word_replace.hpp"

namespace kestova::slides {

// Both tables are function statics, so a returned reference stays valid for the rest of the run. A
// head word must be written with A-Z in lower case, because find_synonyms lowers the typed word
// but not the head before comparing.
const std::vector<SynonymEntry>& synonym_table(bool spanish) {
    static const std::vector<SynonymEntry> english = {
        {"big", "large;great;huge;sizable;substantial"},
        {"small", "little;tiny;compact;minor;modest"},
        {"important", "significant;crucial;vital;key;essential"},
        {"good", "great;excellent;fine;solid;strong"},
        {"bad", "poor;weak;inferior;subpar;deficient"},
        {"fast", "quick;rapid;swift;speedy;brisk"},
        {"slow", "sluggish;gradual;unhurried;leisurely"},
        {"happy", "glad;pleased;content;cheerful;delighted"},
        {"show", "display;present;demonstrate;reveal;exhibit"},
        {"make", "create;build;produce;form;generate"},
        {"increase", "grow;rise;expand;boost;raise"},
        {"decrease", "reduce;lower;shrink;cut;diminish"},
        {"idea", "concept;notion;thought;plan;proposal"},
        {"result", "outcome;effect;consequence;finding"},
        {"goal", "aim;objective;target;purpose;end"},
        {"team", "group;crew;squad;staff;unit"},
    };
    // Some literals are split in two, as in "d\xC3\xA9" "bil", because a hex escape takes in as
    // many hex digits as follow it: unsplit, the b of "bil" would become part of the escape. An
    // accented letter followed by a non-hex letter, as in "\xC3\xB3ptimo", needs no split.
    static const std::vector<SynonymEntry> spanish_table = {
        {"grande", "amplio;enorme;considerable;extenso"},
        {"peque\xC3\xB1o", "chico;reducido;compacto;menor"},
        {"importante", "significativo;crucial;esencial;clave;vital"},
        {"bueno", "excelente;\xC3\xB3ptimo;s\xC3\xB3lido;notable"},
        {"malo", "deficiente;pobre;d\xC3\xA9" "bil;inferior"},
        {"r\xC3\xA1pido", "veloz;\xC3\xA1gil;ligero;pronto"},
        {"lento", "pausado;gradual;tardo"},
        {"mostrar", "presentar;exhibir;ense\xC3\xB1" "ar;revelar"},
        {"aumentar", "crecer;subir;incrementar;ampliar;elevar"},
        {"reducir", "disminuir;bajar;recortar;menguar"},
        {"idea", "concepto;noci\xC3\xB3n;plan;propuesta"},
        {"resultado", "efecto;consecuencia;desenlace;hallazgo"},
        {"objetivo", "meta;prop\xC3\xB3sito;fin;blanco"},
        {"equipo", "grupo;plantilla;conjunto;cuadrilla"},
    };
    return spanish ? spanish_table : english;
}

// Accented capitals are not folded, so "Rápido" finds its entry while "RÁPIDO" keeps its capital
// accented letter and finds none.
std::vector<std::string> find_synonyms(std::string_view typed, bool spanish) {
    std::string word = to_lower_ascii(typed);
    const size_t first = word.find_first_not_of(' ');
    // For "  Big " the lowered text has its first non-space at 2 and its last at 4, which gives
    // the three bytes "big". A text of spaces alone becomes empty and matches no head word.
    word = first == std::string::npos ? std::string() : word.substr(first, word.find_last_not_of(' ') + 1 - first);
    std::vector<std::string> items;
    for (const SynonymEntry& entry : synonym_table(spanish)) {
        if (word != entry.head) continue;
        const std::string_view list = entry.synonyms;
        // For "aim;objective;target;purpose;end" the first cut is at 3 and the next piece starts
        // at 4. The last piece has no separator, so its cut is the list's length and the next
        // start lies past the end, which stops the loop.
        for (size_t at = 0; at <= list.size();) {
            // Without the bound, a failed find would give npos, and adding 1 to it would wrap to 0
            // and start the list over.
            const size_t cut = std::min(list.find(';', at), list.size());
            if (cut > at) items.emplace_back(list.substr(at, cut - at));
            at = cut + 1;
        }
        break;
    }
    return items;
}

namespace {

constexpr size_t kWordCapacity = 128;

}  // namespace

// The word's offsets are taken before the dialogs and used after them. With no word at the caret
// the command still opens an empty field and lists synonyms, but replaces nothing.
void MainWindow::prompt_thesaurus() {
    if (window == nullptr) return;
    // The word around the caret, before the dialog opens.
    size_t word_start = 0, word_stop = 0;
    if (const TextBox* box = active_text_box(); box != nullptr && !box->text.empty()) {
        const std::string& text = box->text;
        // The caret is bounded by the text length before it serves as an index.
        const size_t c = static_cast<size_t>(std::min<uint64_t>(caret, text.size()));
        word_start = c;
        while (word_start > 0 && is_word_byte(static_cast<unsigned char>(text[word_start - 1]))) --word_start;
        // The search runs both ways from the caret, so in "big deal" a caret at 0, 2 or 3 gives
        // the range 0 to 3. Between two non-word bytes both ends stay at the caret and the range
        // is empty.
        word_stop = word_end(text, c, text.size());
    }
    const bool found = word_start != word_stop;
    char typed[kWordCapacity] = {};
    if (found) {
        // A long word is cut at a character start: a split character would reach the dialog's
        // text drawing as invalid UTF-8.
        const std::string_view word = std::string_view(active_text_box()->text).substr(word_start, word_stop - word_start);
        kstv::platform::copy_text_cut(typed, sizeof typed, word);
    }
    kstv_ui_form_field field{};
    field.kind = 0;
    field.label = tr("word");
    field.text = typed;
    field.text_capacity = static_cast<int32_t>(sizeof typed);
    const char* title = tr("thesaurus");
    if (kstv_ui_form_dialog(window, title, &field, 1) != 1) return;

    // The lookup uses what the field holds now, which the user may have changed; the replacement
    // below still goes to the word that was at the caret.
    const std::vector<std::string> items = find_synonyms(std::string_view(typed, strnlen(typed, sizeof typed)), spanish);
    if (items.empty()) {
        kstv_ui_message_box(window, title, tr("no_synonyms"));
        return;
    }
    std::vector<const char*> rows;
    // The rows point into the strings of items, which therefore must not change while the list
    // dialog is using them.
    for (const std::string& item : items) rows.push_back(item.c_str());
    const int32_t choice = kstv_ui_list_dialog(window, title, rows.data(), static_cast<int32_t>(rows.size()), 0, nullptr);
    if (choice < 0 || static_cast<size_t>(choice) >= items.size()) return;
    TextBox* box = active_text_box();
    // The box is fetched again because dialogs ran in between, and the old offsets are used only
    // if they still fit its text.
    if (!found || box == nullptr || word_stop > box->text.size()) return;
    push_undo();
    // The box is looked up once more after the snapshot instead of reusing the pointer from before
    // it. The caret lands just behind the inserted synonym.
    caret = replace_word(*active_text_box(), word_start, word_stop, items[static_cast<size_t>(choice)]);
    // A negative anchor means no selection; an old one would refer to offsets in the text before
    // the change.
    selection_anchor = -1;
    request_repaint();
}

}  // namespace kestova::slides
