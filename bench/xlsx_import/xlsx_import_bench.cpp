// The styled workbook import of a 1M-cell workbook against a baseline measured in the same run:
// inflating the same entries through kstv_zip_reader_read_entry and tokenising their XML with a
// plain streaming tokenizer (tags, attributes, text). Target: the import within 2x the baseline.
// Peak resident memory of each is reported (the peak is reset between the two).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "kstv_io.h"
#include "kstv_platform/folders.hpp"
#include "support/peak_memory.hpp"

namespace {

using kstv::bench::peak_mib;
using kstv::bench::reset_peak;

// Rows and columns of the generated sheet, 1,000,000 cells. The cols element written by make_sheet
// spells out max="10" and has to follow kCols.
constexpr int kRows = 100000;
constexpr int kCols = 10;
constexpr int kRounds = 3;

// One letter only, so c must lie between 0 and 25; the ten columns here are A to J.
std::string column_name(int c) { return std::string(1, static_cast<char>('A' + c)); }

// Writes the worksheet XML by hand, so the input does not depend on the exporter. Of every five
// columns two hold decimals, two shared strings and one whole numbers or formulas.
std::string make_sheet() {
    std::string x = R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetFormatPr defaultRowHeight="15"/><cols><col min="1" max="10" width="12" customWidth="1"/></cols><sheetData>)";
    // Reserved up front so that appending a million cells does not keep copying a growing string.
    x.reserve(70u * 1000 * 1000);
    // The longest cell, a formula in row 100000, takes fewer than 70 characters, so snprintf never
    // cuts one short and leaves broken XML.
    char buf[160];
    for (int r = 1; r <= kRows; ++r) {
        x += "<row r=\"";
        x += std::to_string(r);
        x += "\">";
        for (int c = 0; c < kCols; ++c) {
            std::string ref = column_name(c);
            ref += std::to_string(r);
            // Runs from 0 to 5, one for each of the six xf entries in kStyles; a larger divisor
            // would point past the end of that list.
            const int style = (r + c) % 6;
            switch (c % 5) {
                case 0:
                case 1:
                    std::snprintf(buf, sizeof buf, "<c r=\"%s\" s=\"%d\"><v>%.6f</v></c>", ref.c_str(), style, r * 1.25 + c);
                    break;
                case 2:
                case 3:
                    // With t="s" the value is an index into the shared strings, not a number: row
                    // 1, column C refers to string 9. The divisor must not exceed the 1000 strings
                    // make_strings writes.
                    std::snprintf(buf, sizeof buf, "<c r=\"%s\" s=\"%d\" t=\"s\"><v>%d</v></c>", ref.c_str(), style,
                                  (r * 7 + c) % 1000);
                    break;
                default:
                    // Formula cells have no s attribute and so take the default style 0. They
                    // carry a stored value of 1, which lets a reader have a result without
                    // calculating.
                    if (r % 4 == 0)
                        std::snprintf(buf, sizeof buf, "<c r=\"%s\"><f>SUM(A%d:B%d)*2</f><v>1</v></c>", ref.c_str(), r, r);
                    else
                        std::snprintf(buf, sizeof buf, "<c r=\"%s\" s=\"%d\"><v>%d</v></c>", ref.c_str(), style, r);
                    break;
            }
            x += buf;
        }
        x += "</row>";
    }
    return x + "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>";
}

// The position of each si element is its index, so the loop count has to cover every index the
// sheet uses.
std::string make_strings() {
    std::string x = R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    for (int i = 0; i < 1000; ++i) {
        x += "<si><t>repeated text number ";
        x += std::to_string(i);
        x += "</t></si>";
    }
    return x + "</sst>";
}

