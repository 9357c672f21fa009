// The sidecar, the recent list, templates with their undo, colour blending and the mail attachment.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "files_fixture.hpp"
#include "kstv_pdf.h"

namespace kestova::calc::test {
namespace {

// Drives the fixture's grid through the work around a workbook's cells: the properties file beside
// the book, the recent list, templates, colour mixing and mailing a copy. Results are checked on
// the grid, in the files it leaves on disk and through a second CellGrid that reads them back. The
// mail tests replace the program that opens links and files with a stub on PATH, which logs its
// calls, so PATH has to be set before a send and restored afterwards.
class WorkbookExtras : public FilesTest {};

TEST_F(WorkbookExtras, SidecarHoldsTheSortedPropertiesOrNothing) {
    const std::string book = path("book.xlsx");
    grid.props.title = "Título";
    grid.save_properties(book);
    // The whole text is compared, so the key order, the two-space indent, the unescaped UTF-8 and
    // the missing final newline are part of the format; a new property changes this string.
    EXPECT_EQ(read_file(sidecar_path(book)),
              "{\n  \"author\": \"\",\n  \"changeLog\": [],\n  \"changeSeq\": 0,\n  \"comments\": \"\",\n"
              "  \"keywords\": \"\",\n  \"sheets\": [\n    {\n      \"customFormats\": []\n    }\n  ],\n"
              "  \"sigHash\": \"\",\n  \"sigSigner\": \"\",\n  \"sigWhen\": \"\",\n  \"subject\": \"\",\n"
              "  \"title\": \"Título\",\n  \"trackChanges\": false\n}");
    // The byte 0xFF cannot occur in UTF-8; the save still succeeds and puts U+FFFD (EF BF BD) in
    // its place.
    grid.props.title = std::string("bad \xff byte");
    grid.save_properties(book);
    EXPECT_NE(read_file(sidecar_path(book)).find("bad \xEF\xBF\xBD byte"), std::string::npos);
    // With the properties back at their defaults there is nothing to hold, and the save removes
    // the file the earlier ones wrote.
    grid.props = DocProperties{};
    grid.save_properties(book);
    EXPECT_FALSE(exists(sidecar_path(book)));

    grid.print_titles = Span4{0, 2, -1, -1};
    grid.custom_formats[cell_key(1, 2)] = "0.000";
    grid.save_properties(book);
    // Both values are cleared before the load, so what is found afterwards must have come from the
    // file.
    grid.print_titles = Span4{};
    grid.custom_formats.clear();
    grid.load_properties(book);
    EXPECT_EQ(grid.print_titles, (Span4{0, 2, -1, -1}));
    EXPECT_EQ(grid.custom_formats[cell_key(1, 2)], "0.000");
}

TEST_F(WorkbookExtras, RecentListKeepsTenAndClears) {
    // Eleven paths go in, each to the front, so f0 drops off the end and f10 to f1 remain.
    for (int i = 0; i < 11; ++i) grid.add_recent_file("/data/f" + std::to_string(i) + ".xlsx");
    ASSERT_EQ(grid.recent_files.size(), 10u);
    EXPECT_EQ(grid.recent_files.front(), "/data/f10.xlsx");
    EXPECT_EQ(grid.recent_files.back(), "/data/f1.xlsx");
    grid.add_recent_file("/data/f5.xlsx");
    EXPECT_EQ(grid.recent_files.front(), "/data/f5.xlsx");
    EXPECT_EQ(grid.recent_files.size(), 10u);
    // A new grid reads the list in init, which shows that adding a path has already written it to
    // disk.
    CellGrid again;
    ASSERT_TRUE(again.init(false));
    EXPECT_EQ(again.recent_files, grid.recent_files);

    EXPECT_EQ(recent_menu_label(1, "/data/Q1/sales.xlsx"), "1. sales.xlsx  (/data/Q1)");
    EXPECT_EQ(recent_menu_label(2, "C:\\Data\\Q1\\sales.xlsx"), "2. sales.xlsx  (C:\\Data\\Q1)");
    EXPECT_EQ(recent_menu_label(3, "book.xlsx"), "3. book.xlsx");
    clear_recent_list(grid);
    EXPECT_EQ(read_file(grid.recent_files_path()), "[]");
    EXPECT_TRUE(grid.recent_files.empty());
}

// The template takes over the whole sheet: Z100, far outside it, is emptied too. The style of A1
// stays, and the file path goes, so the new content is no longer tied to the old book.
TEST_F(WorkbookExtras, BudgetTemplateOverDataIsOneUndoStep) {
    set("Z100", "far");
    set("A1", "old");
    grid.cell_styles[cell_key(0, 0)].bold = true;
    grid.file_path = "/d/book.xlsx";
    grid.apply_template(2);
    EXPECT_EQ(shown("D7"), "0");
    EXPECT_EQ(input("D2"), "=B2-C2");
    EXPECT_EQ(input("A1"), "Category");
    EXPECT_EQ(kind("Z100"), 0);
    EXPECT_TRUE(grid.cell_styles[cell_key(0, 0)].bold);
    EXPECT_TRUE(grid.file_path.empty());
    grid.undo();
    EXPECT_EQ(input("Z100"), "far");
    EXPECT_EQ(input("A1"), "old");
    EXPECT_EQ(kind("D7"), 0);
}

TEST_F(WorkbookExtras, TemplateOnASheetTooLargeToUndoAsksFirst) {
    kstv_sheet_begin_bulk(grid.sheet);
    // Enough cells that the old content would not fit an undo step, so apply_template asks before
    // clearing it.
    for (int32_t r = 0; r < 100001; ++r) kstv_sheet_set_cell(grid.sheet, 0, r, "1", nullptr);
    kstv_sheet_end_bulk(grid.sheet);
    Answers::yes() = false;
    grid.apply_template(1);
    EXPECT_EQ(Answers::questions(), 1);
    EXPECT_EQ(input("A5"), "1");
    Answers::yes() = true;
    grid.apply_template(1);
    EXPECT_EQ(kind("A5"), 0);
}

TEST_F(WorkbookExtras, ColourBlending) {
    // Halfway from 0 to 255 is 127.5, which rounds up to 128, 0x80 in each channel. The fractions
    // -1 and 2 below are held to 0 and 1 and give the end colours.
    EXPECT_EQ(lerp_color(0xFF000000, 0xFFFFFFFF, 0.5), 0xFF808080u);
    EXPECT_EQ(lerp_color(0xFF102030, 0xFFFFFFFF, -1), 0xFF102030u);
    EXPECT_EQ(lerp_color(0xFF102030, 0xFFFFFFFF, 2), 0xFFFFFFFFu);
}

class MailAttachment : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        const std::string stub = (bin / "xdg-open").string();
        // The stub appends its first argument as one line, so two calls leave two lines whichever
        // runs first.
        write_file(stub, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + (bin / "calls").string() + "\"\n");
        chmod(stub.c_str(), 0755);
        old_path = getenv("PATH") != nullptr ? getenv("PATH") : "";
        setenv("PATH", (bin.str() + ":" + old_path).c_str(), 1);
    }
    void TearDown() override {
        // PATH belongs to the whole process; left changed, it would send later tests to this stub.
        setenv("PATH", old_path.c_str(), 1);
        FilesTest::TearDown();
    }
    // The openings run apart from the test, so this polls for two lines, up to 200 times 25 ms or
    // 5 seconds, and then returns whatever is there for the failure message.
    std::string calls() {
        for (int i = 0; i < 200; ++i) {
            const std::string text = read_file((bin / "calls").string());
            if (std::count(text.begin(), text.end(), '\n') >= 2) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return read_file((bin / "calls").string());
    }
    kstv::test::TempDir bin;
    std::string old_path;
};

TEST_F(MailAttachment, AStyledCopyInAPrivateFolder) {
    set("A1", "Name");
    set("A2", "1");
    grid.cell_styles[cell_key(0, 1)].italic = true;
    const auto styles_before = grid.cell_styles;
    const size_t undo_before = grid.undo_stack.size();
    ASSERT_TRUE(grid.send_mail_as(1));
    // The sheet, its page settings and its history stay as they were.
    EXPECT_EQ(grid.cell_styles, styles_before);
    EXPECT_EQ(grid.undo_stack.size(), undo_before);
    EXPECT_EQ(grid.frozen_rows, 0);
    EXPECT_TRUE(grid.footer_text.empty());
    EXPECT_EQ(grid.print_area, Span4{});
    // The copy gets margins of 54, so 0 here shows that its formatting was not left on the grid.
    EXPECT_EQ(grid.custom_margins[0], 0);
    const std::string folder = tmp.str() + "/kestova-calc-" + std::to_string(getuid());
    const std::string file = folder + "/kestova_calc.xlsx";
    struct stat st {};
    // lstat looks at the entry itself, not at what a link leads to; folder and file must be open
    // to their owner alone.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The attachment carries the professional formatting.
    CellGrid copy;
    ASSERT_TRUE(copy.init(false));
    ASSERT_TRUE(copy.open_xlsx(file));
    EXPECT_EQ(copy.cell_styles[cell_key(0, 0)].fill_color, 0xFF1F4E78u);
    EXPECT_TRUE(copy.cell_styles[cell_key(0, 0)].bold);
    EXPECT_TRUE(copy.cell_styles[cell_key(0, 1)].italic);
    EXPECT_DOUBLE_EQ(copy.custom_margins[0], 54);
    // The two openings may finish in either order.
    const std::string opened = calls();
    EXPECT_NE(opened.find("mailto:?subject=Kestova%20Calc%20spreadsheet\n"), std::string::npos) << opened;
    EXPECT_NE(opened.find(file + "\n"), std::string::npos) << opened;
}

TEST_F(MailAttachment, APdfOfTheSheetInThePrivateFolder) {
    EXPECT_FALSE(grid.send_mail_as(2));  // nothing to render
    EXPECT_EQ(grid.status_text, "Empty sheet: nothing to export");
    set("A1", "Mail me");
    const std::string file = tmp.str() + "/kestova-calc-" + std::to_string(getuid()) + "/kestova_calc.pdf";
    // A file already under this name must be replaced: the text has to start with %PDF- and the
    // mode has to be 0600.
    write_file(file, "stale bytes that are longer than nothing");
    ASSERT_TRUE(grid.send_mail_as(2));
    EXPECT_EQ(grid.status_text, "Attachment prepared for email");
    struct stat st {};
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string pdf = read_file(file);
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    // The text is in an embedded font: read it back as a reader does.
    size_t length = 0;
    // The first call, without a buffer, gives the length; the second fills a string of that size.
    ASSERT_EQ(kstv_pdf_extract_text_file(file.c_str(), nullptr, &length), 1);
    std::string text(length, '\0');
    ASSERT_EQ(kstv_pdf_extract_text_file(file.c_str(), text.data(), &length), 1);
    EXPECT_NE(text.find("Mail me"), std::string::npos) << text;
    const std::string opened = calls();
    EXPECT_NE(opened.find("mailto:?subject="), std::string::npos) << opened;
    EXPECT_NE(opened.find(file + "\n"), std::string::npos) << opened;
}

TEST_F(MailAttachment, APlantedLinkIsNotFollowed) {
    set("A1", "1");
    const std::string folder = tmp.str() + "/kestova-calc-" + std::to_string(getuid());
    // The link leads to a folder that exists, so a send that followed it would leave the workbook
    // there.
    ASSERT_EQ(symlink(dir.str().c_str(), folder.c_str()), 0);
    EXPECT_FALSE(grid.send_mail_as(1));
    EXPECT_EQ(grid.status_text, "Could not prepare the attachment.");
    EXPECT_FALSE(exists(path("kestova_calc.xlsx")));
    // The log is looked for directly, because calls() would wait its full time for lines that must
    // not come.
    EXPECT_FALSE(exists((bin / "calls").string()));
}

}  // namespace
}  // namespace kestova::calc::test
