#include "docx_body_writer.hpp"

#include <memory>
#include <new>

#include "docx_fixed_parts.hpp"
#include "docx_media_type.hpp"
#include "docx_namespaces.hpp"
#include "part_writer.hpp"

namespace kestova::ooxml::docx {

namespace {

constexpr int64_t kEmuPerPixel = 9525;

std::string rel_id(int32_t n) { return "rId" + std::to_string(n); }

// Reads a text of the tree through its size-then-copy convention.
template <class Read>
std::string read_tree_text(Read&& read) {
    size_t length = 0;
    if (read(nullptr, &length) != KSTV_OK || length == 0) return {};
    std::string text(length, '\0');
    size_t got = length;
    if (read(text.data(), &got) != KSTV_OK || got != length) return {};
    return text;
}

std::string run_text(const kstv_doctree* tree, int32_t paragraph, int32_t run, kstv_run_flags& flags) {
    flags = 0;
    return read_tree_text([&](void* buffer, size_t* length) {
        return kstv_doctree_run_text(tree, paragraph, run, buffer, length, &flags, nullptr);
    });
}

std::string run_href_text(const kstv_doctree* tree, int32_t paragraph, int32_t run) {
    return read_tree_text([&](void* buffer, size_t* length) {
        return kstv_doctree_run_href(tree, paragraph, run, buffer, length, nullptr);
    });
}

std::string run_font(const kstv_doctree* tree, int32_t paragraph, int32_t run, int32_t& size) {
    size = 0;
    if (kstv_doctree_run_font(tree, paragraph, run, nullptr, nullptr, &size, nullptr) != KSTV_OK) size = 0;
    return read_tree_text([&](void* buffer, size_t* length) {
        return kstv_doctree_run_font(tree, paragraph, run, buffer, length, nullptr, nullptr);
    });
}

int32_t list_kind_of(const DocxWriteSettings& settings, int32_t paragraph) {
    if (settings.list_kinds == nullptr || settings.list_kind_count <= 0) return 0;
    if (paragraph < 0 || paragraph >= settings.list_kind_count) return 0;
    return settings.list_kinds[paragraph];
}

void attribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

void attribute(std::string& out, std::string_view name, int64_t value) { attribute(out, name, std::to_string(value)); }

void write_run(std::string& out, const kstv_doctree* tree, int32_t paragraph, int32_t run) {
    kstv_run_flags flags = 0;
    const std::string text = run_text(tree, paragraph, run, flags);
    uint32_t colour = 0, highlight = 0;
    if (kstv_doctree_run_color(tree, paragraph, run, &colour, &highlight) != KSTV_OK) colour = highlight = 0;
    int32_t size = 0;
    const std::string font = run_font(tree, paragraph, run, size);

    out += "<w:r>";
    if (flags != 0 || colour != 0 || highlight != 0 || !font.empty() || size > 0) {
        out += "<w:rPr>";
        if (!font.empty()) {
            out += "<w:rFonts w:ascii=\"";
            append_xml_escaped(out, font);
            out += "\" w:hAnsi=\"";
            append_xml_escaped(out, font);
            out += "\"/>";
        }
        if (flags & KSTV_RUN_BOLD) out += "<w:b/>";
        if (flags & KSTV_RUN_ITALIC) out += "<w:i/>";
        if (flags & KSTV_RUN_STRIKETHROUGH) out += "<w:strike/>";
        if (colour != 0) {
            out += "<w:color";
            attribute(out, "w:val", hex_colour(colour));
            out += "/>";
        }
        if (size > 0) {
            out += "<w:sz";
            attribute(out, "w:val", size);
            out += "/><w:szCs";
            attribute(out, "w:val", size);
            out += "/>";
        }
        if (highlight != 0) {
            out += "<w:highlight";
            attribute(out, "w:val", nearest_highlight_name(highlight));
            out += "/>";
        }
        if (flags & KSTV_RUN_UNDERLINE) out += "<w:u w:val=\"single\"/>";
        out += "</w:rPr>";
    }
    append_run_text(out, text);
    out += "</w:r>";
}

std::string build_paragraph_props(const kstv_doctree* tree, int32_t paragraph) {
    const kstv_ppr_fields fields = kstv_doctree_paragraph_ppr_fields(tree, paragraph);
    std::string out;
    if (fields & (KSTV_PPR_SPACING_BEFORE | KSTV_PPR_SPACING_AFTER | KSTV_PPR_SPACING_LINE)) {
        int32_t before = 0, after = 0, line = 0;
        kstv_doctree_paragraph_spacing(tree, paragraph, &before, &after, &line);
        out += "<w:spacing";
        if (fields & KSTV_PPR_SPACING_BEFORE) attribute(out, "w:before", before);
        if (fields & KSTV_PPR_SPACING_AFTER) attribute(out, "w:after", after);
        if (fields & KSTV_PPR_SPACING_LINE) attribute(out, "w:line", line);
        out += "/>";
    }
    if (fields & (KSTV_PPR_INDENT_LEFT | KSTV_PPR_INDENT_RIGHT | KSTV_PPR_INDENT_FIRST_LINE)) {
        int32_t left = 0, right = 0, first = 0;
        kstv_doctree_paragraph_indent(tree, paragraph, &left, &right, &first);
        out += "<w:ind";
        if (fields & KSTV_PPR_INDENT_LEFT) attribute(out, "w:left", left);
        if (fields & KSTV_PPR_INDENT_RIGHT) attribute(out, "w:right", right);
        if (fields & KSTV_PPR_INDENT_FIRST_LINE) {
            if (first < 0)
                attribute(out, "w:hanging", -int64_t{first});
            else
                attribute(out, "w:firstLine", first);
        }
        out += "/>";
    }
    if (fields & KSTV_PPR_ALIGN) {
        const std::string_view name = alignment_name(kstv_doctree_paragraph_align(tree, paragraph));
        if (!name.empty()) {
            out += "<w:jc";
            attribute(out, "w:val", name);
            out += "/>";
        }
    }
    return out;
}

void write_paragraph(std::string& out, const kstv_doctree* tree, int32_t paragraph, int32_t& next_rel,
                     std::vector<WrittenLink>& links, int32_t list_kind) {
    const std::string_view style = paragraph_style_id(kstv_doctree_paragraph_style(tree, paragraph));
    out += "<w:p>";
    const std::string props = build_paragraph_props(tree, paragraph);
    const bool page_break = (kstv_doctree_paragraph_ppr_fields(tree, paragraph) & KSTV_PPR_PAGE_BREAK_BEFORE) != 0;
    if (!style.empty() || !props.empty() || list_kind != 0 || page_break) {
        out += "<w:pPr>";
        if (!style.empty()) {
            out += "<w:pStyle";
            attribute(out, "w:val", style);
            out += "/>";
        }
        if (page_break) out += "<w:pageBreakBefore/>";
        if (list_kind != 0) {
            out += "<w:numPr><w:ilvl w:val=\"0\"/><w:numId";
            attribute(out, "w:val", list_kind == 2 ? kNumberedNumId : kBulletNumId);
            out += "/></w:numPr>";
        }
        out += props;
        out += "</w:pPr>";
    }
    const int32_t runs = kstv_doctree_run_count(tree, paragraph);
    for (int32_t run = 0; run < runs;) {
        const std::string target = run_href_text(tree, paragraph, run);
        if (target.empty()) {
            write_run(out, tree, paragraph, run);
            ++run;
            continue;
        }
        int32_t end = run + 1;
        while (end < runs && run_href_text(tree, paragraph, end) == target) ++end;
        const int32_t rel = next_rel++;
        links.push_back({rel, target});
        out += "<w:hyperlink";
        attribute(out, "r:id", rel_id(rel));
        out += '>';
        for (; run < end; ++run) write_run(out, tree, paragraph, run);
        out += "</w:hyperlink>";
    }
    out += "</w:p>";
}

void write_table(std::string& out, const kstv_doctree* tree, int32_t table) {
    const int32_t rows = kstv_doctree_table_rows(tree, table);
    const int32_t cols = kstv_doctree_table_cols(tree, table);
    if (rows <= 0 || cols <= 0) return;
    out += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>";
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        out += "<w:";
        out += side;
        out += " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>";
    }
    out += "</w:tblBorders></w:tblPr><w:tblGrid>";
    for (int32_t c = 0; c < cols; ++c) out += "<w:gridCol w:w=\"2400\"/>";
    out += "</w:tblGrid>";
    for (int32_t r = 0; r < rows; ++r) {
        out += "<w:tr>";
        for (int32_t c = 0; c < cols; ++c) {
            const std::string text = read_tree_text([&](void* buffer, size_t* length) {
                return kstv_doctree_table_cell_text(tree, table, r, c, buffer, length, nullptr);
            });
            out += "<w:tc><w:tcPr><w:tcW w:w=\"0\" w:type=\"auto\"/></w:tcPr><w:p><w:r>";
            append_run_text(out, text);
            out += "</w:r></w:p></w:tc>";
        }
        out += "</w:tr>";
    }
    out += "</w:tbl>";
}

PictureType picture_type_of(const kstv_doctree* tree, int32_t image) {
    size_t length = 0;
    if (kstv_doctree_image_bytes(tree, image, nullptr, &length, nullptr) != KSTV_OK || length == 0)
        return sniff_picture_type(nullptr, 0);
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length]);
    if (!bytes) return sniff_picture_type(nullptr, 0);
    size_t got = length;
    if (kstv_doctree_image_bytes(tree, image, bytes.get(), &got, nullptr) != KSTV_OK || got != length)
        return sniff_picture_type(nullptr, 0);
    return sniff_picture_type(bytes.get(), length);
}

