// The document flattened for output, and the routines that turn it into the print PDF, the PDF
// export and the PDF commands: print paragraphs, page geometry and document information of the
// current document, the print file, printing, preview, Printer Setup, PDF Preferences and the PDF
// ribbon group's commands.
#pragma once

#include <string>
#include <vector>

#include "text_editor.hpp"

namespace kestova::writer {

// One print paragraph per paragraph of the document, in order (formats brought into line with
// the text first); runs follow the stored character formats exactly. Empty without a document.
std::vector<TextEditor::PrintPara> build_print_paras(TextEditor& editor);

// The page size, orientation and margin preset of the editor in points.
TextEditor::PdfPageSetup pdf_page_setup(const TextEditor& editor);

// The name a save chooser suggests: the document's file name with `extension` (".pdf"), else the
// default document name of the UI language with it ("Document 1.pdf").
std::string suggested_file_name(const TextEditor& editor, const char* extension);

// Producer "Kestova Writer"; title the PDF title preference, else the document's stem, else
// the default document name of the UI language ("Document 1" / "Documento 1").
TextEditor::PdfDocInfo pdf_doc_info(const TextEditor& editor);

// Renders the document to PDF bytes; empty without a document or when rendering failed.
std::vector<uint8_t> render_document_pdf(TextEditor& editor);

// Renders the document into a new file of the process's private folder: its path, or "" when
// there is no document or it cannot be rendered or written.
std::string write_pdf_file(TextEditor& editor);

// "file.exportpdf": asks for a path (suggested_file_name with ".pdf")
// and exports to it.
void export_pdf(TextEditor& editor);

// Renders and writes the PDF to `path` (atomically), on a worker when the task scheduler runs:
// true when the file was written or its job started. With the open-after-export preference the
// file is opened once written.
bool export_pdf_to(TextEditor& editor, const std::string& path);

// "file.print": the print PDF to the default printer; without one (or when the job is refused)
// to the desktop's PDF viewer. A file handed to the printer is removed once the call returns;
// one handed to the viewer stays until the next print or the end of the process.
void print_document(TextEditor& editor);

// "file.printpreview": the print PDF in the viewer; read mode when it cannot be written.
void print_preview(TextEditor& editor);

void printer_setup(TextEditor& editor);            // "file.printersetup"
void pdf_preferences(TextEditor& editor);          // "pdf.prefs"
void pdf_request_signatures(TextEditor& editor);   // "pdf.sign"
void pdf_run_action(TextEditor& editor);           // "pdf.runaction"
// "pdf.sendmail" and "pdf.send": the PDF is rendered into the private folder first; only once it
// exists is the mail draft opened.
void pdf_send_email(TextEditor& editor);
void pdf_share_link(TextEditor& editor);           // "pdf.sharelink"

}  // namespace kestova::writer
