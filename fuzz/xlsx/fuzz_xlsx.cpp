// The .xlsx readers: the full styled reader with every callback, the plain and multi-sheet
// readers and the pictures reader, over one package (an archive, or a part list packed into one).
#include <spdlog/spdlog.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "kstv_fmt_ooxml.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

struct Seen {
    int64_t cells = 0;
    int64_t bytes = 0;
    int32_t sheets = 0;
};

void touch(const char* s, Seen* seen) {
    if (s != nullptr) seen->bytes += static_cast<int64_t>(std::strlen(s));
}

void check_cell(int32_t row, int32_t col) {
    if (row < 0 || row > 1048575 || col < 0 || col > 16383) KSTV_FUZZ_FAIL("unexpected result");
}

void on_sheet(int32_t, const char* name, void* user) { touch(name, static_cast<Seen*>(user)); }

void on_cell_ms(const kstv_xlsx_cell_ms* c, void* user) {
    auto* seen = static_cast<Seen*>(user);
    check_cell(c->row, c->col);
    if (c->sheet < 0 || c->sheet >= seen->sheets) KSTV_FUZZ_FAIL("unexpected result");
    if (c->type == 0 && (c->text == nullptr) == (c->formula == nullptr)) KSTV_FUZZ_FAIL("exactly one");
    touch(c->text, seen);
    touch(c->formula, seen);
    touch(c->style.font_name, seen);
    if (c->style.rotation < -90 || c->style.rotation > 90) KSTV_FUZZ_FAIL("unexpected result");
    ++seen->cells;
}

void on_cols(int32_t, const kstv_xlsx_col* cols, int32_t count, double, void* user) {
    for (int32_t i = 0; i < count; ++i) static_cast<Seen*>(user)->bytes += cols[i].first + cols[i].last;
}

void on_merges(int32_t, const kstv_xlsx_merge* m, int32_t count, void* user) {
    for (int32_t i = 0; i < count; ++i) {
        check_cell(m[i].first_row, m[i].first_col);
        check_cell(m[i].last_row, m[i].last_col);
    }
}

void on_rows(int32_t, const kstv_xlsx_row* rows, int32_t count, double, void* user) {
    for (int32_t i = 0; i < count; ++i) static_cast<Seen*>(user)->bytes += rows[i].row;
}

void on_page_setup(int32_t, const kstv_xlsx_pagesetup* p, void*) {
    if (p->scale != 0 && (p->scale < 10 || p->scale > 400)) KSTV_FUZZ_FAIL("unexpected result");
}

void on_cell(int32_t row, int32_t col, int32_t, double, const char* text, void* user) {
    check_cell(row, col);
    touch(text, static_cast<Seen*>(user));
}

void on_sheet_cell(int32_t, int32_t row, int32_t col, int32_t, double, const char* text, void* user) {
    check_cell(row, col);
    touch(text, static_cast<Seen*>(user));
}

void on_image(int32_t, const kstv_xlsx_image* image, void* user) {
    if (image->size < 0 || (image->size > 0 && image->data == nullptr)) KSTV_FUZZ_FAIL("unexpected result");
    int64_t sum = 0;
    for (int32_t i = 0; i < image->size; i += 64) sum += image->data[i];  // the bytes are readable
    static_cast<Seen*>(user)->bytes += sum + static_cast<int64_t>(std::strlen(image->format));
    check_cell(image->from_row, image->from_col);
}

std::string written_workbook(bool rich) {
    const std::string path = kstv::fuzz::scratch_dir() + "/seed.xlsx";
    std::vector<kstv_xlsx_cell_ms> cells;
    auto cell = [&](int32_t sheet, int32_t row, int32_t col, int32_t type, double number, const char* text,
                    const char* formula) {
        kstv_xlsx_cell_ms c{};
        c.sheet = sheet;
        c.row = row;
        c.col = col;
        c.type = type;
        c.number = number;
        c.text = text;
        c.formula = formula;
        cells.push_back(c);
        return &cells.back();
    };
    cell(0, 0, 0, 0, 0, "Name", nullptr);
    cell(0, 0, 1, 1, 3.5, nullptr, nullptr);
    cell(0, 1, 0, 0, 0, "=not a formula", nullptr);
    cell(0, 1, 1, 1, 7, nullptr, "=SUM(B1:B1)*2");
    cell(0, 2, 2, 0, 0, "TRUE", nullptr);
    if (rich) {
        kstv_xlsx_cell_ms* c = cell(0, 3, 0, 1, 45000.25, nullptr, nullptr);
        c->num_fmt = 5;
        c = cell(0, 3, 1, 0, 0, "styled \xC3\xB1", nullptr);
        c->style.font_name = "Carlito";
        c->style.font_size = 14;
        c->style.bold = c->style.italic = c->style.underline = c->style.strike = 1;
        c->style.font_color = 0xFF336699;
        c->style.fill_color = 0xFFEEEEEE;
        c->style.h_align = 2;
        c->style.v_align = 1;
        c->style.wrap = 1;
        c->style.indent = 2;
        c->style.border_left = 1;
        c->style.border_right = 2;
        c->style.border_top = 5;
        c->style.border_bottom = 6;
        c->style.script = 1;
        c->style.rotation = 45;
        c = cell(0, 4, 0, 1, 0.125, nullptr, nullptr);
        c->num_fmt = 3;
        c = cell(1, 0, 0, 0, 0, "second sheet", nullptr);
        c = cell(1, 5, 3, 0, 0, nullptr, "=Sheet1!A1&\"x\"");
    }
    const char* names[] = {"Sheet1", "Data [2]"};
    const kstv_xlsx_range_ms merges[] = {{0, 5, 0, 6, 2}};
    const kstv_xlsx_colw_ms widths[] = {{0, 0, 20.5}, {0, 3, 8}};
    const kstv_xlsx_rowh_ms heights[] = {{0, 2, 30}};
    kstv_xlsx_pagesetup_ms setup{};
    setup.orientation = 2;
    setup.scale = 80;
    setup.fit_width = 1;
    setup.has_margins = 1;
    setup.margin_left = setup.margin_right = 0.5;
    const kstv_xlsx_range_ms print_areas[] = {{0, 0, 0, 10, 3}};
    const kstv_xlsx_freeze_ms freezes[] = {{0, 1, 1}};
    const kstv_xlsx_headerfooter_ms hf[] = {{0, "&CTitle", "&P of &N"}};
    const int n = rich ? 1 : 0;
    kstv_fmt_export_xlsx_styled_v3(path.c_str(), names, rich ? 2 : 1, cells.data(), static_cast<int32_t>(cells.size()),
                                   merges, n, widths, rich ? 2 : 0, heights, n, &setup, n, print_areas, n, freezes, n,
                                   hf, n, nullptr);
    return kstv::fuzz::read_whole(path);
}