void write_inline_image(std::string& out, const kstv_doctree* tree, const WrittenPicture& picture) {
    int32_t width = 0, height = 0;
    if (kstv_doctree_image_size(tree, picture.image, &width, &height) != KSTV_OK) width = height = 0;
    if (width < 1) width = 300;
    if (height < 1) height = 200;
    const std::string cx = std::to_string(int64_t{width} * kEmuPerPixel);
    const std::string cy = std::to_string(int64_t{height} * kEmuPerPixel);
    const std::string n = std::to_string(picture.rel);
    out += "<w:p><w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" xmlns:wp=\"";
    out += kNsWp;
    out += "\"><wp:extent cx=\"" + cx + "\" cy=\"" + cy + "\"/>";
    out += "<wp:docPr id=\"" + n + "\" name=\"Picture " + n + "\"/>";
    out += "<a:graphic xmlns:a=\"";
    out += kNsA;
    out += "\"><a:graphicData uri=\"";
    out += kNsPic;
    out += "\"><pic:pic xmlns:pic=\"";
    out += kNsPic;
    out += "\"><pic:nvPicPr><pic:cNvPr id=\"" + n + "\" name=\"image" + n + "." + picture.extension +
           "\"/><pic:cNvPicPr/></pic:nvPicPr>";
    out += "<pic:blipFill><a:blip r:embed=\"" + rel_id(picture.rel) + "\" xmlns:r=\"";
    out += kNsR;
    out += "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>";
    out += "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + cx + "\" cy=\"" + cy +
           "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>";
    out += "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

void add_relationship(std::string& out, int32_t rel, std::string_view type, std::string_view target,
                      bool external = false) {
    out += "<Relationship Id=\"" + rel_id(rel) + "\" Type=\"";
    out += kRelTypeBase;
    out += type;
    out += "\" Target=\"";
    out += target;
    out += external ? "\" TargetMode=\"External\"/>" : "\"/>";
}

struct HighlightColour {
    std::string_view name;
    int red, green, blue;
};

constexpr HighlightColour kHighlights[] = {
    {"black", 0, 0, 0},          {"blue", 0, 0, 255},         {"cyan", 0, 255, 255},    {"darkBlue", 0, 0, 128},
    {"darkCyan", 0, 128, 128},   {"darkGray", 128, 128, 128}, {"darkGreen", 0, 128, 0}, {"darkMagenta", 128, 0, 128},
    {"darkRed", 128, 0, 0},      {"darkYellow", 128, 128, 0}, {"green", 0, 255, 0},     {"lightGray", 192, 192, 192},
    {"magenta", 255, 0, 255},    {"red", 255, 0, 0},          {"white", 255, 255, 255}, {"yellow", 255, 255, 0},
};

}  // namespace

