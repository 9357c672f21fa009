// The command-table actions of the output area, and the wiring of its keys into an editor window.
#pragma once

namespace kestova::writer {

class MainWindow;

// Gives the window's editor its Ctrl+P and Ctrl+Shift+V services.
void attach_output(MainWindow& window);

namespace actions {

void export_pdf(MainWindow& w);          // file.exportpdf
void print(MainWindow& w);               // file.print
void print_preview(MainWindow& w);       // file.printpreview
void printer_setup(MainWindow& w);       // file.printersetup
void export_html(MainWindow& w);         // file.exporthtml
void export_epub(MainWindow& w);         // file.exportepub
void save_as(MainWindow& w);             // file.saveas
void send_mail(MainWindow& w);           // file.sendmail
void paste_special(MainWindow& w);       // edit.pastespecial
void pdf_preferences(MainWindow& w);     // pdf.prefs
void pdf_sign(MainWindow& w);            // pdf.sign
void pdf_run_action(MainWindow& w);      // pdf.runaction
void pdf_send(MainWindow& w);            // pdf.send, pdf.sendmail
void pdf_share_link(MainWindow& w);      // pdf.sharelink
void pdf_comments(MainWindow& w);        // pdf.comments

}  // namespace actions
}  // namespace kestova::writer
