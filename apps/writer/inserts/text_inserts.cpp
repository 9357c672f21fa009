// The Insert tab's small text inserts: building blocks, the date and time, static fields, check
// box, content-control and drop-down texts, and review comments. Each turns its choice into
// ordinary text at the caret through the edit primitives, as one undo step.
#include "app_shell/default_log.hpp"
#include "editor_dialogs.hpp"
#include "insert_steps.hpp"
#include "text_bytes.hpp"
#include "text_editor.hpp"
#include "utc_time.hpp"

namespace kestova::writer {

namespace {

struct Block {
    const char* name;  // text keys
    const char* text;
};

// The order is fixed by insert_autotext, which uses the row chosen in the dialog as the index
// here. Its upper bound of 4 is the last of these five entries, so adding or removing a block
// means changing that check too.
const Block kBlocks[] = {
    {"greeting", "dear_sir_madam"},
    {"signature", "sincerely_name_title"},
    {"confidentiality", "confidential_document_contains"},
    {"address_block", "company_name_street"},
    {"disclaimer", "information_document_provided"},
};

// The list dialog over texts; its result (-1 when cancelled or failed).
int32_t choose(const TextEditor& e, const char* title, const std::vector<std::string>& labels) {
    // The rows are pointers into the strings of labels, not copies, so labels has to stay
    // unchanged until the dialog call returns.
    std::vector<const char*> items;
    for (const std::string& label : labels) items.push_back(label.c_str());
    return kstv_ui_list_dialog(e.window, title, items.data(), static_cast<int32_t>(items.size()), 0, nullptr);
}

// "[tag: " (the tag only when one was typed), the inner text and the closing text.
std::string bracketed(const std::string& tag, const std::string& inner, const char* closing) {
    // With tag "City", inner "Paris" and closing "]" this gives "[City: Paris]"; with an empty tag
    // it gives "[Paris]".
    return "[" + (tag.empty() ? std::string() : tag + ": ") + inner + closing;
}


}  // namespace

// Shows the translated block names, then replaces the selection with the translated text of the
// chosen one. A cancelled dialog returns before the document or the undo history is touched.
void TextEditor::insert_autotext() {
    if (doc == nullptr || window == nullptr) return;
    std::vector<std::string> names;
    for (const Block& b : kBlocks) names.emplace_back(tr(b.name));
    const int32_t chosen = choose(*this, tr("autotext_building_blocks"), names);
    if (chosen < 0 || chosen > 4) return;
    const std::string text = tr(kBlocks[chosen].text);
    sync_para_fmts();
    // The removal of the selection and the insertion share one group, so a single undo brings back
    // the replaced text. No return may come between begin and end, or the group would stay open.
    begin_edit_group();
    inserts::replace_selection(*this);
    inserts::insert_block(*this, text);
    end_edit_group();
    clear_selection();
    app::default_log().info("insert_autotext: block {} ({} bytes)", chosen, text.size());
    repaint();
}

// Needs only a document, since no dialog is shown; the other inserts here also require a window.
void TextEditor::insert_datetime() {
    if (doc == nullptr) return;
    const std::string text = inserts::format_date_time(inserts::local_now(*this));
    begin_edit_group();
    inserts::replace_selection(*this);
    inserts::insert_at_caret(*this, text);
    end_edit_group();
    repaint();
}

void TextEditor::insert_field() {
    if (doc == nullptr || window == nullptr) return;
    const std::vector<std::string> items = {tr("date"), tr("time"),
                                            tr("date_and_time"), tr("author"),
                                            tr("page_number_2"), tr("page_count"),
                                            tr("file_name")};
    const int32_t chosen = choose(*this, tr("field"), items);
    if (chosen < 0 || chosen > 6) return;
    // The clock is read once, after the dialog closes, so the date and the time come from the same
    // moment.
    const std::tm now = inserts::local_now(*this);
    const std::string page = tr("page");
    std::string text;
    // The cases follow the order of the rows in items, so a new row needs its case at the same
    // position. The default case is row 6, the file name, with "Untitled" for a document that has
    // no path yet.
    switch (chosen) {
    case 0: text = inserts::format_date(now); break;
    case 1: text = inserts::format_time(now); break;
    case 2: text = inserts::format_date_time(now); break;
    case 3: text = "Kestova"; break;
    case 4: text = page + " 1"; break;
    case 5: text = page + " N"; break;
    default: text = path.empty() ? std::string("Untitled") : path.filename().string(); break;
    }
    // At most 63 bytes, cut at a character boundary.
    if (text.size() > 63) text.resize(text_bytes::char_start_at_or_before(text, 63));
    inserts::insert_as_one_step(*this, text);
}

// Asks for a label and a checked state and inserts a box character, followed by a space and the
// label when one was typed.
void TextEditor::insert_checkbox() {
    if (doc == nullptr || window == nullptr) return;
    FormText label(96);
    kstv_ui_form_field fields[2] = {};
    // The size given to the dialog must equal the size label was constructed with, as the dialog
    // writes into that buffer. The first value of a field is its kind: 0 takes text into a buffer,
    // 1 is a check box read back through checked.
    fields[0] = {0, tr("label"), label.buffer.data(), 96, 0, nullptr, 0};
    fields[1] = {1, tr("checked"), nullptr, 0, 0, nullptr, 0};
    if (kstv_ui_form_dialog(window, tr("check_box_content"), fields, 2) != 1)
        return;
    std::string text = fields[1].checked != 0 ? "\xE2\x98\x92" : "\xE2\x98\x90";  // U+2612, U+2610
    if (!label.value().empty()) text += " " + label.value();
    inserts::insert_as_one_step(*this, text);
}

// Builds a bracketed text from a control type, an optional tag and a placeholder. Any dialog
// result other than 1 leaves the document alone.
void TextEditor::insert_content_control() {
    if (doc == nullptr || window == nullptr) return;
    FormText tag(80);
    FormText placeholder(160, tr("click_tap_here"));
    kstv_ui_form_field fields[3] = {};
    // Kind 2 is a choice among the options of the one translated string, and its index comes back
    // in selected.
    fields[0] = {2, tr("control_type"), nullptr, 0, 0, tr("rich_text_plain"), 0};
    fields[1] = {0, tr("tag_title"), tag.buffer.data(), 80, 0, nullptr, 0};
    fields[2] = {0, tr("placeholder_text"), placeholder.buffer.data(), 160, 0, nullptr, 0};
    if (kstv_ui_form_dialog(window, tr("insert_content_control"), fields, 3) != 1)
        return;
    std::string inner;
    // Choice 2 puts in today's date and ignores the placeholder, even one the user typed. For the
    // other choices an emptied placeholder falls back to a standard text, so the brackets do not
    // depend on the user filling the field.
    if (fields[0].selected == 2) inner = inserts::format_date(inserts::local_now(*this));
    else if (!placeholder.value().empty()) inner = placeholder.value();
    else inner = tr("enter_text");
    inserts::insert_as_one_step(*this, bracketed(tag.value(), inner, "]"));
}

// Works through two dialogs: the first takes the tag and the item list, the second lets the user
// pick one item. Only the picked item reaches the document; the others are dropped.
void TextEditor::insert_dropdown() {
    if (doc == nullptr || window == nullptr) return;
    FormText tag(80), items_text(256);
    kstv_ui_form_field fields[2] = {};
    fields[0] = {0, tr("tag_title"), tag.buffer.data(), 80, 0, nullptr, 0};
    fields[1] = {0, tr("items_semicolon_separated"),
                 items_text.buffer.data(), 256, 0, nullptr, 0};
    if (kstv_ui_form_dialog(window, tr("drop_down_content"), fields, 2) != 1)
        return;
    // Pieces as typed, blanks kept; empty ones dropped.
    std::vector<std::string> items;
    const std::string all = items_text.value();
    // find gives npos after the last separator, and min turns that into the end of the text. For
    // "a;;b" the pieces are [0,1), the empty [2,2), which is skipped, and [3,4), leaving "a" and
    // "b"; start then becomes 5 and the loop ends. An empty text makes one pass and adds nothing.
    for (size_t start = 0; start <= all.size();) {
        const size_t end = std::min(all.find(';', start), all.size());
        if (end > start) items.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    if (items.empty()) {
        kstv_ui_message_box(window, tr("drop_down_list"), tr("enter_least_one"));
        return;
    }
    const int32_t chosen = choose(*this, tr("choose_an_item"), items);
    if (chosen < 0 || chosen >= static_cast<int32_t>(items.size())) return;
    inserts::insert_as_one_step(*this, bracketed(tag.value(), items[static_cast<size_t>(chosen)], " \xE2\x96\xBE]"));  // U+25BE
}

// Adds a record to comments and leaves the document text as it is, so no edit group is opened.
void TextEditor::insert_comment() {
    if (doc == nullptr || window == nullptr) return;
    const std::string text =
        prompt_text(*this, tr("new_comment"), tr("comment_text_label"), "", 1024)
            .text;
    if (text.empty()) return;
    int32_t p = 0, o = 0;
    caret(&p, &o);
    // The comment is tied to the caret's paragraph only; the offset o is fetched because caret
    // returns both.
    comments.push_back({p, "Kestova", text, false, utc_now(), {}});
    // Must follow the push_back: the new comment is the last entry, so a third comment gets index
    // 2.
    current_comment = static_cast<int32_t>(comments.size()) - 1;
    show_comments = true;
    repaint();
}

// Returns the editor's insert data to its empty state. The lists and the indexes that go with them
// are reset together, because current_comment would otherwise still name an entry of a list that
// is now empty; -1 means none is selected.
void TextEditor::clear_insert_state() {
    comments.clear();
    current_comment = -1;
    charts.clear();
    bookmarks.clear();
    citation_sources.clear();
    caption_counter = 0;
    note_counter = 0;
    sections.clear();
    selected_image = -1;
    next_group_id = 1;
    line_number_start = 1;
    line_number_step = 1;
    line_numbers_continuous = false;
}

}  // namespace kestova::writer