// The cells refer to cellXfs by position, and those entries refer to fonts, fills and borders by
// position too, so reordering any list changes how cells look. Entries 2 and 5 use the bold font.
const char* const kStyles = R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts><numFmt numFmtId="164" formatCode="d-mmm-yy"/></numFmts>
<fonts><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="14"/><color rgb="FFFF0000"/><name val="Arial"/></font></fonts>
<fills><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill><fill><patternFill patternType="solid"><fgColor theme="4" tint="0.4"/></patternFill></fill></fills>
<borders><border/><border><left style="thin"/><right style="thin"/><top style="thin"/><bottom style="thin"/></border></borders>
<cellXfs><xf/><xf numFmtId="2"/><xf fontId="1" fillId="2"/><xf numFmtId="164" borderId="1"/><xf numFmtId="10"><alignment horizontal="center" wrapText="1"/></xf><xf fontId="1" borderId="1"/></cellXfs></styleSheet>)";

struct Entry {
    std::string name, data;
};

// One list serves both to write the archive and to tell the baseline which entries to read. The
// relationship rId1 leads from the sheet Data to worksheets/sheet1.xml, so its target and the
// entry name must agree.
std::vector<Entry> workbook_entries() {
    return {
        {"[Content_Types].xml", R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
        {"xl/workbook.xml", R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels", R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/styles.xml", kStyles},
        {"xl/sharedStrings.xml", make_strings()},
        {"xl/worksheets/sheet1.xml", make_sheet()},
    };
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A plain streaming tokenizer: counts tags, attributes and text runs in one pass.
std::size_t tokenise(const char* p, const char* end) {
    std::size_t tokens = 0;
    while (p < end) {
        // Anything up to the next tag is one text token, whitespace included.
        if (*p != '<') {
            const char* next = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
            ++tokens;  // text
            p = next ? next : end;
            continue;
        }
        ++p;
        // Declarations are skipped up to the next '>' without being counted.
        if (p < end && (*p == '?' || *p == '!')) {
            const char* close = static_cast<const char*>(std::memchr(p, '>', static_cast<std::size_t>(end - p)));
            p = close ? close + 1 : end;
            continue;
        }
        // A closing tag counts as well: its name loop stops at once on the slash. So <c r="A1"
        // s="1"><v>1.250000</v></c> gives 7 tokens: two opening tags, two attributes, one text and
        // two closing tags.
        ++tokens;  // tag name
        while (p < end && *p != '>' && *p != ' ' && *p != '/') ++p;
        while (p < end && *p != '>') {
            if (*p == '"') {
                // Jumps to the closing quote, so that a '>' inside a value does not end the tag
                // early.
                const char* close = static_cast<const char*>(std::memchr(p + 1, '"', static_cast<std::size_t>(end - p - 1)));
                ++tokens;  // attribute value
                p = close ? close + 1 : end;
            } else {
                ++p;
            }
        }
        ++p;
    }
    return tokens;
}

// Reads and tokenises the entries one after another. The clock covers opening the archive as well,
// as it does for the import, which is given only a path.
double baseline(const std::string& path, const std::vector<Entry>& entries, std::size_t& tokens) {
    const auto start = std::chrono::steady_clock::now();
    kstv_zip_reader* reader = nullptr;
    if (kstv_zip_reader_open(path.c_str(), &reader, nullptr) != KSTV_OK) std::abort();
    tokens = 0;
    for (const Entry& e : entries) {
        const int64_t size = kstv_zip_reader_entry_size(reader, e.name.c_str());
        // Lives for one entry, so the peak follows the largest entry and not the sum of them all.
        // Allocating it is part of the measured time.
        std::vector<uint8_t> buffer(static_cast<std::size_t>(size));
        size_t length = buffer.size();
        if (kstv_zip_reader_read_entry(reader, e.name.c_str(), buffer.data(), &length, nullptr) != KSTV_OK) std::abort();
        // Uses the length handed back by the read, not the size of the buffer.
        tokens += tokenise(reinterpret_cast<const char*>(buffer.data()), reinterpret_cast<const char*>(buffer.data()) + length);
    }
    kstv_zip_reader_close(reader);
    // Keeps the compiler from dropping the tokenizing as work without a result.
    benchmark::DoNotOptimize(tokens);
    return seconds_since(start);
}

struct Count {
    int64_t cells = 0;
    double sum = 0;
};

// Runs the import with a callback that does next to nothing, so the time is the importer's own.
// The count is cleared first, so each round reports one import and not a running total.
double import(const std::string& path, Count& count) {
    const auto start = std::chrono::steady_clock::now();
    count = {};
    kstv_error error{};
    const kstv_result r = kstv_fmt_import_xlsx_styled_v8(
        path.c_str(), nullptr,
        [](const kstv_xlsx_cell_ms* cell, void* user) {
            // The lambda captures nothing, as it must to become a plain function pointer; the
            // Count reaches it through the user argument.
            auto* c = static_cast<Count*>(user);
            ++c->cells;
            // Reads both the value and the style of each cell, the two things a caller of a styled
            // import wants.
            c->sum += cell->number + cell->style.bold;
        },
        nullptr, nullptr, nullptr, nullptr, &count, nullptr, &error);
    // A message counts as a failure even when the result is KSTV_OK, so an import that only partly
    // succeeded is not timed as a full one.
    if (r != KSTV_OK || error.message[0] != 0) {
        std::fprintf(stderr, "import failed: %s\n", error.message);
        std::exit(1);
    }
    return seconds_since(start);
}

}  // namespace

int main() {
    const std::string path = kstv::platform::temp_dir() + "/kstv-bench-xlsx-" + std::to_string(getpid()) + ".xlsx";
    const std::vector<Entry> entries = workbook_entries();
    {
        kstv_zip_writer* writer = nullptr;
        if (kstv_zip_writer_create(path.c_str(), &writer, nullptr) != KSTV_OK) std::abort();
        for (const Entry& e : entries)
            if (kstv_zip_writer_add_entry(writer, e.name.c_str(), e.data.data(), e.data.size(), 6, nullptr) != KSTV_OK)
                std::abort();
        // The archive must be finished before the first round opens it. Writing it lies outside
        // both timings.
        if (kstv_zip_writer_close(writer, nullptr) != KSTV_OK) std::abort();
    }
    // Uncompressed size of all the entries, the amount of XML both sides have to get through.
    std::size_t xml_bytes = 0;
    for (const Entry& e : entries) xml_bytes += e.data.size();

    double best_base = 1e9, best_import = 1e9, base_peak = 0, import_peak = 0;
    std::size_t tokens = 0;
    Count count;
    // The two sides alternate, so a slow spell of the machine tends to hit both. The entries stay
    // in memory all along and add the same amount to each peak.
    for (int round = 0; round < kRounds; ++round) {
        reset_peak();
        best_base = std::min(best_base, baseline(path, entries, tokens));
        base_peak = std::max(base_peak, peak_mib());
        reset_peak();
        best_import = std::min(best_import, import(path, count));
        import_peak = std::max(import_peak, peak_mib());
    }
    // Fastest run against fastest run, which may come from different rounds.
    const double ratio = best_import / best_base;
    std::printf("xlsx_import: %lld cells, %.0f MB of XML, best of %d alternating runs\n",
                static_cast<long long>(count.cells), xml_bytes / 1e6, kRounds);
    std::printf("baseline (inflate + tokenise, %zu tokens): %.3f s, peak %.0f MiB\n", tokens, best_base, base_peak);
    std::printf("styled_v8 import: %.3f s, peak %.0f MiB\n", best_import, import_peak);
    std::printf("ratio %.2f (target 2.00 or less)%s\n", ratio, ratio <= 2.0 ? "" : " ABOVE TARGET");
    // Setting the variable to anything keeps the workbook for a closer look; otherwise it is
    // removed.
    if (std::getenv("KSTV_BENCH_KEEP")) std::printf("kept %s\n", path.c_str()); else ::unlink(path.c_str());
    return 0;
}
