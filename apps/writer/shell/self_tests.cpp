/*
 * Drives the editor through its own input and formatting calls and turns the outcome into short
 * texts for the log and the report files. The window routines pump the toolkit first so that line
 * boxes are there, then take their mouse points from the first box with text. Everything works on
 * the live document and leaves changes in it, so order matters: typing runs before the mouse
 * steps, and the bold set early in those is what the closing undo check looks for.
 */
#include "self_tests.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "app_shell/report_file.hpp"
#include "kstv_io.h"
#include "kstv_platform/posix_file.hpp"
#include "kstv_runtime.h"
#include "main_window.hpp"
#include "pdf_renderer.hpp"
#include "print_output.hpp"

namespace kestova::writer {

namespace {

constexpr int32_t kTestKeyEnter = 13, kTestKeyBack = 8, kTestKeyZ = 90;
constexpr uint32_t kShiftFlag = 4;
// The reports only test whether a record's colour or highlight is non-zero, so the exact values do
// not matter as long as neither is 0.
constexpr uint32_t kTestColor = 0xFFE53935, kTestHighlight = 0xFFFFF176;

// The marks of one paragraph's character formats: `mark` where the test holds, else ".".
template <class Test>
std::string marks(const TextEditor& editor, int32_t paragraph, char mark, Test test) {
    // Each run is spread out to one character per record: three bold records and two plain ones
    // give "BBB..". A paragraph outside char_fmts gives an empty text, not dots.
    std::string out;
    if (paragraph < 0 || paragraph >= static_cast<int32_t>(editor.char_fmts.size())) return out;
    const CharRuns& row = editor.char_fmts[static_cast<size_t>(paragraph)];
    row.for_each(0, row.size(), [&](const TextEditor::CharFmt& f, size_t from, size_t to) {
        out.append(to - from, test(f) ? mark : '.');
    });
    return out;
}
std::string bold_marks(const TextEditor& e, int32_t p) {
    return marks(e, p, 'B', [](const TextEditor::CharFmt& f) { return (f.flags & records::kBold) != 0; });
}

// The pointer leads into line_boxes and is good only until that vector changes, so a caller that
// goes on to edit needs a copy.
const TextEditor::LineBox* first_text_line(const TextEditor& editor) {
    for (const auto& box : editor.line_boxes)
        if (box.length > 0) return &box;
    return nullptr;
}

// The line's bytes from its start, at most the rest of its paragraph.
std::string line_text(const TextEditor& editor, const TextEditor::LineBox& box) {
    // The start is checked because substr throws when it lies past the end, while a length running
    // over the end is merely cut.
    const std::string text = editor.read_paragraph(box.paragraph);
    if (box.start < 0 || static_cast<size_t>(box.start) >= text.size()) return {};
    return text.substr(static_cast<size_t>(box.start), static_cast<size_t>(box.length));
}

// A negative anchor paragraph stands for "no selection"; the caret stays where it is.
void clear_selection(TextEditor& editor) { editor.anchor_para = -1; }

void double_click(TextEditor& editor, int32_t x, int32_t y) {
    clear_selection(editor);
    editor.on_mouse(KSTV_MOUSE_DOUBLE_CLICK, x, y, 0);
}

void paint_passes(kstv_ui_window* window, int passes) {
    // Each pass sleeps 5 ms, so 120 passes take at least 600 ms and 40 at least 200 ms.
    kstv_ui_request_repaint(window);
    for (int i = 0; i < passes; ++i) pump_pass();
}

}  // namespace

void pump_pass() {
    kstv_ui_pump_pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::string selftest_load_format(TextEditor& editor) { return bold_marks(editor, 0); }

bool selftest_save(TextEditor& editor, const std::string& path) {
    // A service that was not filled in is an empty std::function, and calling it would throw; it
    // counts as a failed save instead.
    const auto& save = document_services().export_docx;
    return !path.empty() && save && save(editor, path);
}

bool selftest_pdf(TextEditor& editor, const std::string& path) {
    if (path.empty() || editor.doc == nullptr) return false;
    const TextEditor::PdfPageSetup setup = pdf_page_setup(editor);
    const std::vector<uint8_t> bytes = render_pdf_document(build_print_paras(editor), setup, TextEditor::PdfDocInfo{});
    return kstv_io_write_atomic(path.c_str(), bytes.data(), bytes.size(), nullptr) == KSTV_OK;
}

std::string selftest_print(TextEditor& editor) {
    const std::string path = write_pdf_file(editor);
    if (path.empty()) return "FAIL build";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "FAIL open";
    char magic[5];
    const ssize_t got = kstv::platform::read_full(fd, magic, sizeof magic);
    struct stat st {};
    // The size is read through the open descriptor, and the file is closed and unlinked before the
    // results are judged, so once the open succeeded no outcome leaves the temporary file behind.
    const bool sized = ::fstat(fd, &st) == 0;
    ::close(fd);
    ::unlink(path.c_str());  // only checked, never printed
    if (got != 5 || std::memcmp(magic, "%PDF-", 5) != 0) return "FAIL magic";
    if (!sized || st.st_size <= 0) return "FAIL size";
    return "ok bytes=" + std::to_string(st.st_size);
}

std::string selftest_typing(TextEditor& editor) {
    if (editor.doc == nullptr) return "nodoc\n";
    // Typing goes to the end of the last paragraph, so the result can be read back as the tail;
    // clearing the selection keeps the first character from acting on one.
    const int32_t last = editor.paragraph_count() - 1;
    editor.set_caret(last, editor.paragraph_length(last));
    clear_selection(editor);
    editor.on_char('X');
    editor.on_char('Y');
    editor.on_key(kTestKeyEnter, false, false);
    editor.on_char('Z');
    // Three Backspaces against four inputs: if each takes back one, then Z, the paragraph break
    // and Y go and the tail ends in X.
    for (int i = 0; i < 3; ++i) editor.on_key(kTestKeyBack, false, false);
    // The formats are aligned when there is one row per paragraph and each row is as long as its
    // paragraph. The row count is compared first and the loop stops at the first mismatch, so no
    // missing row is indexed.
    bool aligned = static_cast<int32_t>(editor.char_fmts.size()) == editor.paragraph_count();
    for (int32_t p = 0; aligned && p < editor.paragraph_count(); ++p)
        aligned = static_cast<int32_t>(editor.char_fmts[static_cast<size_t>(p)].size()) == editor.paragraph_length(p);
    const std::string tail = editor.read_paragraph(editor.paragraph_count() - 1);
    // The tail is read before this because undo changes the text. The call goes to the text
    // document directly, not through the editor, so the format rows are synced afterwards.
    kstv_text_document_undo(editor.doc);
    editor.sync_char_fmts();
    return std::string("aligned=") + (aligned ? "1" : "0") + "\ntail=" + tail + "\n";
}

std::string selftest_mouse_input(TextEditor& editor) {
    const TextEditor::LineBox* found = first_text_line(editor);
    if (found == nullptr) return {};
    // Copied because the steps below edit and format, after which a pointer into line_boxes might
    // no longer hold.
    const TextEditor::LineBox box = *found;
    const std::string text = line_text(editor, box);
    const float width = kstv_canvas_measure_text_styled(nullptr, text.data(), static_cast<int32_t>(text.size()),
                                                        box.font_px, static_cast<int32_t>(box.text_style));
    // The end points lie one pixel inside the line so that both hit its text. With x 72, width
    // 200, top 100 and height 20 they are xs 73, xe 271, xq 122 and y 110.
    const auto xs = static_cast<int32_t>(box.x + 1), xe = static_cast<int32_t>(box.x + width - 1),
               xq = static_cast<int32_t>(box.x + width / 4), y = static_cast<int32_t>(box.top + box.height / 2);
    std::string report;
    editor.on_mouse(KSTV_MOUSE_PRESS, xs, y, 0);
    editor.on_mouse(KSTV_MOUSE_MOVE, xe, y, 0);
    editor.on_mouse(KSTV_MOUSE_RELEASE, xe, y, 0);
    report += "drag=" + editor.selection_text() + "\n";
    double_click(editor, xq, y);
    report += "word=" + editor.selection_text() + "\n";
    // The plain click at xs sets a fresh starting point in place of the word selection, and the
    // Shift press at xe extends from it, so "shift" should read the same as "drag".
    clear_selection(editor);
    editor.on_mouse(KSTV_MOUSE_PRESS, xs, y, 0);
    editor.on_mouse(KSTV_MOUSE_RELEASE, xs, y, 0);
    editor.on_mouse(KSTV_MOUSE_PRESS, xe, y, kShiftFlag);
    editor.on_mouse(KSTV_MOUSE_RELEASE, xe, y, 0);
    report += "shift=" + editor.selection_text() + "\n";
    double_click(editor, xq, y);
    editor.apply_sel_toggle(records::kBold);
    editor.sync_char_fmts();
    report += "fmt=" + bold_marks(editor, box.paragraph) + "\n";
    // The word is selected again before each formatting step, so no step relies on the selection
    // the one before it left.
    double_click(editor, xq, y);
    editor.apply_sel_color(kTestColor);
    editor.apply_sel_highlight(kTestHighlight);
    editor.sync_char_fmts();
    report += "color=" + marks(editor, box.paragraph, 'C', [](const auto& f) { return f.color != 0; }) + "\n";
    report += "hl=" + marks(editor, box.paragraph, 'H', [](const auto& f) { return f.highlight != 0; }) + "\n";
    double_click(editor, xq, y);
    // The word is bold from the earlier toggle, so this one should take bold off and Ctrl+Z should
    // bring it back.
    editor.apply_sel_toggle(records::kBold);
    editor.on_key(kTestKeyZ, true, false);
    editor.sync_char_fmts();
    // Only the paragraph's first nine records are looked at, and five bold ones are enough:
    // "BBBBB...." gives 1, "BBBB....." gives 0.
    const std::string b = bold_marks(editor, box.paragraph).substr(0, 9);
    const auto bold_count = std::count(b.begin(), b.end(), 'B');
    report += std::string("fmtundo=") + (bold_count >= 5 ? "1" : "0") + "\n";
    return report;
}

bool selftest_context_point(TextEditor& editor, int32_t* x, int32_t* y) {
    const TextEditor::LineBox* box = first_text_line(editor);
    if (box == nullptr) return false;
    const std::string text = editor.read_paragraph(box->paragraph);
    // Cutting the start to the text size first keeps the remaining length from going negative:
    // with 10 bytes of text, a box at start 12 and length 4 gives start 10 and count 0.
    const int32_t start = std::min<int32_t>(box->start, static_cast<int32_t>(text.size()));
    const int32_t count = std::min<int32_t>(box->length, static_cast<int32_t>(text.size()) - start);
    const float width = editor.measure_span(box->paragraph, text, start, count, box->font_px);
    *x = static_cast<int32_t>(box->x + width / 4);
    *y = static_cast<int32_t>(box->top + box->height / 2);
    return true;
}

std::string context_point_text(int32_t x, int32_t y) { return std::to_string(x) + " " + std::to_string(y); }

void selftest_mouse(MainWindow& window) {
    paint_passes(window.window, 120);
    if (!window.editor) return;
    std::string report = selftest_typing(*window.editor);
    // The typing changed the text; these passes let the waiting paints run before the mouse steps
    // read line_boxes.
    paint_passes(window.window, 40);
    report += selftest_mouse_input(*window.editor);
    kstv_log_info("writer", ("selftest report:\n" + report).c_str());
    if (!report.empty()) app::write_report_file("kstv-selftest.txt", report);
    kstv_ui_request_repaint(window.window);
}

void selftest_context(MainWindow& window) {
    paint_passes(window.window, 120);
    int32_t x = 0, y = 0;
    // Without an editor or a line with text no report is written, so a missing file means that no
    // point was found.
    if (window.editor && selftest_context_point(*window.editor, &x, &y))
        app::write_report_file("kstv-ctxpoint.txt", context_point_text(x, y));
}

}  // namespace kestova::writer
