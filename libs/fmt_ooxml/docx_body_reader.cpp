#include "docx_body_reader.hpp"

#include <spdlog/spdlog.h>

#include <climits>
#include <cstring>
#include <vector>

namespace kestova::ooxml::docx {

namespace {

bool named(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

int32_t clamp_to_int32(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The text an element holds directly: its own value (text kept in the element by the parse)
// and its text and CDATA children.
void append_element_text(pugi::xml_node element, std::string& out) {
    out += element.value();
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) out += child.value();
}

// The first element named `name` below `root`, depth first in document order, without
// recursion.
pugi::xml_node find_descendant(pugi::xml_node root, const char* name) {
    pugi::xml_node node = root.first_child();
    while (node) {
        if (named(node, name)) return node;
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != root && !node.next_sibling()) node = node.parent();
        if (node == root) break;
        node = node.next_sibling();
    }
    return {};
}

// Block-level wrappers whose content is read as if it stood in their place.
pugi::xml_node block_container_content(pugi::xml_node node) {
    if (named(node, "w:sdt")) return node.child("w:sdtContent");
    if (named(node, "w:customXml") || named(node, "w:ins") || named(node, "w:moveTo")) return node;
    return {};
}

// Visits the w:p and w:tbl elements among the children of `parent` in document order,
// descending into block containers.
template <class Visit>
void walk_blocks(pugi::xml_node parent, Visit&& visit) {
    std::vector<pugi::xml_node> resume;
    pugi::xml_node node = parent.first_child();
    for (;;) {
        if (!node) {
            if (resume.empty()) return;
            node = resume.back();
            resume.pop_back();
            continue;
        }
        if (const pugi::xml_node content = block_container_content(node)) {
            resume.push_back(node.next_sibling());
            node = content.first_child();
            continue;
        }
        if (named(node, "w:p") || named(node, "w:tbl")) visit(node);
        node = node.next_sibling();
    }
}

// Visits the w:r elements of a paragraph in document order with the hyperlink target that
// applies to each, descending into hyperlinks, insertions, moves here, content controls, smart
// tags, custom XML, simple fields and bidirectional wrappers. Deleted and moved-away text and
// everything else is skipped.
template <class Visit>
void walk_runs(pugi::xml_node paragraph, const RelationshipMap* rels, Visit&& visit) {
    struct Resume {
        pugi::xml_node node;
        std::string target;
    };
    std::vector<Resume> resume;
    std::string target;
    pugi::xml_node node = paragraph.first_child();
    for (;;) {
        if (!node) {
            if (resume.empty()) return;
            node = resume.back().node;
            target = std::move(resume.back().target);
            resume.pop_back();
            continue;
        }
        if (named(node, "w:r")) {
            visit(node, target);
            node = node.next_sibling();
            continue;
        }
        pugi::xml_node content;
        bool link = false;
        if (named(node, "w:hyperlink")) {
            content = node;
            link = true;
        } else if (named(node, "w:sdt")) {
            content = node.child("w:sdtContent");
        } else if (named(node, "w:ins") || named(node, "w:moveTo") || named(node, "w:smartTag") ||
                   named(node, "w:customXml") || named(node, "w:fldSimple") || named(node, "w:dir") ||
                   named(node, "w:bdo")) {
            content = node;
        }
        if (content) {
            resume.push_back({node.next_sibling(), target});
            if (link) {
                // The link's own target; empty for a bookmark link or an unknown id.
                target.clear();
                const char* id = node.attribute("r:id").value();
                if (rels != nullptr && *id != '\0') {
                    const auto found = rels->find(id);
                    if (found != rels->end()) target = found->second;
                }
            }
            node = content.first_child();
            continue;
        }
        node = node.next_sibling();
    }
}

// A run's text: its w:t texts as written, tabs and breaks as tab and line feed, in place.
std::string run_text(pugi::xml_node run) {
    std::string text;
    for (pugi::xml_node child = run.first_child(); child; child = child.next_sibling()) {
        if (named(child, "w:t"))
            append_element_text(child, text);
        else if (named(child, "w:tab"))
            text += '\t';
        else if (named(child, "w:br") || named(child, "w:cr"))
            text += '\n';
    }
    return text;
}

struct RunProps {
    uint32_t flags = 0;
    uint32_t colour = 0;
    uint32_t highlight = 0;
    std::string font;
    int32_t size = 0;
};

RunProps read_run_props(pugi::xml_node run) {
    RunProps props;
    const pugi::xml_node rpr = run.child("w:rPr");
    if (!rpr) return props;
    if (is_on(rpr.child("w:b"))) props.flags |= KSTV_RUN_BOLD;
    if (is_on(rpr.child("w:i"))) props.flags |= KSTV_RUN_ITALIC;
    if (is_on(rpr.child("w:u"))) props.flags |= KSTV_RUN_UNDERLINE;
    if (is_on(rpr.child("w:strike"))) props.flags |= KSTV_RUN_STRIKETHROUGH;
    props.colour = colour_value(rpr.child("w:color").attribute("w:val").value());
    props.highlight = highlight_colour_of(rpr.child("w:highlight").attribute("w:val").value());
    const pugi::xml_node fonts = rpr.child("w:rFonts");
    props.font = fonts.attribute("w:ascii").value();
    if (props.font.empty()) props.font = fonts.attribute("w:hAnsi").value();
    const int size = rpr.child("w:sz").attribute("w:val").as_int();
    if (size > 0) props.size = size;
    return props;
}

void read_run(BodyReader& reader, int32_t paragraph, pugi::xml_node run, const std::string& target) {
    const std::string text = run_text(run);
    if (text.empty()) return;
    const RunProps props = read_run_props(run);
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return;
    if (kstv_doctree_add_run(reader.tree, paragraph, text.data(), static_cast<int32_t>(text.size()), props.flags,
                             nullptr) != KSTV_OK)
        return;
    const int32_t index = kstv_doctree_run_count(reader.tree, paragraph) - 1;
    if (props.colour != 0 || props.highlight != 0)
        kstv_doctree_set_run_color(reader.tree, paragraph, index, props.colour, props.highlight);
    if (!props.font.empty() || props.size >= 1)
        kstv_doctree_set_run_font(reader.tree, paragraph, index, props.font.c_str(), props.size);
    if (!target.empty())
        kstv_doctree_set_run_href(reader.tree, paragraph, index, target.data(), static_cast<int32_t>(target.size()));
}

bool read_inline_image(BodyReader& reader, pugi::xml_node paragraph) {
    pugi::xml_node drawing;
    for (pugi::xml_node run = paragraph.child("w:r"); run && !drawing; run = run.next_sibling("w:r"))
        drawing = run.child("w:drawing");
    if (!drawing) return false;
    pugi::xml_node blip;
    for (pugi::xml_node child = drawing.first_child(); child && !blip; child = child.next_sibling())
        blip = named(child, "a:blip") ? child : find_descendant(child, "a:blip");
    if (!blip) return false;
    const char* embed = blip.attribute("r:embed").value();
    if (*embed == '\0' || reader.rels == nullptr) return false;
    const auto rel = reader.rels->find(embed);
    if (rel == reader.rels->end()) return false;
    const PartBytes bytes = reader.package->read_part(docx_part_path(rel->second));
    if (!bytes.ok() || bytes.size > static_cast<std::size_t>(INT32_MAX)) return false;
    int64_t cx = 0, cy = 0;
    if (const pugi::xml_node extent = find_descendant(drawing, "wp:extent")) {
        cx = extent.attribute("cx").as_llong();
        cy = extent.attribute("cy").as_llong();
    }
    constexpr int64_t kEmuPerPixel = 9525;
    const int32_t width = clamp_to_int32(cx / kEmuPerPixel), height = clamp_to_int32(cy / kEmuPerPixel);
    if (kstv_doctree_add_image(reader.tree, bytes.data.get(), static_cast<int32_t>(bytes.size), width, height) < 0)
        return false;
    ++reader.images;
    return true;
}

void read_paragraph(BodyReader& reader, pugi::xml_node p) {
    const pugi::xml_node ppr = p.child("w:pPr");
    int32_t style = paragraph_style_code(ppr.child("w:pStyle").attribute("w:val").value());
    const pugi::xml_node num_pr = ppr.child("w:numPr");
    const bool list_item = static_cast<bool>(num_pr);
    if (list_item && style == 0) style = 9;
    const int32_t align = alignment_code(ppr.child("w:jc").attribute("w:val").value());

    const pugi::xml_node ind = ppr.child("w:ind");
    const pugi::xml_attribute left = ind.attribute("w:left"), right = ind.attribute("w:right"),
                              first = ind.attribute("w:firstLine"), hanging = ind.attribute("w:hanging");
    int64_t first_line = first ? first.as_llong() : 0;
    // Clamped before the negation, which the most negative 64-bit value would not survive.
    if (hanging) first_line = -int64_t{clamp_to_int32(hanging.as_llong())};
    const pugi::xml_node spacing = ppr.child("w:spacing");
    const pugi::xml_attribute before = spacing.attribute("w:before"), after = spacing.attribute("w:after"),
                              line = spacing.attribute("w:line");

    const int32_t index = kstv_doctree_add_paragraph(reader.tree, style);
    if (index < 0) return;
    ++reader.paragraphs;
    if (align != 0) kstv_doctree_set_paragraph_align(reader.tree, index, align);
    if (left || right || first || hanging)
        kstv_doctree_set_paragraph_indent(reader.tree, index, clamp_to_int32(left.as_llong()),
                                          clamp_to_int32(right.as_llong()), clamp_to_int32(first_line));
    if (before || after || line)
        kstv_doctree_set_paragraph_spacing(reader.tree, index, clamp_to_int32(before.as_llong()),
                                           clamp_to_int32(after.as_llong()), clamp_to_int32(line.as_llong()));
    if (const pugi::xml_node page_break = ppr.child("w:pageBreakBefore")) {
        const std::string_view value = page_break.attribute("w:val").value();
        if (value != "false" && value != "0") kstv_doctree_set_paragraph_page_break(reader.tree, index, 1);
    }
    if (list_item && reader.on_list != nullptr) {
        int32_t kind = 1;
        if (reader.numbering != nullptr) {
            const auto found = reader.numbering->find(num_pr.child("w:numId").attribute("w:val").value());
            if (found != reader.numbering->end()) kind = found->second;
        }
        reader.on_list(index, kind, reader.user);
    }
    walk_runs(p, reader.rels,
              [&](pugi::xml_node run, const std::string& target) { read_run(reader, index, run, target); });
}

// The text of a table cell: the texts of the runs of all its paragraphs, joined.
std::string cell_text(pugi::xml_node cell) {
    std::string text;
    walk_blocks(cell, [&](pugi::xml_node block) {
        if (!named(block, "w:p")) return;  // nested tables are not read
        walk_runs(block, nullptr, [&](pugi::xml_node run, const std::string&) { text += run_text(run); });
    });
    return text;
}

void read_table(BodyReader& reader, pugi::xml_node table) {
    ++reader.tables;
    uint64_t rows = 0, cols = 0;
    for (pugi::xml_node tr = table.child("w:tr"); tr; tr = tr.next_sibling("w:tr")) {
        ++rows;
        uint64_t cells = 0;
        for (pugi::xml_node tc = tr.child("w:tc"); tc; tc = tc.next_sibling("w:tc")) ++cells;
        if (cells > cols) cols = cells;
    }
    if (rows == 0 || cols == 0) return;
    uint64_t kept_cols = cols < kTableCellCap ? cols : kTableCellCap;
    uint64_t kept_rows = rows;
    if (kept_rows * kept_cols > kTableCellCap) kept_rows = kTableCellCap / kept_cols;
    if (kept_rows < rows || kept_cols < cols) {
        spdlog::warn("kstv_ooxml: table of {} x {} cells exceeds the cap of {} cells, keeping {} x {}", rows, cols,
                     kTableCellCap, kept_rows, kept_cols);
        reader.package->report().skipped("table cells beyond the cap of " + std::to_string(kTableCellCap));
    }
    const int32_t index =
        kstv_doctree_add_table(reader.tree, static_cast<int32_t>(kept_rows), static_cast<int32_t>(kept_cols));
    if (index < 0) return;
    int32_t r = 0;
    for (pugi::xml_node tr = table.child("w:tr"); tr && static_cast<uint64_t>(r) < kept_rows;
         tr = tr.next_sibling("w:tr"), ++r) {
        int32_t c = 0;
        for (pugi::xml_node tc = tr.child("w:tc"); tc && static_cast<uint64_t>(c) < kept_cols;
             tc = tc.next_sibling("w:tc"), ++c) {
            const std::string text = cell_text(tc);
            if (!text.empty() && text.size() <= static_cast<std::size_t>(INT32_MAX))
                kstv_doctree_table_set_cell_text(reader.tree, index, r, c, text.data(),
                                                 static_cast<int32_t>(text.size()), 0, nullptr);
        }
    }
}

// Text of a header or footer part and whether it holds a PAGE field.
void read_header_footer_text(pugi::xml_node root, std::string& text, bool& page_field) {
    for (pugi::xml_node p = root.child("w:p"); p; p = p.next_sibling("w:p")) {
        std::string line;
        bool in_field = false;
        for (pugi::xml_node run = p.child("w:r"); run; run = run.next_sibling("w:r")) {
            if (const pugi::xml_node field = run.child("w:fldChar")) {
                const std::string_view type = field.attribute("w:fldCharType").value();
                if (type == "begin") in_field = true;
                if (type == "end") in_field = false;
            } else if (const pugi::xml_node instruction = run.child("w:instrText")) {
                std::string instr;
                append_element_text(instruction, instr);
                if (is_page_instruction(instr)) page_field = true;
            } else if (!in_field) {
                for (pugi::xml_node t = run.child("w:t"); t; t = t.next_sibling("w:t")) append_element_text(t, line);
            }
        }
        for (pugi::xml_node simple = p.child("w:fldSimple"); simple; simple = simple.next_sibling("w:fldSimple"))
            if (is_page_instruction(simple.attribute("w:instr").value())) page_field = true;
        if (line.empty()) continue;
        if (!text.empty()) text += '\n';
        text += line;
    }
}

bool read_reference(pugi::xml_node sect_pr, const char* reference, const char* root_name, Package& package,
                    const RelationshipMap& rels, std::string& text, bool& page_field) {
    pugi::xml_node chosen;
    for (pugi::xml_node ref = sect_pr.child(reference); ref; ref = ref.next_sibling(reference)) {
        if (*ref.attribute("r:id").value() == '\0') continue;
        if (!chosen) chosen = ref;
        if (std::string_view(ref.attribute("w:type").value()) == "default") {
            chosen = ref;
            break;
        }
    }
    if (!chosen) return false;
    const auto rel = rels.find(chosen.attribute("r:id").value());
    if (rel == rels.end()) return false;
    XmlPart part;
    package.read_xml(docx_part_path(rel->second), part);
    if (!part.ok()) return false;
    const pugi::xml_node root = part.doc.child(root_name);
    if (!root) return false;
    read_header_footer_text(root, text, page_field);
    return true;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

void read_body(pugi::xml_node body, BodyReader& reader) {
    walk_blocks(body, [&](pugi::xml_node block) {
        if (named(block, "w:tbl")) {
            read_table(reader, block);
        } else if (!read_inline_image(reader, block)) {
            read_paragraph(reader, block);
        }
    });
}

std::string docx_part_path(std::string_view target) {
    if (!target.empty() && target.front() == '/') return std::string(target.substr(1));
    return "word/" + std::string(target);
}

RelationshipMap read_relationship_map(Package& package, const std::string& rels_part) {
    RelationshipMap map;
    XmlPart part;
    package.read_xml(rels_part, part);
    if (!part.ok()) return map;
    for (pugi::xml_node rel = part.doc.child("Relationships").child("Relationship"); rel;
         rel = rel.next_sibling("Relationship"))
        map[rel.attribute("Id").value()] = rel.attribute("Target").value();
    return map;
}

NumberingMap read_numbering_kinds(Package& package) {
    NumberingMap kinds;
    XmlPart part;
    package.read_xml("word/numbering.xml", part);
    if (!part.ok()) return kinds;
    const pugi::xml_node root = part.doc.child("w:numbering");
    std::unordered_map<std::string, int32_t> abstract_kinds;
    for (pugi::xml_node abstract = root.child("w:abstractNum"); abstract;
         abstract = abstract.next_sibling("w:abstractNum")) {
        const pugi::xml_node level = abstract.child("w:lvl");
        const bool bullet =
            level && std::string_view(level.child("w:numFmt").attribute("w:val").value()) == "bullet";
        abstract_kinds[abstract.attribute("w:abstractNumId").value()] = bullet ? 1 : 2;
    }
    for (pugi::xml_node num = root.child("w:num"); num; num = num.next_sibling("w:num")) {
        const auto found = abstract_kinds.find(num.child("w:abstractNumId").attribute("w:val").value());
        kinds[num.attribute("w:numId").value()] = found == abstract_kinds.end() ? 1 : found->second;
    }
    return kinds;
}

SectionTexts read_section_texts(pugi::xml_node body, Package& package, const RelationshipMap& rels) {
    SectionTexts texts;
    const pugi::xml_node sect_pr = body.child("w:sectPr");
    if (!sect_pr) return texts;
    texts.header_found =
        read_reference(sect_pr, "w:headerReference", "w:hdr", package, rels, texts.header, texts.has_page_field);
    texts.footer_found =
        read_reference(sect_pr, "w:footerReference", "w:ftr", package, rels, texts.footer, texts.has_page_field);
    return texts;
}

int32_t paragraph_style_code(std::string_view id) {
    if (id == "Title") return 1;
    if (id == "Heading1" || id == "Ttulo1" || id == "Ttulo") return 2;
    if (id == "Heading2") return 3;
    if (id == "Heading3") return 4;
    if (id == "Heading4") return 5;
    if (id == "Heading5") return 6;
    if (id == "Heading6") return 7;
    if (id == "Quote" || id == "IntenseQuote") return 8;
    if (id == "ListParagraph") return 9;
    return 0;
}

int32_t alignment_code(std::string_view value) {
    if (value == "left" || value == "start") return 1;
    if (value == "center") return 2;
    if (value == "right" || value == "end") return 3;
    if (value == "both" || value == "distribute") return 4;
    return 0;
}

uint32_t highlight_colour_of(std::string_view name) {
    static constexpr struct {
        std::string_view name;
        uint32_t colour;
    } kTable[] = {
        {"black", 0xFF000000u},     {"blue", 0xFF0000FFu},     {"cyan", 0xFF00FFFFu},        {"darkBlue", 0xFF000080u},
        {"darkCyan", 0xFF008080u},  {"darkGray", 0xFF808080u}, {"darkGreen", 0xFF008000u},   {"darkMagenta", 0xFF800080u},
        {"darkRed", 0xFF800000u},   {"darkYellow", 0xFF808000u}, {"green", 0xFF00FF00u},     {"lightGray", 0xFFC0C0C0u},
        {"magenta", 0xFFFF00FFu},   {"red", 0xFFFF0000u},      {"white", 0xFFFFFFFFu},       {"yellow", 0xFFFFFF00u},
    };
    for (const auto& row : kTable)
        if (row.name == name) return row.colour;
    return 0;
}

uint32_t colour_value(std::string_view hex) {
    if (hex.size() != 6) return 0;
    uint32_t value = 0;
    for (const char c : hex) {
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        else return 0;
        value = (value << 4) | digit;
    }
    return 0xFF000000u | value;
}

bool is_on(pugi::xml_node toggle) {
    if (!toggle || !named(toggle.parent(), "w:rPr")) return false;
    const std::string_view value = toggle.attribute("w:val").value();
    if (value == "false" || value == "0") return false;
    if (value == "none" && named(toggle, "w:u")) return false;
    return true;
}

bool is_page_instruction(std::string_view instruction) {
    for (std::size_t at = instruction.find("PAGE"); at != std::string_view::npos;
         at = instruction.find("PAGE", at + 1)) {
        const bool letter_before = at > 0 && is_ascii_letter(instruction[at - 1]);
        const bool letter_after = at + 4 < instruction.size() && is_ascii_letter(instruction[at + 4]);
        if (!letter_before && !letter_after) return true;
    }
    return false;
}

}  // namespace kestova::ooxml::docx
