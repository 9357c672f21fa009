// An RTF file read into paragraphs of formatted runs and tables, before it becomes a document
// tree. The reader never fails on malformed input: it keeps what it read up to where the input
// stops making sense, and the caller decides whether that is a document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kstv_format.h"

namespace kestova::writer {

struct RtfRun {
    std::string text;  // UTF-8; '\t' for tabs, '\n' for a line break
    kstv_run_flags flags = 0;
    bool operator==(const RtfRun&) const = default;
};

struct RtfParagraph {
    std::vector<RtfRun> runs;
    int32_t style = 0;      // tree style code: 0 normal, 2..4 Heading 1..3
    int32_t align = 0;      // tree alignment: 0 unset, 1 left, 2 centred, 3 right, 4 justified
    int32_t list_kind = 0;  // 0 none, 1 bulleted, 2 numbered
    int32_t list_level = 0; // 0 to 8
    int32_t list_id = 0;    // the file's \ls number; 0 when none was given
    std::string text() const;
    bool operator==(const RtfParagraph&) const = default;
};

struct RtfCell {
    std::string text;      // the cell's paragraphs joined by spaces
    int32_t col_span = 1;  // grid columns the cell covers; 0 for a cell merged into the one before
    bool operator==(const RtfCell&) const = default;
};

struct RtfTable {
    int32_t cols = 0;
    std::vector<int32_t> widths;  // twentieths of a point per grid column; empty when unknown
    std::vector<std::vector<RtfCell>> rows;  // each row holds exactly `cols` cells
    bool borders = false;
    bool operator==(const RtfTable&) const = default;
};

using RtfBlock = std::variant<RtfParagraph, RtfTable>;

struct RtfDocument {
    std::vector<RtfBlock> blocks;
    // Control bytes other than tab and line ends met outside binary data: text files hold none.
    size_t stray_controls = 0;
    int32_t paragraph_count() const;
};

// The bytes begin with "{\rtf" or hold "\rtf1" somewhere.
bool looks_like_rtf(std::string_view bytes);

// Reads the bytes as RTF. A document that ends with a table gets an empty paragraph after it.
RtfDocument parse_rtf(std::string_view bytes);

// Why a file is not opened: it cannot be read, is empty, is above the import limit, is not RTF,
// or holds binary data where RTF holds text.
enum class RtfRefusal { None, Unreadable, Empty, TooLarge, NotRtf, Damaged };
RtfRefusal read_rtf_file(const std::string& path, RtfDocument& out);
// The UI-string key of the message that tells the user ("" for None).
const char* rtf_refusal_key(RtfRefusal refusal);

// The document as a tree for load_from_doctree; NULL only when no tree can be created.
kstv_doctree* rtf_document_tree(const RtfDocument& document);

}  // namespace kestova::writer
