/*
 * Connects the window's commands to the output functions, which work on an editor and know nothing
 * of the window. The actions pass on the window's editor without testing it, so they need a window
 * that has one; attach_output does test and leaves a window without an editor alone.
 */
#include "output_commands.hpp"

#include "document_output.hpp"
#include "epub_export.hpp"
#include "html_writer.hpp"
#include "main_window.hpp"
#include "print_output.hpp"

namespace kestova::writer {

void attach_output(MainWindow& w) {
    if (!w.editor) return;
    TextEditor* e = w.editor.get();
    // The callbacks hold the plain editor pointer and are stored in that same editor, so they do
    // not keep it alive.
    e->services.print_document = [e] { print_document(*e); };
    e->services.paste_special = [e] { paste_special(*e); };
}

namespace actions {

// The writer:: prefix is there because the action of the same name hides the outer function from
// ordinary lookup.
void export_pdf(MainWindow& w) { writer::export_pdf(*w.editor); }
void print(MainWindow& w) { print_document(*w.editor); }
void print_preview(MainWindow& w) { writer::print_preview(*w.editor); }
void printer_setup(MainWindow& w) { writer::printer_setup(*w.editor); }
void export_html(MainWindow& w) { writer::export_html(*w.editor); }
void export_epub(MainWindow& w) { writer::export_epub(*w.editor); }
void save_as(MainWindow& w) { writer::save_as(*w.editor); }
void send_mail(MainWindow& w) { send_as_email(*w.editor); }
void paste_special(MainWindow& w) { writer::paste_special(*w.editor); }
void pdf_preferences(MainWindow& w) { writer::pdf_preferences(*w.editor); }
void pdf_sign(MainWindow& w) { pdf_request_signatures(*w.editor); }
void pdf_run_action(MainWindow& w) { writer::pdf_run_action(*w.editor); }
void pdf_send(MainWindow& w) { pdf_send_email(*w.editor); }
void pdf_share_link(MainWindow& w) { writer::pdf_share_link(*w.editor); }
// Goes through the command dispatcher, so it does the same as the review command for a new
// comment.
void pdf_comments(MainWindow& w) { w.on_command("rev.comment.new"); }

}  // namespace actions
}  // namespace kestova::writer
