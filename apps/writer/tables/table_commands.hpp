// The actions of the table command ids for the command table: each runs the editor's operation
// on the window's editor.
#pragma once

namespace kestova::writer {

class MainWindow;

namespace table_commands {

void insert_table(MainWindow& w);            // "ins.table"
void insert_rows(MainWindow& w);             // "ins.rows"
void insert_cols(MainWindow& w);             // "ins.cols"
void insert_row_above(MainWindow& w);        // "tbl.insertrowabove"
void insert_col_before(MainWindow& w);       // "tbl.insertcolbefore"
void autoformat(MainWindow& w);              // "tbl.autoformat"
void merge(MainWindow& w);                   // "tbl.merge"
void split(MainWindow& w);                   // "tbl.split"
void insert_formula(MainWindow& w);          // "tbl.insertformula"
void autofit(MainWindow& w);                 // "tbl.autofit"
void distribute(MainWindow& w);              // "tbl.distribute"
void width(MainWindow& w);                   // "tbl.width"
void height(MainWindow& w);                  // "tbl.height"
void repeat_header(MainWindow& w);           // "tbl.repeatheader"
void sort_table(MainWindow& w);              // "tbl.sorttable"
void split_table(MainWindow& w);             // "tbl.splittable"
void table_to_text(MainWindow& w);           // "tbl.tabletotext"
void text_to_table(MainWindow& w);           // "tbl.texttotable"

}  // namespace table_commands
}  // namespace kestova::writer
