// Merge fields in the document: their expansion for a record (paragraph text and print
// paragraphs), and the commands that insert the address block and the rules, highlight the
// fields and check them against the recipient list.
#include <algorithm>
#include <string>
#include <vector>

#include "editor_dialogs.hpp"
#include "mail_texts.hpp"
#include "merge_fields.hpp"
#include "print_output.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// Also the mark by which mail_toggle_field_highlight knows its own highlight, so clearing leaves
// other colours alone.
constexpr uint32_t kFieldGrey = 0xFFD9D9D9;

std::vector<std::string> document_paragraphs(const TextEditor& e) {
    std::vector<std::string> out;
    const int32_t count = e.paragraph_count();
    // A negative count cast to size_t would ask for an enormous reserve.
    out.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t p = 0; p < count; ++p) out.push_back(e.read_paragraph(p));
    return out;
}

// The token at the caret, over the selection, as one undo step.
void insert_token(TextEditor& e, const std::string& token) {
    e.begin_edit_group();
    if (e.has_selection()) e.delete_selection();
    e.insert_text(token);
    e.end_edit_group();
    e.repaint();
}

// Whether a field of the joined text runs from one run into the next.
bool field_spans_runs(const std::vector<FieldSpan>& fields, const std::vector<TextEditor::PrintRun>& runs) {
    // The end of run i in the joined text. With runs of 9 and 4 bytes and a field from byte 5 up
    // to 13, the boundary is 9: the field ends after it and begins before it, so it spans both. A
    // field ending exactly at 9 is passed over. f only moves forward, which needs the spans in
    // text order.
    size_t boundary = 0;
    size_t f = 0;
    for (size_t i = 0; i + 1 < runs.size() && f < fields.size(); ++i) {
        boundary += runs[i].text.size();
        while (f < fields.size() && fields[f].end <= boundary) ++f;
        if (f < fields.size() && fields[f].begin < boundary) return true;
    }
    return false;
}

}  // namespace

// The writer:: prefix is needed: the member hides the free function of the same name, and without
// it the call would look up the member itself.
std::vector<std::string> TextEditor::merge_collect_fields() const {
    return writer::merge_collect_fields(document_paragraphs(*this));
}

// A null out only asks whether the field resolves, as mail_check_errors does; on failure out keeps
// its value.
bool TextEditor::merge_resolve_field(const std::string& name, int32_t record, std::string* out) const {
    std::string value;
    const bool resolved = writer::merge_resolve_field(merge_source, name, record, is_spanish(), value);
    if (resolved && out != nullptr) *out = std::move(value);
    return resolved;
}

std::string TextEditor::merge_expand_text(const std::string& text, int32_t record, int32_t* next) const {
    return writer::merge_expand_text(merge_source, text, record, is_spanish(), next);
}

// Each field of the document is expanded once, from the document's own text: a value that holds
// guillemets is never read as a field.
std::vector<TextEditor::PrintPara> TextEditor::build_merge_paras(int32_t record, int32_t* next) {
    return build_merge_paras(build_print_paras(*this), record, next);
}

// Takes the print paragraphs ready made and copies them, so one set can serve many records
// unchanged.
std::vector<TextEditor::PrintPara> TextEditor::build_merge_paras(const std::vector<PrintPara>& document, int32_t record,
                                                                 int32_t* next) const {
    std::vector<PrintPara> paras = document;
    const bool spanish = is_spanish();
    // Passed to each expansion as both the start record and the place for the next, so a record
    // change carries into later runs and paragraphs.
    int32_t r = record;
    for (PrintPara& para : paras) {
        std::string joined;
        for (const PrintRun& run : para.runs) joined += run.text;
        const std::vector<FieldSpan> fields = merge_field_spans(joined);
        if (fields.empty()) continue;
        if (field_spans_runs(fields, para.runs)) {
            // No single run holds the whole field, so the paragraph becomes one run with the first
            // run's formatting. A field was found, so there is a first run.
            PrintRun one = para.runs.front();
            one.text = writer::merge_expand_text(merge_source, joined, r, spanish, &r);
            para.runs.assign(1, std::move(one));
            continue;
        }
        // Here each field lies inside one run, so runs are expanded apart and keep their own
        // formatting.
        for (PrintRun& run : para.runs)
            if (run.text.size() > 1 && run.text.find(kFieldOpen) != std::string::npos)
                run.text = writer::merge_expand_text(merge_source, run.text, r, spanish, &r);
    }
    if (next != nullptr) *next = r;
    return paras;
}

