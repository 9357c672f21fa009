// The editor's document as a document tree, written as a .docx package.
#include <cmath>

#include "app_shell/default_log.hpp"
#include "docx_files.hpp"
#include "kstv_fmt_ooxml.h"
#include "utc_time.hpp"

namespace kestova::writer {

namespace {

// Editor paragraph style to tree style code.
int32_t tree_style(int32_t style) {
    switch (style) {
        case 1: return 2;
        case 2: return 3;
        case 3: return 4;
        case 5:
        case 6: return 8;
        case 11: return 1;
        case 14: return 5;
        case 15: return 6;
        case 16: return 7;
        default: return 0;
    }
}

void write_paragraph_properties(kstv_doctree* tree, int32_t p, const TextEditor::ParaFmt& f) {
    int32_t align = 0;
    if (f.align == 1) align = 2;
    else if (f.align == 2) align = 3;
    else if (f.align == 3) align = 4;
    else if (f.rtl) align = 3;
    if (align != 0) kstv_doctree_set_paragraph_align(tree, p, align);
    const auto first = static_cast<int32_t>(std::lround(f.first_line * 20.0f));
    if (f.indent_level > 0 || f.right_indent_level > 0 || first != 0)
        kstv_doctree_set_paragraph_indent(tree, p, f.indent_level * 360, f.right_indent_level * 360, first);
    const bool custom_line = f.line_spacing > 0 && std::fabs(f.line_spacing - 1.0f) > 0.01f;
    const int32_t line = custom_line ? static_cast<int32_t>(f.line_spacing * 240.0f + 0.5f) : 240;
    if (f.space_before > 0 || f.space_after > 0)
        kstv_doctree_set_paragraph_spacing(tree, p, static_cast<int32_t>(f.space_before * 20.0f + 0.5f),
                                           static_cast<int32_t>(f.space_after * 20.0f + 0.5f), line);
    else if (custom_line)
        kstv_doctree_set_paragraph_spacing(tree, p, 0, 0, line);
    if (f.page_break_before) kstv_doctree_set_paragraph_page_break(tree, p, 1);
}

int32_t half_points_of(float points) { return static_cast<int32_t>(points * 2.0f + 0.5f); }

void write_runs(TextEditor& e, kstv_doctree* tree, int32_t p, int32_t para, const std::string& text) {
    const CharRuns& fmts = e.char_fmts[static_cast<size_t>(para)];
    float size = e.default_font_size;
    if (para < static_cast<int32_t>(e.para_fmts.size()) && e.para_fmts[static_cast<size_t>(para)].font_size > 0)
        size = e.para_fmts[static_cast<size_t>(para)].font_size;
    int32_t run = 0;
    for (size_t r = 0; r < fmts.runs().size(); ++r) {
        const size_t a = fmts.runs()[r].start, b = fmts.run_end(r);
        const TextEditor::CharFmt f = e.resolve_char_fmt(fmts.runs()[r].fmt);
        const int32_t half_points = half_points_of(f.size > 0 ? f.size : size);
        kstv_doctree_add_run(tree, p, text.data() + a, static_cast<int32_t>(b - a), f.flags & 15u, nullptr);
        if (f.color != 0 || f.highlight != 0) kstv_doctree_set_run_color(tree, p, run, f.color, f.highlight);
        kstv_doctree_set_run_font(tree, p, run, f.font_family.empty() ? nullptr : f.font_family.c_str(), half_points);
        if (!f.link.empty())
            kstv_doctree_set_run_href(tree, p, run, f.link.data(), static_cast<int32_t>(f.link.size()));
        ++run;
    }
}

bool write_table(kstv_doctree* tree, const TextEditor::Table& t) {
    if (t.rows < 1 || t.cols < 1) return false;
    const int32_t index = kstv_doctree_add_table(tree, t.rows, t.cols);
    if (index < 0) return false;
    for (int32_t r = 0; r < t.rows; ++r)
        for (int32_t c = 0; c < t.cols; ++c) {
            const size_t cell = static_cast<size_t>(r) * static_cast<size_t>(t.cols) + static_cast<size_t>(c);
            const std::string& text = cell < t.cells.size() ? t.cells[cell] : std::string();
            kstv_doctree_table_set_cell_text(tree, index, r, c, text.data(), static_cast<int32_t>(text.size()), 0,
                                             nullptr);
        }
    return true;
}

bool write_picture(kstv_doctree* tree, const TextEditor::ImageObject& image) {
    const std::vector<uint8_t> png = encode_png(image.pixels, image.px_width, image.px_height);
    if (png.empty()) {
        app::default_log().warn("export_docx: PNG encode failed for an image; skipped");
        return false;
    }
    const double inches = image.width_in > 0 ? image.width_in : image.px_width / 96.0;
    auto width = static_cast<int32_t>(inches * 96.0 + 0.5);
    auto height = static_cast<int32_t>(inches * 96.0 * image.px_height / image.px_width + 0.5);
    if (width < 2) width = 1;
    if (height < 2) height = 1;
    return kstv_doctree_add_image(tree, png.data(), static_cast<int32_t>(png.size()), width, height) >= 0;
}

bool has_picture(const TextEditor::ImageObject& image) {
    return image.pixels != nullptr && image.px_width > 0 && image.px_height > 0;
}

const char* text_or_null(const std::string& text) { return text.c_str(); }

}  // namespace

std::vector<uint8_t> encode_png(const uint32_t* pixels, int32_t width, int32_t height) {
    if (pixels == nullptr || width <= 0 || height <= 0) return {};
    size_t size = 0;
    const kstv_result probe = kstv_ui_image_encode_png(pixels, width, height, 0, nullptr, &size);
    if ((probe != 0 && probe != 2) || size == 0) return {};
    std::vector<uint8_t> out(size);
    if (kstv_ui_image_encode_png(pixels, width, height, 0, out.data(), &size) != 0) return {};
    out.resize(size);
    return out;
}

bool export_docx(TextEditor& e, const std::string& path) {
    if (e.doc == nullptr) return false;
    kstv_doctree* tree = kstv_doctree_create();
    if (tree == nullptr) return false;
    e.sync_char_fmts();
    const int32_t count = kstv_text_document_paragraph_count(e.doc);
    std::vector<int32_t> list_kinds(static_cast<size_t>(std::max(count, 0)), 0);
    std::vector<bool> table_done(e.tables.size(), false), image_done(e.images.size(), false);
    int32_t tables_written = 0, images_written = 0;
    auto put_table = [&](size_t i) {
        table_done[i] = true;
        if (write_table(tree, e.tables[i])) ++tables_written;
    };
    auto put_image = [&](size_t i) {
        image_done[i] = true;
        if (has_picture(e.images[i]) && write_picture(tree, e.images[i])) ++images_written;
    };
    for (size_t i = 0; i < e.tables.size(); ++i)
        if (e.tables[i].anchor_para < 0) put_table(i);
    for (int32_t para = 0; para < count; ++para) {
        const bool has_fmt = para < static_cast<int32_t>(e.para_fmts.size());
        const TextEditor::ParaFmt fmt = has_fmt ? e.para_fmts[static_cast<size_t>(para)] : TextEditor::ParaFmt{};
        int32_t style = has_fmt ? tree_style(fmt.style) : 0;
        if (has_fmt && fmt.list_kind != 0) {
            style = 9;
            list_kinds[static_cast<size_t>(para)] = fmt.list_kind == 2 ? 2 : 1;
        }
        const int32_t p = kstv_doctree_add_paragraph(tree, style);
        if (has_fmt) write_paragraph_properties(tree, p, fmt);
        const std::string text = e.read_paragraph(para);
        if (!text.empty() && para < static_cast<int32_t>(e.char_fmts.size()) &&
            e.char_fmts[static_cast<size_t>(para)].size() == text.size())
            write_runs(e, tree, p, para, text);
        else if (!text.empty())
            kstv_doctree_add_run(tree, p, text.data(), static_cast<int32_t>(text.size()), 0, nullptr);
        for (size_t i = 0; i < e.tables.size(); ++i)
            if (!table_done[i] && e.tables[i].anchor_para == para) put_table(i);
        for (size_t i = 0; i < e.images.size(); ++i)
            if (!image_done[i] && e.images[i].anchor_para == para) put_image(i);
    }
    for (size_t i = 0; i < e.tables.size(); ++i)
        if (!table_done[i]) put_table(i);
    for (size_t i = 0; i < e.images.size(); ++i)
        if (!image_done[i]) put_image(i);

    auto& props = e.setup.properties;
    bool have_props = false;
    for (int i = 0; i < 6; ++i) have_props = have_props || !props[i].empty();
    kstv_docx_core_props core{};
    if (have_props) {
        if (props[6].empty()) props[6] = utc_now();
        props[7] = utc_now();
        core = {text_or_null(props[0]), text_or_null(props[1]), text_or_null(props[2]), text_or_null(props[3]),
                text_or_null(props[4]), text_or_null(props[5]), text_or_null(props[6]), text_or_null(props[7])};
    }
    const TextEditor::DocumentSetup& s = e.setup;
    kstv_docx_export_options options{s.header_text.c_str(), s.footer_text.c_str(), s.page_number_field ? 1 : 0};
    const bool with_options =
        s.header_footer && (!s.header_text.empty() || !s.footer_text.empty() || s.page_number_field);
    const int32_t* kinds = count > 0 ? list_kinds.data() : nullptr;
    const int32_t kind_count = count > 0 ? count : 0;
    kstv_result r = KSTV_OK;
    if (s.docx_style_pack != 0)
        r = kstv_ooxml_export_docx_v4(tree, path.c_str(), kinds, kind_count, with_options ? &options : nullptr,
                                      have_props ? &core : nullptr, s.docx_style_pack, nullptr);
    else if (have_props)
        r = kstv_ooxml_export_docx_v3(tree, path.c_str(), kinds, kind_count, with_options ? &options : nullptr, &core,
                                      nullptr);
    else
        r = kstv_ooxml_export_docx_v2(tree, path.c_str(), kinds, kind_count, with_options ? &options : nullptr,
                                      nullptr);
    kstv_doctree_destroy(tree);
    if (r != KSTV_OK) return false;
    if (!e.tables.empty() || !e.images.empty())
        app::default_log().info("export_docx: persisted {}/{} tables, {}/{} images to {}", tables_written,
                                e.tables.size(), images_written, e.images.size(), path);
    return true;
}

}  // namespace kestova::writer
