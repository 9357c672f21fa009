/*
 * Turns command ids into work: each function takes the window and passes the command to its
 * editor, to the macro functions or to the window manager. MainWindow::on_command reaches them
 * through the run pointer of a command entry, so a ribbon click and a command started by the
 * editor take the same route. The editor actions are mostly single calls in which a number selects
 * the variant. The ones that replace the document ask about unsaved changes first, and the window
 * actions report when there is no second window to work with.
 */
#include "command_actions.hpp"

#include "app_shell/default_log.hpp"
#include "ask_document.hpp"
#include "macro_commands.hpp"
#include "main_window.hpp"
#include "program.hpp"
#include "sample_documents.hpp"
#include "window_manager.hpp"

namespace kestova::writer {

namespace actions {

namespace {

// The codes of the letters Y and Z, equal to their ASCII capitals.
constexpr int32_t kVkY = 89, kVkZ = 90;

}  // namespace

void ask(MainWindow& w) { ask_about_document(w.window, w.editor->doc, w.spanish); }
// Undo and redo are sent through the editor's key handler and differ in the key code alone, so a
// change to how on_key treats these keys changes the commands too.
void undo(MainWindow& w) { w.editor->on_key(kVkZ, true, false); }
void redo(MainWindow& w) { w.editor->on_key(kVkY, true, false); }
void find_bar(MainWindow& w) { w.editor->toggle_find_bar(); }
void find_next(MainWindow& w) { w.editor->find_next(); }
void grow_font(MainWindow& w) { w.editor->increase_font(); }
void shrink_font(MainWindow& w) { w.editor->decrease_font(); }
// The four character styles share one toggle and differ in the flag they pass.
void bold(MainWindow& w) { w.editor->apply_sel_toggle(records::kBold); }
void italic(MainWindow& w) { w.editor->apply_sel_toggle(records::kItalic); }
void underline(MainWindow& w) { w.editor->apply_sel_toggle(records::kUnderline); }
void strike(MainWindow& w) { w.editor->apply_sel_toggle(records::kStrike); }
// Alignment codes run 0 left, 1 centre, 2 right, 3 justified; ParaSpec uses the same 0 and 1.
void align_left(MainWindow& w) { w.editor->set_align(0); }
void align_center(MainWindow& w) { w.editor->set_align(1); }
void align_right(MainWindow& w) { w.editor->set_align(2); }
void align_justify(MainWindow& w) { w.editor->set_align(3); }
// The numbers are paragraph style codes shared with ParaSpec: 0 normal, 1 to 3 the headings, 5 the
// quote. The subtitle below takes 4.
void style_normal(MainWindow& w) { w.editor->set_para_style(0); }
void style_h1(MainWindow& w) { w.editor->set_para_style(1); }
void style_h2(MainWindow& w) { w.editor->set_para_style(2); }
void style_h3(MainWindow& w) { w.editor->set_para_style(3); }
void style_subtitle(MainWindow& w) { w.editor->set_para_style(4); }
void style_quote(MainWindow& w) { w.editor->set_para_style(5); }
// The sign gives the direction: 1 raises the text, -1 lowers it.
void super(MainWindow& w) { w.editor->toggle_baseline(1); }
void sub(MainWindow& w) { w.editor->toggle_baseline(-1); }
// The argument is the list kind, 1 for bullets and 2 for numbers.
void bullets(MainWindow& w) { w.editor->toggle_list(1); }
void numbering(MainWindow& w) { w.editor->toggle_list(2); }
// One operation with three modes: 0 steps through the spacings, 1 increases and -1 decreases.
void spacing_cycle(MainWindow& w) { w.editor->design_para_spacing(0); }
void spacing_inc(MainWindow& w) { w.editor->design_para_spacing(1); }
void spacing_dec(MainWindow& w) { w.editor->design_para_spacing(-1); }
void copy(MainWindow& w) { w.editor->clipboard_copy(); }
void cut(MainWindow& w) { w.editor->clipboard_cut(); }
void paste(MainWindow& w) { w.editor->clipboard_paste(); }
void indent_inc(MainWindow& w) { w.editor->indent_inc(); }
void indent_dec(MainWindow& w) { w.editor->indent_dec(); }
void clear_formatting(MainWindow& w) { w.editor->clear_formatting(); }
void format_painter(MainWindow& w) { w.editor->format_painter(); }
void select_all(MainWindow& w) { w.editor->select_all(); }
void demote(MainWindow& w) { w.editor->demote(); }
void promote(MainWindow& w) { w.editor->promote(); }

// The sample replaces the whole document: unsaved changes are asked about first, from the ribbon
// and from a macro step alike, and Cancel leaves the document and writes nothing.
void apa_deliverable(MainWindow& w) {
    if (!w.confirm_discard("apa_sample_unsaved")) return;
    // The builder requires a place for its description; nothing here reads it. The file name is
    // the one that the "--deliverable-apa" switch uses too.
    std::string summary;
    build_apa_deliverable(*w.editor, temp_file_path("APA7_Paper.docx"), summary);
}

// The question is the command's: new_document itself replaces without asking (the readers and
// the samples call it once they have asked or have nothing to lose).
void new_document(MainWindow& w) {
    if (!w.confirm_discard("unsaved_changes")) return;
    w.editor->new_document();
}

void close_document(MainWindow& w) { w.editor->close_document(); }

void toggle_ai_panel(MainWindow& w) { w.editor->toggle_ai_panel(); }

void document_properties(MainWindow& w) { w.editor->document_properties(); }
void document_sign(MainWindow& w) { w.editor->document_sign(); }

// The macro functions have the same names as the actions, so the writer:: qualifier is needed:
// without it the lookup would find the action itself.
void macro_record(MainWindow& w) { writer::macro_record(w); }
void macro_run(MainWindow& w) { writer::macro_run(w); }
void macro_edit(MainWindow& w) { writer::macro_edit(w); }
void macros_menu(MainWindow& w) { writer::macros_menu(w); }

void new_window(MainWindow& w) {
    if (WindowManager::instance().new_window(w.language, w.resource_dir) == nullptr)
        kstv_ui_message_box(w.window, w.editor->tr("new_window"),
                            w.editor->tr("could_not_open_new"));
}

void arrange(MainWindow& w) {
    // The windows are arranged in any case; the message appears when the count returned shows that
    // there was nothing to set side by side.
    if (arrange_windows() <= 1 && w.window != nullptr)
        kstv_ui_message_box(w.window, w.editor->tr("arrange_all"),
                            w.editor->tr("only_one_window"));
}

void split(MainWindow& w) {
    TextEditor& e = *w.editor;
    kstv_ui_window* window = w.window;
    // The strings are copied, and the window and both texts fetched, before another window is
    // opened; w is not touched after that.
    const std::string language = w.language, resources = w.resource_dir;
    const char* title = e.tr("split");
    const char* text = e.tr("open_another_window");
    WindowManager::instance().new_window(language, resources);
    // The count decides and not the result of new_window: if no second window came up, the count
    // stays at 1 and the message is shown.
    if (arrange_windows() <= 1 && window != nullptr) kstv_ui_message_box(window, title, text);
}

}  // namespace actions
}  // namespace kestova::writer
