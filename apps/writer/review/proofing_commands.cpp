// "rev.spelling" and "rev.thesaurus": the proofing commands. The check walks the document once,
// stopping at words the UI language's dictionary does not know (by a length and vowel rule when
// no dictionary is installed) and at repeated words; the thesaurus is a small built-in table of
// English and Spanish synonyms.
#include <cctype>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "editor_dialogs.hpp"
#include "spell_dictionary.hpp"
#include "text_bytes.hpp"
#include "text_editor.hpp"
#include "ui_language.hpp"
#include "word_checks.hpp"

namespace kestova::writer {

namespace {

// Both languages share a row, so either key leads to the same suggestions. Keys are in lower case
// because the look-up lowers the typed word first.
struct Synonyms {
    const char* keys[2];
    const char* suggestions;
};

constexpr Synonyms kThesaurus[] = {
    {{"good", "bueno"}, "fine, great, excellent / bueno, magnifico"},
    {{"bad", "malo"}, "poor, awful, lousy / malo, pesimo"},
    {{"big", "grande"}, "large, huge, vast / grande, enorme"},
    {{"small", "pequeno"}, "tiny, little, compact / pequeno, chico"},
    {{"fast", "rapido"}, "quick, swift, speedy / rapido, veloz"},
    {{"slow", "lento"}, "sluggish, gradual / lento, pausado"},
};

}  // namespace

// Each stop is selected in the document and put to the user; from_para and from_offset then say
// where the next search begins. Edits are made at once, so a cancelled check keeps the corrections
// made so far and still reports their number.
void TextEditor::review_spelling() {
    if (doc == nullptr || window == nullptr) return;
    const SpellDictionary* dictionary = spell_dictionary();
    const std::string unknown_kind =
        dictionary != nullptr
            ? fill_ui_text(ui_text(is_spanish(), "spelling.unknown_word"), {{"dictionary", dictionary->name()}})
            : tr("spelling_questionable_word");
    std::unordered_set<std::string> ignore_all;
    int32_t corrections = 0;
    SuspectWord stop;
    int32_t from_para = 0, from_offset = 0;
    while (next_suspect(doc, from_para, from_offset, ignore_all, dictionary, &stop)) {
        // The anchor at the word's start and the caret at its end select the word while the dialog
        // is open.
        anchor_para = stop.paragraph;
        anchor_offset = stop.offset;
        set_caret(stop.paragraph, stop.offset + stop.length);
        repaint();
        const std::string title =
            (stop.repeated ? std::string(tr("grammar_repeated_word")) : unknown_kind) +
            " - \"" + stop.word + "\"";
        const int32_t choice =
            list_dialog(*this, title.c_str(),
                        {stop.repeated ? tr("delete_repeated_word") : tr("change_more"),
                         tr("ignore"), tr("ignore_all"), tr("cancel")});
        // A negative choice ends the check just as the cancel entry does.
        if (choice < 0 || choice == 3) break;
        // Resuming past the word is the default, without which an ignored word would be found
        // again; the two editing branches below set their own offset.
        from_para = stop.paragraph;
        from_offset = stop.offset + stop.length;
        if (choice == 2) ignore_all.insert(spell_lowered(stop.word));
        if (choice != 0) continue;
        if (stop.repeated) {
            // The space before the repeated word goes with it: in "the the cat" the stop at 4,
            // length 3, becomes 3, length 4, leaving "the cat".
            int32_t start = stop.offset, length = stop.length;
            const std::string text = read_paragraph(stop.paragraph);
            if (start > 0 && std::isspace(static_cast<unsigned char>(text[static_cast<size_t>(start - 1)])) != 0) {
                --start;
                ++length;
            }
            do_erase(stop.paragraph, start, length);
            ++corrections;
            // The text after the erased bytes has moved left. In that example the old end, 7, is
            // now the end of the line, and "cat" would go unchecked.
            from_offset = start;
            continue;
        }
        const std::string answer =
            prompt_text(*this, tr("change_to"), tr("correction_label"), stop.word, 128).text;
        // An empty answer leaves the word as it is and does not count as a correction.
        if (answer.empty()) continue;
        do_erase(stop.paragraph, stop.offset, stop.length);
        do_insert(stop.paragraph, stop.offset, answer.data(), static_cast<int32_t>(answer.size()));
        ++corrections;
        // Resumes after the new text, whatever its length: "alot" at 10 changed to "a lot"
        // continues at 15, not 14.
        from_offset = stop.offset + static_cast<int32_t>(answer.size());
    }
    clear_selection();
    repaint();
    const std::string text =
        fill_ui_text(ui_text(is_spanish(), "check_complete_corrections"), {{"count", std::to_string(corrections)}});
    say(*this, tr("spelling_grammar"), text + "\n" + spell_check_kind());
}

const SpellDictionary* TextEditor::spell_dictionary() const {
    return SpellDictionary::for_language(is_spanish() ? "es" : "en");
}

// Tells the user which check ran, as the result means less when no dictionary was found.
std::string TextEditor::spell_check_kind() const {
    const SpellDictionary* dictionary = spell_dictionary();
    if (dictionary == nullptr) return ui_text(is_spanish(), "spelling.without_dictionary");
    return fill_ui_text(ui_text(is_spanish(), "spelling.with_dictionary"), {{"dictionary", dictionary->name()}});
}

void TextEditor::review_thesaurus() {
    if (window == nullptr) return;
    const char* title = tr("thesaurus");
    const std::string word = prompt_text(*this, title, tr("word_label"), selection_text(), 64).text;
    if (word.empty()) return;
    const std::string key = text_bytes::to_lower_copy(word);
    // This text stands unless a row's key equals the whole word; "goods" does not match "good".
    std::string suggestions = tr("no_suggestions");
    for (const Synonyms& row : kThesaurus)
        if (key == row.keys[0] || key == row.keys[1]) suggestions = row.suggestions;
    say(*this, title, tr("synonyms_of_lead") + std::string("\"") + word + "\":\n" + suggestions);
}

}  // namespace kestova::writer
