// Failed saves, with the package writer compiled in and the zip writer replaced by stand-ins:
// the first refused part ends the adding, the archive is still closed, and a save that fails
// through the real writer leaves the previous workbook as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "xlsx_export_fixture.hpp"
#include "xlsx_fixture.hpp"
#include "xlsx_write_package.hpp"

using namespace kstv::test;
namespace ooxml = kestova::ooxml;

namespace {

// What the stand-ins saw; one test at a time uses them.
struct ZipLog {
    // Names in the order they were offered. The refused one is included, because the add functions
    // push the name before they decide, so the size is also the 1-based number of the current add.
    std::vector<std::string> added;
    int refuse_at = 0;  // 1-based add to refuse (0: none)
    int closes = 0;
    bool duplicate_instead = false;  // hand the real writer a name it already has
};
ZipLog g_zip;

// The handle is just the address of the log in disguise. The fakes compare it and don't read
// through it, which shows that the package writer passes on the handle it got from create.
kstv_zip_writer* fake_handle() { return reinterpret_cast<kstv_zip_writer*>(&g_zip); }

kstv_result fake_create(const char*, kstv_zip_writer** out, kstv_error*) {
    *out = fake_handle();
    return KSTV_OK;
}
// With refuse_at 3, the third push makes the size 3 and that call fails. With 0 nothing is
// refused, since the size is at least 1 by then. The message set here differs from the one the
// test expects, so the test can tell that the package writer puts its own in place.
kstv_result fake_add(kstv_zip_writer* w, const char* name, const void*, size_t, int32_t level, kstv_error* e) {
    EXPECT_EQ(w, fake_handle());
    EXPECT_EQ(level, 6);
    g_zip.added.push_back(name);
    if (static_cast<int>(g_zip.added.size()) == g_zip.refuse_at) {
        if (e) {
            e->code = KSTV_ERR_IO;
            std::snprintf(e->message, sizeof e->message, "zip add_buffer '%s' failed", name);
        }
        return KSTV_ERR_IO;
    }
    return KSTV_OK;
}
kstv_result fake_close(kstv_zip_writer* w, kstv_error*) {
    EXPECT_EQ(w, fake_handle());
    ++g_zip.closes;
    return KSTV_OK;
}

// The real writer, except that one add repeats the first part's name, which it refuses.
kstv_result duplicating_add(kstv_zip_writer* w, const char* name, const void* data, size_t length, int32_t level,
                            kstv_error* e) {
    g_zip.added.push_back(name);
    // The log keeps the name that was asked for and only the real writer sees the repeated one.
    // refuse_at must be 2 or more here: at 1 the front name is the part's own, so nothing would be
    // repeated.
    if (static_cast<int>(g_zip.added.size()) == g_zip.refuse_at) name = g_zip.added.front().c_str();
    return kstv_zip_writer_add_entry(w, name, data, length, level, e);
}
kstv_result counting_close(kstv_zip_writer* w, kstv_error* e) {
    ++g_zip.closes;
    return kstv_zip_writer_close(w, e);
}

// The input holds pointers into the caller's vector, so that vector must outlive the input and
// must not grow after this call. The text cell calls for a shared strings part and the bold cell
// for a styles part, which brings the package to eight parts.
ooxml::XlsxWorkbookInput two_sheets(std::vector<kstv_xlsx_cell_ms>& cells) {
    cells = {text_cell(0, 0, 0, "x"), number_cell(1, 0, 0, 1)};
    cells[1].style.bold = 1;
    ooxml::XlsxWorkbookInput input;
    input.sheet_count = 2;
    input.cells = {{&cells[0]}, {&cells[1]}};
    return input;
}

}  // namespace

