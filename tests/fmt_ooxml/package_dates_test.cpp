// Every entry of the three package kinds carries a valid DOS date (1980-01-01 00:00), as zip
// readers show it: checked on the central directory and with Python's zipfile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "io/zip_bytes.hpp"
#include "kstv_fmt_ooxml.h"
#include "support/temp_dir.hpp"

using namespace kstv::test;

namespace {

// Binary mode keeps the bytes as they are on disk, which the zip offsets rely on. A file that
// cannot be opened gives an empty string.
std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Writes a small workbook, document and presentation, then checks the dates twice: from the raw
// zip records, and through Python as an independent reader.
TEST(PackageDates, EveryEntryOfEveryPackageKindIsDated) {
    TempDir dir;
    const std::string xlsx = (dir / "book.xlsx").string(), docx = (dir / "text.docx").string(),
                      pptx = (dir / "deck.pptx").string();
    kstv_xlsx_cell_ms cell{};
    cell.type = 1;
    cell.number = 1;
    cell.style.bold = 1;
    kstv_error e{};
    ASSERT_EQ(kstv_fmt_export_xlsx_multi(xlsx.c_str(), nullptr, 2, &cell, 1, &e), KSTV_OK) << e.message;
    kstv_doctree* tree = kstv_doctree_create();
    kstv_doctree_add_paragraph(tree, 0);
    ASSERT_EQ(kstv_ooxml_export_docx(tree, docx.c_str(), &e), KSTV_OK) << e.message;
    kstv_doctree_destroy(tree);
    ASSERT_EQ(kstv_fmt_export_pptx(pptx.c_str(), nullptr, 0, 2, &e), KSTV_OK) << e.message;

    for (const std::string& path : {xlsx, docx, pptx}) {
        SCOPED_TRACE(path);
        const auto entries = central_directory(bytes_of(path));
        // Without a minimum count, an archive whose directory came out empty would pass, as the
        // loop below would have nothing to check.
        ASSERT_GE(entries.size(), 3u);
        for (const CentralEntry& entry : entries) {
            EXPECT_EQ(entry.time, 0u) << entry.name;
            EXPECT_EQ(entry.date, 0x21u) << entry.name;  // day 1, month 1, year 1980
            // The local header's two fields are read as one 32-bit number with the date in the
            // upper half: 0x21 shifted left by 16 bits is 0x210000, with time 0 below it.
            EXPECT_EQ(entry.local_time_and_date, 0x210000u) << entry.name;
        }
    }
    // The checks above have already run by this point, so a machine without Python skips only the
    // second opinion.
    if (std::system("/usr/bin/python3 -c 'import zipfile' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    // A failed assert ends Python with a non-zero exit status, which the expectation below turns
    // into a test failure.
    const std::string check = "/usr/bin/python3 -c \"import sys, zipfile\n"
                              "for p in sys.argv[1:]:\n"
                              "    for i in zipfile.ZipFile(p).infolist():\n"
                              "        assert i.date_time == (1980, 1, 1, 0, 0, 0), (p, i.filename, i.date_time)\n\" '" +
                              xlsx + "' '" + docx + "' '" + pptx + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
}
