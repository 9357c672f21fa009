/*
 * Runs the table commands on the window's editor, each inside tracking_tables. That wrapper copies
 * the tables, opens an edit group, calls the operation and compares. Where the tables differ, the
 * old ones are recorded and the model is marked changed before the group closes. A command that
 * ends without changing a table, as after a cancelled dialog, therefore records no table change.
 */
#include "table_commands.hpp"

#include "main_window.hpp"
#include "table_changes.hpp"

namespace kestova::writer::table_commands {

void insert_table(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->insert_table(); });
}
void insert_rows(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->insert_row_at_current(); });
}
void insert_cols(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->insert_column_at_current(); });
}
// Uses the editor's target where insert_rows uses its current position.
void insert_row_above(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->insert_row_at_target(); });
}
void insert_col_before(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->insert_column_at_target(); });
}
void autoformat(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->apply_table_style(); });
}
void merge(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->table_merge_cells(); });
}
void split(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->table_split_cells(); });
}
void insert_formula(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->table_insert_formula(); });
}
void autofit(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->table_autofit(); });
}
void distribute(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->table_distribute(); });
}
void width(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->table_set_column_width(); });
}
void height(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->table_set_row_height(); });
}
void repeat_header(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->table_repeat_header(); });
}
void sort_table(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->table_sort_table(); });
}
void split_table(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->table_split_table(); });
}
// Edits paragraphs as well as the table list; the edit group makes both one undo step.
void table_to_text(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->table_to_text(); });
}
void text_to_table(MainWindow& w) {
    tracking_tables(*w.editor, [&] { w.editor->text_to_table(); });
}

}  // namespace kestova::writer::table_commands
