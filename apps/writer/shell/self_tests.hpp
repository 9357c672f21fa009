// The diagnostic routines of the "--selftest-*" switches. The first four act on the editor and
// answer a result; the two window routines drive the editor's own input handlers on a painted
// window and leave their reports in the temporary folder (through write_report_file, so a link
// planted at the name is replaced, never written through).
#pragma once

#include <string>

#include "text_editor.hpp"

namespace kestova::writer {

class MainWindow;

// "B" or "." per character-format record of paragraph 0; "" without format vectors.
std::string selftest_load_format(TextEditor& editor);

// The document saved as .docx to the path; false while the .docx writer is not part of the
// program.
bool selftest_save(TextEditor& editor, const std::string& path);

// The document rendered as PDF to the path; false without a document and while the PDF renderer
// is not part of the program.
bool selftest_pdf(TextEditor& editor, const std::string& path);

// The check of the print PDF: "ok bytes=N" or "FAIL build", "FAIL open", "FAIL magic", "FAIL size".
std::string selftest_print(TextEditor& editor);

// The two halves of the mouse report.
std::string selftest_typing(TextEditor& editor);
std::string selftest_mouse_input(TextEditor& editor);

// The test point of the first line box with text: x = left + width / 4, y = top + height / 2
// (truncated), the width measured over the line's bytes; false when there is none.
bool selftest_context_point(TextEditor& editor, int32_t* x, int32_t* y);

// The point as the report file holds it: "x y".
std::string context_point_text(int32_t x, int32_t y);

// Paint passes, then the report "kstv-selftest.txt" (typing and mouse) or "kstv-ctxpoint.txt".
void selftest_mouse(MainWindow& window);
void selftest_context(MainWindow& window);

// One pass: every waiting event and paint handled, then 5 ms of sleep.
void pump_pass();

}  // namespace kestova::writer
