// The References tab's light reference machinery: bookmarks and citations kept in lists with a
// visible marker in the text, numbered figure captions, and the cross-references, bibliography and
// table of figures built from them. Everything that reaches the document is plain text.
#include "app_shell/default_log.hpp"
#include "editor_dialogs.hpp"
#include "insert_steps.hpp"
#include "para_ops.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// Inserts at the caret as one undo step and repaints.
void insert_here(TextEditor& e, const std::string& text) {
    e.begin_edit_group();
    inserts::insert_at_caret(e, text);
    e.end_edit_group();
    e.repaint();
}

// Paragraph `p` alone takes Heading 1 (one formatting undo step), the caret at its end.
void make_heading_1(TextEditor& e, int32_t p) {
    e.clear_selection();
    e.set_caret(p, e.paragraph_length(p));
    e.for_each_selected_para(para_ops::set_style(1));
}

}  // namespace

void TextEditor::insert_bookmark() {
    if (doc == nullptr || window == nullptr) return;
    const std::string name =
        prompt_text(*this, tr("Bookmark", "Marcador"), tr("Bookmark name:", "Nombre del marcador:"), "", 64).text;
    if (name.empty()) return;
    insert_here(*this, "[" + name + "]");
    int32_t p = 0, o = 0;
    caret(&p, &o);
    bookmarks.push_back({name, p});
}

void TextEditor::insert_caption() {
    if (doc == nullptr || window == nullptr) return;
    const std::string typed =
        prompt_text(*this, tr("Insert Caption", "Insertar titulo"), tr("Caption text:", "Texto del titulo:"), "", 512)
            .text;
    if (typed.empty()) return;
    ++caption_counter;
    const std::string caption = tr("Figure ", "Figura ") + std::to_string(caption_counter) + ": " + typed;
    int32_t p = 0, o = 0;
    caret(&p, &o);
    begin_edit_group();
    do_split(p, o);
    do_insert(p + 1, 0, caption.data(), static_cast<int32_t>(caption.size()));
    end_edit_group();
    app::default_log().info("insert_caption: '{}'", caption);
    repaint();
}

void TextEditor::insert_citation() {
    if (doc == nullptr || window == nullptr) return;
    const std::string source = prompt_text(*this, tr("Citation", "Cita"),
                                           tr("Source (Author, year, title):", "Fuente (Autor, ano, titulo):"), "", 256)
                                   .text;
    if (source.empty()) return;
    citation_sources.push_back(source);
    insert_here(*this, "(" + source.substr(0, source.find(',')) + ")");
}

void TextEditor::insert_cross_reference() {
    if (doc == nullptr || window == nullptr) return;
    const char* title = tr("Cross-reference", "Referencia cruzada");
    std::vector<std::string> candidates;
    for (const Bookmark& b : bookmarks) candidates.push_back("Bookmark: " + b.name);
    const int32_t count = std::min(static_cast<int32_t>(para_fmts.size()), paragraph_count());
    for (int32_t p = 0; p < count; ++p) {
        const int32_t style = para_fmts[static_cast<size_t>(p)].style;
        if (style >= 1 && style <= 3) candidates.push_back("H" + std::to_string(style) + ": " + read_paragraph(p));
    }
    if (candidates.empty()) {
        kstv_ui_message_box(window, title,
                            tr("No bookmarks or headings to reference yet.", "No hay marcadores ni titulos para referenciar."));
        return;
    }
    std::vector<const char*> items;
    for (const std::string& c : candidates) items.push_back(c.c_str());
    const int32_t chosen = kstv_ui_list_dialog(window, title, items.data(), static_cast<int32_t>(items.size()), 0, nullptr);
    if (chosen < 0 || chosen >= static_cast<int32_t>(candidates.size())) return;
    insert_here(*this, tr("(see: ", "(ver: ") + candidates[static_cast<size_t>(chosen)] + ")");
}

void TextEditor::insert_bibliography() {
    if (doc == nullptr) return;
    if (citation_sources.empty()) {
        if (window != nullptr)
            kstv_ui_message_box(window, tr("Bibliography", "Bibliografia"), tr("No citations yet.", "No hay citas aun."));
        return;
    }
    begin_edit_group();
    const int32_t last = paragraph_count() - 1;
    do_split(last, paragraph_length(last));
    const std::string heading = tr("Bibliography", "Bibliografia");
    do_insert(last + 1, 0, heading.data(), static_cast<int32_t>(heading.size()));
    end_edit_group();
    make_heading_1(*this, last + 1);
    begin_edit_group();
    for (const std::string& source : citation_sources) {
        int32_t p = 0, o = 0;
        caret(&p, &o);
        do_split(p, o);
        inserts::insert_at_caret(*this, source);
    }
    end_edit_group();
    clear_selection();
    repaint();
}

void TextEditor::insert_table_of_figures() {
    if (doc == nullptr) return;
    if (caption_counter == 0) {
        if (window != nullptr)
            kstv_ui_message_box(window, tr("Table of Figures", "Tabla de figuras"),
                                tr("No captions (figures) yet.", "No hay subtitulos (figuras) aun."));
        return;
    }
    // The entries are plain paragraphs; the former first paragraph keeps its own format.
    std::string list = tr("Table of Figures", "Tabla de figuras");
    for (int32_t i = 1; i <= caption_counter; ++i) list += "\n" + (tr("Figure ", "Figura ") + std::to_string(i));
    begin_edit_group();
    inserts::insert_block_at_start(*this, list + "\n");
    end_edit_group();
    make_heading_1(*this, 0);
    clear_selection();
    set_caret(caption_counter + 1, 0);
    repaint();
}

}  // namespace kestova::writer
