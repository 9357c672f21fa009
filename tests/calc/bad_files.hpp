// Files that do not open as workbooks, made in a folder by the project's own zip writer, each with
// the reason Calc names for it (English UI).
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kstv_io.h"

namespace kestova::calc::test {

// Builds a set of paths that cannot be opened as workbooks and pairs each with the reason expected
// for it, plus a short name to tell the cases apart. make_bad_files first writes a valid package
// and then derives or writes the broken ones, using write_zip for archives and plain streams for
// the rest. The files stay in the caller's folder, which must exist beforehand and last as long as
// the returned paths are used.
struct BadFile {
    const char* what;
    std::string path;
    std::string reason;
};

// Entries are written in the order given and by their length, so a part may hold any bytes.
inline void write_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    kstv_zip_writer* zip = nullptr;
    kstv_zip_writer_create(path.c_str(), &zip, nullptr);
    for (const auto& [name, text] : entries) kstv_zip_writer_add_entry(zip, name.c_str(), text.data(), text.size(), 6, nullptr);
    // The archive is complete only after this call, because a zip file's directory stands at its
    // end.
    kstv_zip_writer_close(zip, nullptr);
}

inline std::vector<BadFile> make_bad_files(const std::filesystem::path& dir) {
    // These three parts make up a minimal workbook: the sheet's rId1 leads through the
    // relationships to worksheets/sheet1.xml. The sheet name "Data" turns up again in one of the
    // expected reasons.
    const std::string workbook =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
    const std::string sheet =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
    auto at = [&](const char* name) { return (dir / name).string(); };

    // Raw material for the truncated file only; it is not in the returned list. The blanks after
    // the root element are still valid XML.
    write_zip(at("whole.xlsx"), {{"xl/workbook.xml", workbook}, {"xl/_rels/workbook.xml.rels", rels},
                                  {"xl/worksheets/sheet1.xml", sheet + std::string(4000, ' ')}});
    std::ifstream in(at("whole.xlsx"), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Half of the bytes are kept, so the zip directory at the end is lost. The temporary stream is
    // closed when the statement ends.
    std::ofstream(at("truncated.xlsx"), std::ios::binary) << whole.substr(0, whole.size() / 2);
    // Opening the stream is enough to create a file of 0 bytes.
    std::ofstream(at("empty.xlsx"), std::ios::binary);
    // The folders carry extensions that Calc opens, so the name alone cannot give them away.
    std::filesystem::create_directory(at("folder.xlsx"));
    std::filesystem::create_directory(at("folder.csv"));
    // Only the workbook part is broken here; the others are valid, so the reason must name that
    // part.
    write_zip(at("not-xml.xlsx"), {{"xl/workbook.xml", "<workbook><sheets>this is not XML"},
                                    {"xl/_rels/workbook.xml.rels", rels}, {"xl/worksheets/sheet1.xml", sheet}});
    // The package and the workbook part are sound, but the only sheet is unreadable, so there is
    // nothing left to open.
    write_zip(at("sheet-not-xml.xlsx"), {{"xl/workbook.xml", workbook}, {"xl/_rels/workbook.xml.rels", rels},
                                          {"xl/worksheets/sheet1.xml", "\x01\x02 not XML"}});
    write_zip(at("no-workbook.xlsx"), {{"xl/worksheets/sheet1.xml", sheet}, {"readme.txt", "hello"}});
    std::ofstream(at("text.xlsx"), std::ios::binary) << "just some text, no zip";
    std::ofstream(at("notes.txt"), std::ios::binary) << "a,b\n";
    ::mkfifo(at("pipe.csv").c_str(), 0600);

    const std::string not_a_package = "it is not an .xlsx workbook: its zip package is damaged or incomplete";
    // missing.xlsx is never created. The pipe has no writer, so a plain blocking open would wait
    // instead of giving a reason. The truncated zip and the plain text share one reason, since
    // neither can be read as a package.
    return {
        {"a missing path", at("missing.xlsx"), "the file does not exist"},
        {"a folder", at("folder.xlsx"), "it is a folder, not a file"},
        {"a folder named as a CSV file", at("folder.csv"), "it is a folder, not a file"},
        {"a 0-byte file", at("empty.xlsx"), "the file is empty"},
        {"a truncated zip", at("truncated.xlsx"), not_a_package},
        {"a text file named .xlsx", at("text.xlsx"), not_a_package},
        {"a workbook part that is not XML", at("not-xml.xlsx"), "xl/workbook.xml is not valid XML"},
        {"a zip without xl/workbook.xml", at("no-workbook.xlsx"),
         "it is not a workbook: the package holds no xl/workbook.xml"},
        {"the only sheet not XML", at("sheet-not-xml.xlsx"),
         "nothing in it could be read (sheet 'Data' (xl/worksheets/sheet1.xml) not well-formed)"},
        {"another kind of file", at("notes.txt"), "Calc opens .xlsx, .csv and .tsv files"},
        {"a pipe named as a CSV file", at("pipe.csv"), "it is not a regular file"},
    };
}

}  // namespace kestova::calc::test