// The literal is split because a hex escape takes every hex digit after it: the "Add" of the name
// would join \xAB.
void TextEditor::mail_insert_address_block() {
    if (doc != nullptr) insert_token(*this, "\xC2\xAB" "AddressBlock" "\xC2\xBB");
}

void TextEditor::mail_insert_rule() {
    if (doc == nullptr || window == nullptr) return;
    // The results 0 and 1 tested below follow the order of this list; other values insert nothing.
    const int32_t rule = list_dialog(*this, tr("rules"),
                                     {tr("if_field_empty"), tr("next_record_next")});
    if (rule == 1) return insert_token(*this, "\xC2\xAB" "NextRecord" "\xC2\xBB");
    if (rule != 0) return;
    const char* field_title = tr("field_to_test");
    std::string field;
    if (merge_source.loaded()) {
        const int32_t chosen = list_dialog(*this, field_title, merge_source.headers);
        if (chosen < 0 || chosen >= merge_source.header_count()) return;
        field = merge_source.headers[static_cast<size_t>(chosen)];
    } else {
        field = prompt_text(*this, field_title, tr("field_name_label"), tr("name"), 128).text;
    }
    if (field.empty()) return;
    const std::string otherwise =
        prompt_text(*this, tr("if_rule"), tr("text_when_field"), "",
                    256)
            .text;
    if (otherwise.empty()) return;
    // Field City with the text unknown gives «IF:City:unknown».
    insert_token(*this, "\xC2\xAB" "IF:" + field + ":" + otherwise + "\xC2\xBB");
}

void TextEditor::mail_toggle_field_highlight() {
    if (doc == nullptr) return;
    sync_char_fmts();
    struct Located {
        int32_t paragraph;
        size_t begin, end;
    };
    std::vector<Located> fields;
    const std::vector<std::string> paras = document_paragraphs(*this);
    for (size_t p = 0; p < paras.size(); ++p)
        for (const FieldSpan& field : merge_field_spans(paras[p]))
            fields.push_back({static_cast<int32_t>(p), field.begin, field.end});
    if (fields.empty())
        return say(*this, tr("highlight_merge_fields"), tr("document_has_no"));
    // The first field decides for all: grey there clears the grey from every field, anything else
    // turns all grey, so a mixed document is not flipped field by field.
    const bool clear = char_fmt_at(fields.front().paragraph, static_cast<int32_t>(fields.front().begin)).highlight ==
                       kFieldGrey;
    // Comes after the check for no fields, which leaves without an undo step, and before the first
    // format change.
    push_format_undo();
    for (const Located& field : fields) {
        char_fmts[static_cast<size_t>(field.paragraph)].update(field.begin, field.end, [&](CharFmt& f) {
            if (!clear) f.highlight = kFieldGrey;
            else if (f.highlight == kFieldGrey) f.highlight = 0;
        });
    }
    mark_model_changed();
    repaint();
}

void TextEditor::mail_check_errors() {
    if (doc == nullptr) return;
    const char* title = tr("check_for_errors");
    if (!merge_source.loaded()) return say(*this, title, mail_text_no_source(*this));
    const std::vector<std::string> names = merge_collect_fields();
    if (names.empty())
        return say(*this, title, tr("document_has_no_merge"));
    const int32_t first = merge_next_included(-1);
    // Fields are tested against a single record, the first included one, or record 0 when there is
    // none.
    const int32_t r = first >= 0 ? first : 0;
    std::vector<std::string> problems;
    for (const std::string& name : names)
        if (!merge_resolve_field(name, r, nullptr)) problems.push_back(name);
    if (problems.empty())
        return say(*this, title, tr("no_errors_lead") + std::to_string(names.size()) +
                       tr("document_field_s_tail") +
                       std::to_string(merge_source.header_count()) + tr("csv_columns_tail"));
    std::string text = tr("fields_no_csv_lead");
    for (const std::string& name : problems) text += "  \xC2\xAB" + name + "\xC2\xBB\n";
    text += tr("available_columns_lead");
    // The separator goes before each column but the first, as in "Name, City".
    for (size_t c = 0; c < merge_source.headers.size(); ++c) text += (c ? ", " : "") + merge_source.headers[c];
    text += tr("use_match_fields_tail");
    say(*this, title, text);
}

}  // namespace kestova::writer
