// The document's pages as the page view paints them, recorded for a PDF: the same painter, line
// breaks, page breaks, tables, pictures, headers, footers, page numbers and notes, without the
// caret, the selection and the marks and furniture of the window.
#pragma once

#include <vector>

#include "paper/page_recording.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

// One recording per page of the print layout (and one for the endnotes' sheet below the last
// page), sized in points; none without a document. Runs on the UI thread: it paints the editor,
// whose view settings are put back before it returns.
std::vector<paper::PageRecording> record_document_pages(TextEditor& editor);

}  // namespace kestova::writer
