// Pure routines of the editing commands: the point and span rules of row and column edits, the
// clipboard's tab-separated text and source tag, replacing in a text, case conversion, names made
// from labels, and small text helpers. None of them touches the grid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kstv_compute.h"

namespace kestova::calc {

// Lines on an axis: 1048576 rows (axis 0) or 16384 columns (axis 1).
int32_t axis_limit(uint8_t axis);

// The point rule of an insertion (count > 0) or deletion (count < 0, |count| lines) at `index` for
// one line number: false when the line was deleted or pushed to the limit or beyond (or below 0).
bool shift_point(int64_t line, int32_t index, int32_t count, int32_t limit, int32_t* out);

// The span rule for first..last: a span straddling an insertion point stretches, one cut by a
// deletion keeps its surviving part. False when the span lay wholly in the deleted band. The
// results are not clamped to the grid.
bool shift_span(int32_t& first, int32_t& last, int32_t index, int32_t count);

// Text with a TAB, CR, LF or double quote, quoted with its double quotes doubled; else unchanged.
std::string tsv_quote(const std::string& text);

// Rows of cells of tab-separated text: quoted fields may hold TAB, CR and LF; CR LF, CR or LF ends
// a row; a trailing line end adds no empty row.
std::vector<std::vector<std::string>> tsv_parse(std::string_view text);

// The source tag "[KSTV-SRC:c,r]" CR LF at the start of clipboard text.
struct SourceTag {
    bool present = false;   // a header was found and removed
    bool internal = false;  // the header named a source cell inside the grid
    int32_t col = 0, row = 0;
    std::string_view rest;  // the text after the header (the whole text without one)
};
// Numbers are read in 64 bits: a column or row that is not a plain number inside the grid makes
// the text external (header removed, no reference shifting).
SourceTag parse_source_tag(std::string_view text);

// A 64-bit decimal with optional blanks and sign before it, as atoi reads it, but without
// overflow: a value past 1e17 saturates far beyond the grid. False when no digit follows.
bool parse_int64_prefix(std::string_view text, int64_t* value);

// A token of a number list (page breaks, presets) read as atoi would, in 64 bits: when the token
// is not empty it is emptied and its value appended (0 for a token without digits). A value that
// does not fit an int32 is not appended, and the answer is false.
bool parse_int_token(std::string& token, std::vector<int32_t>& list);

// The SHA-256 of a file's bytes (the signature check). False, with `digest` zeroed, when the file
// cannot be opened or read to its end, so a check never passes on a file it did not read.
bool file_sha256(const std::string& path, uint8_t digest[32]);

// A-Z lowered, every other byte kept.
std::string ascii_lower(std::string_view text);

// Every non-overlapping occurrence of `pattern` (already folded unless match_case) replaced, left
// to right; `count` gets the number of occurrences. An empty pattern changes nothing.
std::string replace_all_occurrences(const std::string& text, const std::string& pattern,
                                    const std::string& replacement, bool match_case, int64_t* count);

// Case modes: 0 upper, 1 lower, 2 title, 3 sentence, 4 toggle; ASCII letters only.
std::string convert_case(const std::string& text, int32_t mode);

// One code point as 1 to 4 UTF-8 bytes at the start of out; the byte count.
int32_t cp_to_utf8(uint32_t cp, char out[4]);

// A label as a defined name: letters, digits, ".", "_" and bytes from 0x80 kept, blanks and "-"
// to "_", other bytes dropped, "_" trimmed at both ends, "_" before a leading digit or ".".
std::string sanitize_defined_name(const std::string& label);

// Spaces, tabs, CR and LF removed at both ends.
std::string trim_blanks(const std::string& text);

// Column letters of either case to a zero-based index; -1 for an empty text, another character
// or a value past the last column (XFD).
int32_t column_index(std::string_view letters);

// A1 reference without "$" (AutoSum's ranges).
std::string autosum_ref(int32_t col, int32_t row);

// The text a copied cell gets at a displacement: a formula of two or more bytes has its relative
// references moved by the engine; any other text, or one the engine cannot shift, stays.
std::string shifted_input(const std::string& text, int64_t dcols, int64_t drows);

// The steps of a macro's edited text: one id a line, "#" starting a comment, blanks, TABs and CRs
// trimmed, empty lines skipped. 0 when every id is known, else the 1-based number of the first
// line whose id is not, with that id in `unknown`.
int32_t parse_macro_text(const std::string& text, bool (*known)(const std::string&), std::vector<std::string>* steps,
                         std::string* unknown);

// The macro editor's message for that line: "Line 3: unknown command \"x\".\nFix the line or
// remove it." (or the Spanish one).
std::string macro_line_error(int32_t line, const std::string& id, bool spanish);

// One entry of the engine's name registry, read in full: its lower-cased name, its block's sheet
// and reference text (or its definition), the sheet it belongs to (null for the workbook) and
// whether it is hidden; false when the index names none. Null outputs are skipped.
bool read_name_entry(int32_t index, std::string* name, kstv_sheet** sheet, std::string* ref,
                     kstv_sheet** scope = nullptr, bool* hidden = nullptr);

}  // namespace kestova::calc