std::string WrittenPicture::part_name() const { return "word/media/image" + std::to_string(rel) + "." + extension; }

std::string_view paragraph_style_id(int32_t style) {
    switch (style) {
        case 1: return "Title";
        case 2: return "Heading1";
        case 3: return "Heading2";
        case 4: return "Heading3";
        case 5: return "Heading4";
        case 6: return "Heading5";
        case 7: return "Heading6";
        case 8: return "Quote";
        case 9: return "ListParagraph";
        default: return {};
    }
}

std::string_view alignment_name(int32_t alignment) {
    switch (alignment) {
        case 1: return "left";
        case 2: return "center";
        case 3: return "right";
        case 4: return "both";
        default: return {};
    }
}

std::string hex_colour(uint32_t colour) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(6, '0');
    for (int i = 5; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = kDigits[colour & 0xFu];
        colour >>= 4;
    }
    return out;
}

std::string_view nearest_highlight_name(uint32_t colour) {
    const int red = static_cast<int>((colour >> 16) & 0xFFu);
    const int green = static_cast<int>((colour >> 8) & 0xFFu);
    const int blue = static_cast<int>(colour & 0xFFu);
    std::string_view best;
    int best_distance = -1;
    for (const HighlightColour& h : kHighlights) {
        const int distance = (red - h.red) * (red - h.red) + (green - h.green) * (green - h.green) +
                             (blue - h.blue) * (blue - h.blue);
        if (best_distance < 0 || distance < best_distance) {
            best = h.name;
            best_distance = distance;
        }
    }
    return best;
}

