// The actions of the core ids and command-table entries that the program has so far. Each takes
// the window whose editor it acts on.
#pragma once

#include "command_table.hpp"

namespace kestova::writer {

namespace actions {

// The signature has to match CommandEntry::run, which holds a plain function pointer. The editor
// actions use w.editor without testing it; on_command returns early when there is none, and any
// other caller must make sure of the same.
void ask(MainWindow& w);
void undo(MainWindow& w);
void redo(MainWindow& w);
void find_bar(MainWindow& w);
void find_next(MainWindow& w);
void grow_font(MainWindow& w);
void shrink_font(MainWindow& w);
void bold(MainWindow& w);
void italic(MainWindow& w);
void underline(MainWindow& w);
void strike(MainWindow& w);
void align_left(MainWindow& w);
void align_center(MainWindow& w);
void align_right(MainWindow& w);
void align_justify(MainWindow& w);
void style_normal(MainWindow& w);
void style_h1(MainWindow& w);
void style_h2(MainWindow& w);
void copy(MainWindow& w);
void cut(MainWindow& w);
void paste(MainWindow& w);
void indent_inc(MainWindow& w);
void indent_dec(MainWindow& w);
void clear_formatting(MainWindow& w);
void format_painter(MainWindow& w);
void select_all(MainWindow& w);
// This one and new_document may return without having done anything, when the user cancels the
// question about unsaved changes. The caller is not told, as there is no return value.
void apa_deliverable(MainWindow& w);
void new_document(MainWindow& w);
void close_document(MainWindow& w);
void toggle_ai_panel(MainWindow& w);
void document_properties(MainWindow& w);
void document_sign(MainWindow& w);
void demote(MainWindow& w);
void promote(MainWindow& w);
// The four macro actions are kept out of recordings by on_command, which tests is_macro_command
// before it records a step.
void macro_record(MainWindow& w);
void macro_run(MainWindow& w);
void macro_edit(MainWindow& w);
void macros_menu(MainWindow& w);
void new_window(MainWindow& w);
void arrange(MainWindow& w);
// Opens a second window and arranges the two; the view inside the editor is not divided.
void split(MainWindow& w);
void super(MainWindow& w);
void sub(MainWindow& w);
void bullets(MainWindow& w);
void numbering(MainWindow& w);
void spacing_cycle(MainWindow& w);
void spacing_inc(MainWindow& w);
void spacing_dec(MainWindow& w);
void style_h3(MainWindow& w);
void style_subtitle(MainWindow& w);
void style_quote(MainWindow& w);

}  // namespace actions
}  // namespace kestova::writer
