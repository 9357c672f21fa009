/*
 * Gives the documents commands one shared signature: the two that open a document pass on the
 * window itself, the rest its editor, which must exist before they are called.
 */
#include "document_commands.hpp"

#include "docx_files.hpp"
#include "editor_aids.hpp"
#include "file_commands.hpp"
#include "remote_open.hpp"

namespace kestova::writer::actions {

void open_file(MainWindow& w) { open_document(w); }
void save(MainWindow& w) { save_file(*w.editor); }
void save_template(MainWindow& w) { save_as_template(*w.editor); }
void open_url(MainWindow& w) { open_remote(w); }
// Qualified, as in load_styles, because ordinary lookup of the bare name stops at the function of
// that name in actions.
void page_setup(MainWindow& w) { writer::page_setup(*w.editor); }
void load_styles(MainWindow& w) { writer::load_styles(*w.editor); }
void autocorrect(MainWindow& w) { toggle_autocorrect(*w.editor); }
void autoformat(MainWindow& w) { toggle_autoformat(*w.editor); }

}  // namespace kestova::writer::actions