void append_run_text(std::string& out, std::string_view text) {
    bool wrote = false;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t stop = text.find_first_of("\t\n", start);
        const std::size_t end = stop == std::string_view::npos ? text.size() : stop;
        if (end > start) {
            out += "<w:t xml:space=\"preserve\">";
            append_xml_escaped(out, text.substr(start, end - start));
            out += "</w:t>";
            wrote = true;
        }
        if (stop == std::string_view::npos) break;
        out += text[stop] == '\t' ? "<w:tab/>" : "<w:br/>";
        wrote = true;
        start = stop + 1;
    }
    if (!wrote) out += "<w:t xml:space=\"preserve\"></w:t>";
}

DocumentBody build_document_xml(const kstv_doctree* tree, DocxWriteSettings& settings) {
    DocumentBody body;
    std::string& out = body.xml;
    out.reserve(4096);
    out += kXmlDeclaration;
    out += "<w:document xmlns:w=\"";
    out += kNsW;
    out += "\" xmlns:r=\"";
    out += kNsR;
    out += "\"><w:body>";
    int32_t next_rel = 1;
    const int32_t blocks = kstv_doctree_block_count(tree);
    bool last_was_table = false;
    for (int32_t block = 0; block < blocks; ++block) {
        const int32_t kind = kstv_doctree_block_kind(tree, block);
        if (kind == KSTV_DOCTREE_BLOCK_TABLE) {
            write_table(out, tree, kstv_doctree_block_table(tree, block));
            last_was_table = true;
        } else if (kind == KSTV_DOCTREE_BLOCK_IMAGE) {
            const int32_t image = kstv_doctree_block_image(tree, block);
            if (image < 0) continue;
            const PictureType type = picture_type_of(tree, image);
            WrittenPicture picture{image, next_rel++, std::string(type.extension), std::string(type.content_type)};
            write_inline_image(out, tree, picture);
            body.pictures.push_back(std::move(picture));
            last_was_table = false;
        } else {
            const int32_t paragraph = kstv_doctree_block_paragraph(tree, block);
            const int32_t list_kind = list_kind_of(settings, paragraph);
            if (list_kind == 1) settings.bullets_used = true;
            if (list_kind == 2) settings.numbers_used = true;
            write_paragraph(out, tree, paragraph, next_rel, body.links, list_kind);
            last_was_table = false;
        }
    }
    if (blocks <= 0 || last_was_table) out += "<w:p/>";

    if (settings.bullets_used || settings.numbers_used) settings.numbering_rel = next_rel++;
    if (!settings.header_text.empty() || settings.page_number_in_header) settings.header_rel = next_rel++;
    if (!settings.footer_text.empty() || (settings.page_numbers && !settings.page_number_in_header))
        settings.footer_rel = next_rel++;
    if (settings.style_preset != 0) settings.styles_rel = next_rel;

    if (settings.header_rel != 0 || settings.footer_rel != 0) {
        out += "<w:sectPr>";
        if (settings.header_rel != 0)
            out += "<w:headerReference w:type=\"default\" r:id=\"" + rel_id(settings.header_rel) + "\"/>";
        if (settings.footer_rel != 0)
            out += "<w:footerReference w:type=\"default\" r:id=\"" + rel_id(settings.footer_rel) + "\"/>";
        out += "<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
               "w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>";
    }
    out += "</w:body></w:document>";
    return body;
}

std::string build_document_rels(const DocumentBody& body, const DocxWriteSettings& settings) {
    std::string out(kXmlDeclaration);
    out += "<Relationships xmlns=\"";
    out += kNsPackageRels;
    out += "\">";
    for (const WrittenPicture& picture : body.pictures)
        add_relationship(out, picture.rel, "image", "media/image" + std::to_string(picture.rel) + "." + picture.extension);
    for (const WrittenLink& link : body.links) add_relationship(out, link.rel, "hyperlink", xml_escape(link.target), true);
    if (settings.styles_rel != 0) add_relationship(out, settings.styles_rel, "styles", "styles.xml");
    if (settings.numbering_rel != 0) add_relationship(out, settings.numbering_rel, "numbering", "numbering.xml");
    if (settings.header_rel != 0) add_relationship(out, settings.header_rel, "header", "header1.xml");
    if (settings.footer_rel != 0) add_relationship(out, settings.footer_rel, "footer", "footer1.xml");
    out += "</Relationships>";
    return out;
}

}  // namespace kestova::ooxml::docx
