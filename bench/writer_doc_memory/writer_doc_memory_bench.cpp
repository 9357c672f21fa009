// A 300-page document of about 3 MB of text, written by python3-docx, opened into the editor: the
// bytes its character formats hold, plus one formatting undo step over the whole document (select
// all, bold), divided by the bytes of its text, both measured in this run. Target: at most 1.0.
// The same text held as one format record per byte is printed beside it for comparison.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "docx_files.hpp"
#include "kstv_platform/folders.hpp"
#include "text_editor.hpp"

namespace {

using kestova::writer::CharRuns;
using kestova::writer::TextEditor;

size_t format_bytes(const TextEditor& e) {
    size_t total = e.char_fmts.capacity() * sizeof(CharRuns);
    for (const CharRuns& row : e.char_fmts) total += row.heap_bytes();
    return total;
}

}  // namespace

int main() {
    const std::string path =
        kstv::platform::temp_dir() + "/kstv-bench-writer-memory-" + std::to_string(::getpid()) + ".docx";
    const std::string command = std::string("/usr/bin/python3 '") + KSTV_LONG_DOCUMENT_SCRIPT + "' '" + path + "'";
    if (std::system(command.c_str()) != 0) {
        std::printf("python3-docx could not write the document; nothing measured\n");
        return 0;
    }
    TextEditor editor;
    if (!editor.init() || !kestova::writer::load_docx(editor, path)) {
        std::printf("the document could not be opened\n");
        std::filesystem::remove(path);
        return 1;
    }
    std::filesystem::remove(path);
    editor.sync_char_fmts();
    size_t text = 0;
    for (int32_t p = 0; p < editor.paragraph_count(); ++p) text += static_cast<size_t>(editor.paragraph_length(p));
    const size_t formats = format_bytes(editor);
    const size_t history_before = editor.history_bytes();
    editor.select_all();
    editor.apply_sel_toggle(kestova::writer::records::kBold);
    editor.format_undo_steps();  // the step is settled
    const size_t step = editor.history_bytes() - history_before;
    const double ratio = static_cast<double>(formats + step) / static_cast<double>(text);
    std::printf("document: %d paragraphs, %zu bytes of text\n", editor.paragraph_count(), text);
    std::printf("character formats: %zu bytes; one formatting undo step over the whole document: %zu bytes\n",
                formats, step);
    std::printf("one format record per byte would hold %zu bytes\n", text * sizeof(TextEditor::CharFmt));
    std::printf("\nratio (character formats + one undo step) / text bytes: %.3f (<= 1.00) %s\n", ratio,
                ratio <= 1.0 ? "ok" : "OVER");
    return 0;
}
