// Generated text: a table of contents of the headings at the start of the document, an index of
// the headings in byte order at its end, and mailing labels at its start. The paragraphs they make
// are plain ones; their titles take Heading 1 in one formatting undo step.
#include <algorithm>

#include "app_shell/default_log.hpp"
#include "editor_dialogs.hpp"
#include "insert_steps.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

struct Heading {
    int32_t level = 1;
    std::string text;
};

// Paragraphs of Heading 1 to 3 with text, in document order.
std::vector<Heading> collect_headings(TextEditor& e) {
    e.sync_para_fmts();
    std::vector<Heading> out;
    const int32_t count = std::min(static_cast<int32_t>(e.para_fmts.size()), e.paragraph_count());
    for (int32_t p = 0; p < count; ++p) {
        const int32_t style = e.para_fmts[static_cast<size_t>(p)].style;
        if (style < 1 || style > 3) continue;
        std::string text = e.read_paragraph(p);
        if (!text.empty()) out.push_back({style, std::move(text)});
    }
    return out;
}

}  // namespace

void TextEditor::insert_toc() {
    if (doc == nullptr) return;
    const std::vector<Heading> headings = collect_headings(*this);
    if (headings.empty()) {
        begin_edit_group();
        inserts::insert_block_at_start(*this, std::string(tr("table_contents_mark")) +
                                                  "\n");
        end_edit_group();
        set_caret(0, 0);
        clear_selection();
        app::default_log().info("insert_toc: no headings; inserted hint");
        repaint();
        return;
    }
    std::string block = std::string(tr("table_of_contents")) + "\n";
    for (const Heading& h : headings) block += std::string(static_cast<size_t>(4 * (h.level - 1)), ' ') + h.text + "\n";
    begin_edit_group();
    inserts::insert_block_at_start(*this, block);
    end_edit_group();
    inserts::make_heading_1(*this, 0);
    set_caret(0, 0);
    clear_selection();
    app::default_log().info("insert_toc: {} entries", headings.size());
    repaint();
}

void TextEditor::insert_index() {
    if (doc == nullptr) return;
    std::vector<std::string> texts;
    for (Heading& h : collect_headings(*this)) texts.push_back(std::move(h.text));
    if (texts.empty()) {
        if (window != nullptr)
            kstv_ui_message_box(window, tr("index"), tr("no_headings_index"));
        return;
    }
    std::sort(texts.begin(), texts.end());  // byte order: upper-case letters first
    inserts::append_titled_list(*this, tr("index"), texts);
    index_present = true;
    repaint();
}

void TextEditor::insert_labels() {
    if (doc == nullptr) return;
    std::string address;
    bool full_page = false;
    if (window != nullptr) {
        FormText text(512);
        kstv_ui_form_field fields[2] = {};
        fields[0] = {0, tr("label_address_name"),
                     text.buffer.data(), 512, 0, nullptr, 0};
        fields[1] = {2, tr("layout"), nullptr, 0, 0, tr("single_label_full"), 0};
        if (kstv_ui_form_dialog(window, tr("labels"), fields, 2) != 1) return;
        address = text.value();
        full_page = fields[1].selected == 1;
    }
    if (address.empty()) address = tr("name_address_city");
    // One line per part between commas, one leading blank dropped, empty parts left out.
    std::string label;
    for (size_t start = 0; start <= address.size();) {
        const size_t end = std::min(address.find(',', start), address.size());
        std::string part = address.substr(start, end - start);
        if (!part.empty() && part[0] == ' ') part.erase(0, 1);
        if (!part.empty()) label += part + "\n";
        start = end + 1;
    }
    std::string page = label;
    if (full_page) {
        const std::string row = label + "\n" + label + "\n" + label;
        page = row;
        for (int i = 1; i < 10; ++i) page += "\n" + row;
    }
    begin_edit_group();
    inserts::insert_block_at_start(*this, page);
    end_edit_group();
    repaint();
}

}  // namespace kestova::writer