// The rich workbook's parts with a drawing holding two anchored pictures added to its first sheet.
std::string with_drawing(const std::string& parts) {
    std::string out = parts;
    auto add = [&](const std::string& name, const std::string& body) {
        out.push_back('\0');
        out += name;
        out.push_back('\0');
        out += body;
    };
    add("xl/worksheets/_rels/sheet1.xml.rels",
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing\""
        " Target=\"../drawings/drawing1.xml\"/></Relationships>");
    add("xl/drawings/drawing1.xml",
        "<?xml version=\"1.0\"?><xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
        "spreadsheetDrawing\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>10</xdr:colOff><xdr:row>2</xdr:row>"
        "<xdr:rowOff>20</xdr:rowOff></xdr:from><xdr:to><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff>"
        "<xdr:row>9</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:pic><xdr:blipFill><a:blip r:embed=\"rId1\"/>"
        "</xdr:blipFill><xdr:spPr><a:xfrm><a:ext cx=\"914400\" cy=\"457200\"/></a:xfrm></xdr:spPr></xdr:pic>"
        "<xdr:clientData/></xdr:twoCellAnchor><xdr:oneCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0"
        "</xdr:colOff><xdr:row>0</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"100\" cy=\"200\"/>"
        "<xdr:pic><xdr:blipFill><a:blip r:embed=\"rId2\"/></xdr:blipFill></xdr:pic><xdr:clientData/>"
        "</xdr:oneCellAnchor></xdr:wsDr>");
    add("xl/drawings/_rels/drawing1.xml.rels",
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\""
        " Target=\"../media/image1.png\"/><Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/"
        "officeDocument/2006/relationships/image\" Target=\"/xl/media/image2.jpeg\"/></Relationships>");
    add("xl/media/image1.png", "\x89PNG\r\n\x1a\n picture bytes");
    add("xl/media/image2.jpeg", "\xFF\xD8\xFF picture bytes");
    return out;
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    spdlog::set_level(spdlog::level::off);
    kstv::fuzz::add_package_seed(seeds, "plain", written_workbook(false));
    const std::string rich = written_workbook(true);
    kstv::fuzz::add_package_seed(seeds, "rich", rich);
    seeds.push_back({"drawing.parts", with_drawing(kstv::fuzz::parts_of_package(rich))});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (spdlog::set_level(spdlog::level::off), true);
    (void)quiet;
    if (size > kMaxInput) return -1;
    const std::string package = kstv::fuzz::package_from_input(data, size);
    const std::string& path = kstv::fuzz::input_file(package.data(), package.size());
    Seen seen;
    kstv_error err{};
    kstv_result rc = kstv_fmt_import_xlsx_styled_v8(path.c_str(), on_sheet, on_cell_ms, on_cols, on_merges, on_rows,
                                                    on_page_setup, &seen, &seen.sheets, &err);
    if (rc != KSTV_OK && rc != KSTV_ERR_NOT_FOUND) KSTV_FUZZ_FAIL("unexpected result");
    if (rc == KSTV_ERR_NOT_FOUND) return 0;  // not an archive: the other readers would say the same
    if (seen.sheets < 0 || seen.sheets > 4096) KSTV_FUZZ_FAIL("unexpected result");
    kstv_fmt_import_xlsx(path.c_str(), on_cell, &seen, &err);
    int32_t count = 0;
    kstv_fmt_import_xlsx_multi(path.c_str(), on_sheet, on_sheet_cell, &seen, &count, &err);
    kstv_fmt_import_xlsx_images(path.c_str(), on_image, &seen, &err);
    return 0;
}