TEST(XlsxExportFailure, PartsGoInOrderAndTheFirstRefusalEndsTheAdding) {
    std::vector<kstv_xlsx_cell_ms> cells;
    const ooxml::XlsxWorkbookInput input = two_sheets(cells);
    // Only create, add and close are given, so the worksheets arrive whole through add like the
    // other parts and show up in the list of names.
    const ooxml::ZipWriterCalls fake{fake_create, fake_add, fake_close};
    g_zip = {};
    kstv_error e{};
    ASSERT_EQ(ooxml::write_xlsx_package("unused.xlsx", input, &e, fake), KSTV_OK) << e.message;
    EXPECT_EQ(g_zip.added, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                                     "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                                     "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml",
                                                     "xl/worksheets/sheet2.xml"}));
    EXPECT_EQ(g_zip.closes, 1);

    // The first part, one in the middle and the last of the eight. Refusing the last matters
    // because no later add could reveal the error.
    for (const int refused : {1, 3, 8}) {
        g_zip = {};
        g_zip.refuse_at = refused;
        e = {};
        EXPECT_EQ(ooxml::write_xlsx_package("unused.xlsx", input, &e, fake), KSTV_ERR_IO) << refused;
        EXPECT_STREQ(e.message, "failed writing xlsx parts");
        EXPECT_EQ(g_zip.added.size(), static_cast<std::size_t>(refused)) << "no part after the refused one";
        EXPECT_EQ(g_zip.closes, 1) << "closed also after a refusal";
    }
}

TEST(XlsxExportFailure, CreateFailureKeepsTheZipWritersMessage) {
    // A create that fails hands out no writer. The call then returns KSTV_ERR_IO while the error
    // record keeps the code and message set here, unlike a refused part, whose message is
    // replaced. With no handle there is nothing to add to or close.
    const ooxml::ZipWriterCalls refusing{
        [](const char*, kstv_zip_writer**, kstv_error* e) -> kstv_result {
            e->code = KSTV_ERR_CREATE_FAILED;
            std::snprintf(e->message, sizeof e->message, "writer_create");
            return KSTV_ERR_CREATE_FAILED;
        },
        fake_add, fake_close};
    std::vector<kstv_xlsx_cell_ms> cells;
    g_zip = {};
    kstv_error e{};
    EXPECT_EQ(ooxml::write_xlsx_package("unused.xlsx", two_sheets(cells), &e, refusing), KSTV_ERR_IO);
    EXPECT_EQ(e.code, KSTV_ERR_CREATE_FAILED);
    EXPECT_STREQ(e.message, "writer_create");
    EXPECT_TRUE(g_zip.added.empty());
    EXPECT_EQ(g_zip.closes, 0);
}

TEST(XlsxExportFailure, AFailedSaveLeavesThePreviousFileByteForByte) {
    TempDir dir;
    const std::string path = (dir / "book.xlsx").string();
    const InteropBook book;
    ASSERT_EQ(book.write(path, nullptr), KSTV_OK);
    const std::string before = read_bytes(path);
    ASSERT_FALSE(before.empty());

    std::vector<kstv_xlsx_cell_ms> cells;
    const ooxml::ZipWriterCalls duplicating{kstv_zip_writer_create, duplicating_add, counting_close};
    // Starts at 2 because duplicating_add needs an earlier name to repeat. Each round goes through
    // the real writer, so real bytes have been produced before the refusal.
    for (const int refused : {2, 5, 8}) {
        g_zip = {};
        g_zip.refuse_at = refused;
        kstv_error e{};
        EXPECT_EQ(ooxml::write_xlsx_package(path.c_str(), two_sheets(cells), &e, duplicating), KSTV_ERR_IO);
        EXPECT_STREQ(e.message, "failed writing xlsx parts");
        EXPECT_EQ(g_zip.closes, 1);
        EXPECT_EQ(read_bytes(path), before) << "refused add " << refused;
    }
    // Nothing of the failed saves is left beside the workbook.
    std::size_t entries = 0;
    // The count must be one, the workbook itself. A temporary file left by any of the three failed
    // saves would raise it.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u);
    // The workbook still reads.
    const Recorder r = import_v8(path);
    EXPECT_EQ(r.result, KSTV_OK);
    EXPECT_EQ(r.sheet_names, (std::vector<std::string>{"O'Neil", "Second"}));
}
