// The readers of RTF, ODT and legacy DOC files. Each scans the whole file into a list of
// paragraphs first and replaces the editor's document only then, so a file that cannot be read
// leaves the document as it was. Every text they produce is valid UTF-8 without C0 controls
// other than tab and line feed, which is a line break inside its paragraph (RTF's \line, ODT's
// text:line-break, DOC's 0x0B); malformed RTF and DOC input is read as far as it goes, never
// rejected halfway (an ODT whose XML is not well-formed is refused).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kstv_format.h"
#include "text_editor.hpp"

namespace kestova::writer {

// One paragraph a reader produced: its text, paragraph style (0 Normal, 1-3 Heading 1-3) and
// list kind (0 none, 1 bulleted, 2 numbered).
struct ImportParagraph {
    std::string text;
    int32_t style = 0;
    int32_t list_kind = 0;
    bool operator==(const ImportParagraph&) const = default;
};

// Files above this size are refused by the RTF and DOC readers before they are read.
inline constexpr size_t kMaxImportFileBytes = 256u << 20;
// Paragraph breaks beyond this many paragraphs become spaces, so a file of nothing but breaks
// cannot make the document grow without bound.
inline constexpr size_t kMaxImportParagraphs = 200000;
// Line breaks inside paragraphs beyond this many in one file become spaces, for the same reason.
inline constexpr size_t kMaxImportLineBreaks = 200000;
// The largest content.xml (and styles.xml) the ODT reader reads.
inline constexpr int64_t kMaxOdtContentBytes = 64ll << 20;

// Reads the whole file; false for a missing, empty or unreadable file, or one above `cap`.
bool read_whole_file(const std::string& path, std::string& out, size_t cap = kMaxImportFileBytes);

// Replaces the document with the paragraphs, their styles and list kinds; caret to the start.
void replace_with_paragraphs(TextEditor& editor, const std::vector<ImportParagraph>& paragraphs);

// Appends the code point as UTF-8: nothing for 0, C0 controls other than tab and DEL; U+FFFD for
// surrogates and values above U+10FFFF. A line break is the readers' own: a code point of 10 in
// the file (an escape, an entity) is not one.
void append_code_point(std::string& out, uint32_t code_point);

// Opens an RTF file (read by rtf_document.hpp) through the document tree: headings, emphasis,
// lists, alignment and tables. A refused file shows why under "Open" and leaves the document.
bool load_rtf(TextEditor& editor, const std::string& path);

// An ODT package (odt_reader.hpp): headings, runs, lists, alignment and tables; a file that
// cannot be read is refused with its reason and leaves the document as it was.
bool load_odt(TextEditor& editor, const std::string& path);

// A legacy .doc file (a compound file holding a WordDocument stream) as a document tree: the
// main text with its paragraphs, tables, heading styles and bold, italic and underline; nullptr,
// with the reason, when it is not such a file or its header or piece table cannot be read. The
// caller destroys the tree.
kstv_doctree* read_doc_tree(std::string_view bytes, std::string& reason);
// The same from the file's WordDocument stream and the table stream its header names.
kstv_doctree* read_doc_streams(std::string_view word_document, std::string_view table, std::string& reason);
// Replaces the document with the .doc file's; false, with the "Open" message when the editor has
// a window, and the document untouched when it cannot be read.
bool load_doc(TextEditor& editor, const std::string& path);

}  // namespace kestova::writer
