// Workbooks made in the test: parts written as text through the project's zip writer, declared
// sizes patched in place for archives that lie, and a recorder of every reader callback.
#pragma once

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "kstv_io.h"
#include "support/temp_dir.hpp"

namespace kstv::test {

// Builds small workbook packages from text and records what the library reports when it reads
// them. The XML helpers make single parts, workbook_parts joins them under matching names and ids,
// and write_package zips the result. declare_size can then falsify a finished archive, so it has
// to run between writing and importing. The import helpers hand a recorder or a vector to the C
// callbacks as user pointer and copy strings and image bytes out during the call. LogCapture
// stands apart and swaps the process-wide default logger for its lifetime.
struct Part {
    std::string name;
    std::string data;
};

// The fatal assertions leave only this function. After a failure the caller runs on, with the test
// already marked as failed. Closing is checked too, since the archive is finished there.
inline void write_package(const std::string& path, const std::vector<Part>& parts) {
    kstv_zip_writer* writer = nullptr;
    kstv_error e{};
    ASSERT_EQ(kstv_zip_writer_create(path.c_str(), &writer, &e), KSTV_OK) << e.message;
    for (const Part& p : parts)
        ASSERT_EQ(kstv_zip_writer_add_entry(writer, p.name.c_str(), p.data.data(), p.data.size(), 6, &e), KSTV_OK)
            << e.message;
    ASSERT_EQ(kstv_zip_writer_close(writer, &e), KSTV_OK) << e.message;
}

// Binary mode keeps line-end bytes as they are. A file that cannot be opened gives an empty
// string.
inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

namespace detail {
inline uint32_t get16(const std::string& s, std::size_t at) {
    // The cast to uint8_t comes first because char may be signed, and a byte such as 0x80 would
    // otherwise spread its sign into the upper bits. Bytes 50 4B give 0x4B50. The caller must
    // ensure that both bytes exist.
    return static_cast<uint8_t>(s[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8);
}
inline uint32_t get32(const std::string& s, std::size_t at) { return get16(s, at) | (get16(s, at + 2) << 16); }
inline void put32(std::string& s, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
}  // namespace detail

// Rewrites the uncompressed size the archive declares for `name` (central directory and local
// header), so a tiny entry claims to be huge. Archives without comment or zip64 records only.
inline void declare_size(const std::string& path, const std::string& name, uint32_t size) {
    using namespace detail;
    std::string zip = read_bytes(path);
    // The end record takes 22 bytes when no comment follows it, so it starts exactly that far from
    // the end. The signature check below stops at an archive with a trailing comment.
    const std::size_t end = zip.size() - 22;
    ASSERT_EQ(get32(zip, end), 0x06054b50u);
    // The end record holds the number of entries at offset 10 and the start of the central
    // directory at offset 16.
    const uint32_t count = get16(zip, end + 10);
    std::size_t at = get32(zip, end + 16);
    bool found = false;
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(get32(zip, at), 0x02014b50u);
        const uint32_t name_len = get16(zip, at + 28), extra_len = get16(zip, at + 30), comment_len = get16(zip, at + 32);
        // A central header has 46 fixed bytes, followed by the name. The whole stored name is
        // compared, so a name that merely begins with the wanted one does not match.
        if (zip.compare(at + 46, name_len, name) == 0) {
            put32(zip, at + 24, size);
            // Offset 42 of the central header tells where the local header starts, and that one
            // keeps the uncompressed size at offset 22. The compressed data and its size stay
            // untouched, so only the declared length is false.
            put32(zip, get32(zip, at + 42) + 22, size);
            found = true;
        }
        // Name, extra field and comment vary in length. An entry for xl/styles.xml without the
        // other two takes 46 + 13 = 59 bytes.
        at += 46 + name_len + extra_len + comment_len;
    }
    // A name that is not in the archive fails here, before the file is rewritten.
    ASSERT_TRUE(found) << name;
    write_bytes(path, zip);
}

// ---- Parts of a workbook ---------------------------------------------------------------------

inline std::string workbook_xml(const std::vector<std::string>& sheet_names, const std::string& defined_names = "") {
    // Names go into the XML unescaped, so the caller passes text that is already valid in an
    // attribute. Sheet i gets the relationship id rId(i + 1), which workbook_rels must define.
    std::string x = R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
    for (std::size_t i = 0; i < sheet_names.size(); ++i)
        x += "<sheet name=\"" + sheet_names[i] + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"rId" +
             std::to_string(i + 1) + "\"/>";
    x += "</sheets>";
    if (!defined_names.empty()) x += "<definedNames>" + defined_names + "</definedNames>";
    return x + "</workbook>";
}

// Targets are relative to the xl folder: rId2 leads to worksheets/sheet2.xml, which workbook_parts
// stores as xl/worksheets/sheet2.xml. Only sheets get a relationship here, not the extra parts.
inline std::string workbook_rels(std::size_t sheets) {
    std::string x = R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (std::size_t i = 1; i <= sheets; ++i)
        x += "<Relationship Id=\"rId" + std::to_string(i) +
             "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
             "Target=\"worksheets/sheet" + std::to_string(i) + ".xml\"/>";
    return x + "</Relationships>";
}

// A worksheet part: `body` goes inside <worksheet> (sheetData, cols, mergeCells, pageSetup ...).
inline std::string worksheet_xml(const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)" +
           body + "</worksheet>";
}

// ASCII text as UTF-16LE with a byte-order mark.
inline std::string utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    // Each byte becomes one 16-bit unit with a zero high byte, so 'A' turns into 41 00. This holds
    // for ASCII only: the bytes of a longer UTF-8 sequence would become separate wrong characters.
    // An XML declaration in the text still says UTF-8, which leaves the mark to tell the real
    // encoding.
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

inline std::string sheet_data(const std::string& rows) { return worksheet_xml("<sheetData>" + rows + "</sheetData>"); }

inline std::string shared_strings_xml(const std::vector<std::string>& items) {
    std::string x = R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    // Cells refer to these items by position, from 0. The space attribute keeps blanks at the ends
    // of a text. Items are inserted unescaped.
    for (const std::string& s : items) x += "<si><t xml:space=\"preserve\">" + s + "</t></si>";
    return x + "</sst>";
}

inline std::string styles_xml(const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
           body + "</styleSheet>";
}

// A package with the given sheets (name, worksheet part) and extra parts.
inline std::vector<Part> workbook_parts(const std::vector<std::pair<std::string, std::string>>& sheets,
                                        std::vector<Part> extra = {}, const std::string& defined_names = "") {
    std::vector<std::string> names;
    for (const auto& s : sheets) names.push_back(s.first);
    std::vector<Part> parts{{"xl/workbook.xml", workbook_xml(names, defined_names)},
                            {"xl/_rels/workbook.xml.rels", workbook_rels(sheets.size())}};
    for (std::size_t i = 0; i < sheets.size(); ++i)
        parts.push_back({"xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheets[i].second});
    // extra was taken by value, so its parts can be moved out without touching the caller's list.
    for (Part& p : extra) parts.push_back(std::move(p));
    return parts;
}

// ---- What the callbacks received ---------------------------------------------------------------

struct Cell {
    int32_t sheet, row, col, type;
    double number;
    std::string text, formula;
    // These tell a null pointer from an empty string, since both leave "" in the text fields.
    bool has_text, has_formula;
    int32_t num_fmt;
    kstv_xlsx_style style;  // font_name reset to null; see font_name
    std::string font_name;
    int32_t spill = 0, spill_rows = 0, spill_cols = 0;
    std::string num_fmt_code;  // "" for none
};

struct Recorder {
    std::vector<std::string> calls;  // "sheet 0", "cols 0", ..., "cell 0" in call order
    std::vector<std::string> sheet_names;
    std::vector<Cell> cells;
    // The maps are keyed by sheet index. An entry exists once the callback came for that sheet,
    // even with an empty list.
    std::map<int, std::vector<kstv_xlsx_col>> cols;
    std::map<int, double> default_width, default_height;
    std::map<int, std::vector<kstv_xlsx_merge>> merges;
    std::map<int, std::vector<kstv_xlsx_row>> rows;
    std::map<int, kstv_xlsx_pagesetup> setups;
    // The start value of -1 shows whether the import wrote a count.
    int32_t sheet_count = -1;
    kstv_result result = -1;
    kstv_error error{};

    const Cell* at(int sheet, int row, int col) const {
        for (const Cell& c : cells)
            if (c.sheet == sheet && c.row == row && c.col == col) return &c;
        return nullptr;
    }

    static void on_sheet(int32_t i, const char* name, void* user) {
        auto* r = static_cast<Recorder*>(user);
        r->calls.push_back("sheet " + std::to_string(i));
        r->sheet_names.push_back(name);
    }
    static void on_cell(const kstv_xlsx_cell_ms* c, void* user) {
        auto* r = static_cast<Recorder*>(user);
        // Consecutive cells of one sheet share a single entry, so three cells of sheet 0 add one
        // "cell 0". If another callback comes between them, a second entry appears and the
        // interleaving can be seen.
        if (r->calls.empty() || r->calls.back() != "cell " + std::to_string(c->sheet))
            r->calls.push_back("cell " + std::to_string(c->sheet));
        Cell k{c->sheet, c->row, c->col, c->type, c->number, c->text ? c->text : "", c->formula ? c->formula : "",
               c->text != nullptr, c->formula != nullptr, c->num_fmt, c->style, c->style.font_name ? c->style.font_name : "",
               c->spill, c->spill_rows, c->spill_cols, c->num_fmt_code ? c->num_fmt_code : ""};
        // The name has been copied into font_name above, so the pointer is no longer needed and
        // must not outlive the callback.
        k.style.font_name = nullptr;
        r->cells.push_back(std::move(k));
    }
    static void on_cols(int32_t i, const kstv_xlsx_col* cols, int32_t n, double width, void* user) {
        auto* r = static_cast<Recorder*>(user);
        r->calls.push_back("cols " + std::to_string(i));
        // The list has to be null exactly when the count is 0. Assigning a null range of length 0
        // then simply leaves an empty vector.
        EXPECT_EQ(cols == nullptr, n == 0);
        r->cols[i].assign(cols, cols + n);
        r->default_width[i] = width;
    }
    static void on_merges(int32_t i, const kstv_xlsx_merge* m, int32_t n, void* user) {
        auto* r = static_cast<Recorder*>(user);
        r->calls.push_back("merges " + std::to_string(i));
        EXPECT_EQ(m == nullptr, n == 0);
        r->merges[i].assign(m, m + n);
    }
    static void on_rows(int32_t i, const kstv_xlsx_row* rows, int32_t n, double height, void* user) {
        auto* r = static_cast<Recorder*>(user);
        r->calls.push_back("rows " + std::to_string(i));
        EXPECT_EQ(rows == nullptr, n == 0);
        r->rows[i].assign(rows, rows + n);
        r->default_height[i] = height;
    }
    static void on_setup(int32_t i, const kstv_xlsx_pagesetup* s, void* user) {
        auto* r = static_cast<Recorder*>(user);
        r->calls.push_back("setup " + std::to_string(i));
        r->setups[i] = *s;
    }
};

// The full styled import with every callback recorded.
inline Recorder import_v8(const std::string& path) {
    Recorder r;
    r.result = kstv_fmt_import_xlsx_styled_v8(path.c_str(), Recorder::on_sheet, Recorder::on_cell, Recorder::on_cols,
                                              Recorder::on_merges, Recorder::on_rows, Recorder::on_setup, &r,
                                              &r.sheet_count, &r.error);
    return r;
}

// The file name is fixed, so a second call with the same directory uses the same path again.
inline Recorder import_parts(const TempDir& dir, const std::vector<Part>& parts) {
    const std::string path = (dir / "book.xlsx").string();
    write_package(path, parts);
    return import_v8(path);
}

struct Image {
    int32_t sheet;
    std::string bytes, format;
    kstv_xlsx_image record;
};

inline std::vector<Image> import_images(const std::string& path, kstv_result* result = nullptr,
                                        kstv_error* error = nullptr) {
    std::vector<Image> images;
    const kstv_result r = kstv_fmt_import_xlsx_images(
        path.c_str(),
        [](int32_t sheet, const kstv_xlsx_image* image, void* user) {
            // The bytes are copied by their size, so zero bytes inside an image survive. The
            // copied record then drops its two pointers into the reader's data.
            Image got{sheet, std::string(reinterpret_cast<const char*>(image->data), image->size), image->format, *image};
            got.record.data = nullptr;
            got.record.format = nullptr;
            static_cast<std::vector<Image>*>(user)->push_back(std::move(got));
        },
        &images, error);
    if (result) *result = r;
    return images;
}

// Lines written to the logging library's default logger while the object lives.
class LogCapture {
public:
    // The ring keeps the last 4096 lines and drops older ones.
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096)) {
        previous_ = spdlog::default_logger();
        auto logger = std::make_shared<spdlog::logger>("capture", sink_);
        // Trace is the lowest level, so no message is filtered out by the logger. The pattern
        // gives the level name and then the text, which lets a test search for both.
        logger->set_level(spdlog::level::trace);
        logger->set_pattern("%l %v");
        spdlog::set_default_logger(logger);
    }
    // Puts back the logger found at construction. Nested captures therefore have to end in reverse
    // order of their creation.
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    std::vector<std::string> lines() const { return sink_->last_formatted(); }
    // Counts lines, not occurrences: a line that holds the piece twice adds one.
    std::size_t count_containing(const std::string& piece) const {
        std::size_t n = 0;
        for (const std::string& line : lines())
            if (line.find(piece) != std::string::npos) ++n;
        return n;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
    std::shared_ptr<spdlog::logger> previous_;
};

// The comparison stops at the end of a shorter text, which then does not match. An empty prefix
// matches any text.
inline bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace kstv::test
