// A w:sectPr as a section of the tree: page size and orientation, margins, how it starts, columns,
// and its headers and footers read as stories (each part once, however many sections name it).
// A part that refers to nothing of its own is kept as read, to be written back unchanged.
#include <algorithm>
#include <string_view>

#include "docx_reader_parts.hpp"
#include "docx_watermark.hpp"
#include "xml_print.hpp"

namespace kestova::ooxml::docx {

namespace {

// A section without a w:type arrives here as an empty string and, like an unknown value, starts on
// the next page, which is also the format's default.
int32_t break_kind_of(std::string_view type) {
    if (type == "continuous") return KSTV_SECTION_CONTINUOUS;
    if (type == "evenPage") return KSTV_SECTION_EVEN_PAGE;
    if (type == "oddPage") return KSTV_SECTION_ODD_PAGE;
    if (type == "nextColumn") return KSTV_SECTION_NEXT_COLUMN;
    return KSTV_SECTION_NEXT_PAGE;
}

// A missing node or attribute reads as 0 in pugixml, and a negative length becomes 0, so callers
// need no test of their own.
int32_t twips(pugi::xml_node node, const char* attribute) {
    return std::max(0, clamp_to_int32(node.attribute(attribute).as_llong()));
}

// True when the part has relationships of its own (pictures, links): then it cannot be written
// back alone.
bool refers_to_parts(Package& package, const std::string& part) {
    XmlPart rels;
    package.read_xml(relationships_part_name(part), rels);
    // One Relationship entry is enough. A relationships part that does not read as ok counts as
    // having none, which is the usual case for a plain header.
    return rels.ok() && rels.doc.child("Relationships").child("Relationship");
}

// The story of a header or footer reference; -1 when the part is missing or not a header or footer.
int32_t story_of(BodyReader& reader, pugi::xml_node reference, bool header) {
    const auto rel = reader.rels->find(reference.attribute("r:id").value());
    if (rel == reader.rels->end()) return -1;
    const std::string name = docx_part_path(rel->second);
    // Stories are cached by part name, so sections that name the same part share one story index,
    // and what the part loses is noted once instead of once per section.
    if (const auto known = reader.stories.find(name); known != reader.stories.end()) return known->second;
    XmlPart part;
    reader.package->read_xml(name, part);
    // The root has to match the kind of reference: a w:headerReference that leads to a part with a
    // w:ftr root gives -1. Such failures return before the cache is filled.
    const pugi::xml_node root = part.ok() ? part.doc.child(header ? "w:hdr" : "w:ftr") : pugi::xml_node();
    if (!root) return -1;
    const StoryText text = story_text(root);
    const HeaderWatermark watermark = header ? find_watermark(root) : HeaderWatermark{};
    if (watermark.other) kstv_doctree_note_unkept(reader.tree, KSTV_UNKEPT_WATERMARK, 1);
    const bool keep_xml = !refers_to_parts(*reader.package, name);
    // Lost formatting is reported only when the part cannot be written back as stored; with the
    // stored bytes kept, the formats survive in them.
    if (text.formatted && !keep_xml) kstv_doctree_note_unkept(reader.tree, KSTV_UNKEPT_STORY_FORMATS, 1);
    // The parse wrote into its bytes: the part is read again for the bytes as stored.
    PartBytes stored;
    if (keep_xml) stored = reader.package->read_part(name);
    const int32_t story = kstv_doctree_add_story(
        reader.tree, header ? KSTV_STORY_HEADER : KSTV_STORY_FOOTER, text.text.data(),
        static_cast<int32_t>(text.text.size()), stored.ok() ? stored.data.get() : nullptr,
        stored.ok() && stored.size <= static_cast<size_t>(INT32_MAX) ? static_cast<int32_t>(stored.size) : 0);
    // The result is cached even when the tree refused the story, so a later reference to this part
    // gets the same negative index without a second attempt.
    reader.stories.emplace(name, story);
    // Watermarks are keyed by story index, so a story that was not added has no key to file one
    // under.
    if (watermark.text_found && story >= 0) reader.watermarks.emplace(story, watermark.text);
    return story;
}

int32_t border_line_of(std::string_view value) {
    static constexpr struct {
        std::string_view name;
        int32_t line;
    } kLines[] = {{"single", KSTV_BORDER_LINE_SINGLE}, {"double", KSTV_BORDER_LINE_DOUBLE},
                  {"dotted", KSTV_BORDER_LINE_DOTTED}, {"dashed", KSTV_BORDER_LINE_DASHED},
                  {"dashSmallGap", KSTV_BORDER_LINE_DASHED}, {"thick", KSTV_BORDER_LINE_THICK}};
    // 0 means that no line is drawn, and read_page_border skips such a side. An absent side comes
    // here as an empty value and takes the same way.
    if (value.empty() || value == "none" || value == "nil") return 0;
    for (const auto& row : kLines)
        if (row.name == value) return row.line;
    // A style without a row still counts as a drawn line, so its side is not lost from the
    // border's set of sides.
    return KSTV_BORDER_LINE_OTHER;
}

// A w:pgBorders as the section's border: its sides as far as one line tells them, and the
// element as read, written back while nobody changes the border. A side naming a picture of the
// package cannot be written back alone and is kept as its fields only.
void read_page_border(BodyReader& reader, int32_t section, pugi::xml_node borders) {
    kstv_doctree_page_border b{};
    static constexpr struct {
        const char* element;
        int32_t side;
    } kSides[] = {{"w:top", KSTV_BORDER_SIDE_TOP},
                  {"w:left", KSTV_BORDER_SIDE_LEFT},
                  {"w:bottom", KSTV_BORDER_SIDE_BOTTOM},
                  {"w:right", KSTV_BORDER_SIDE_RIGHT}};
    bool refers = false;
    // The border counts as uniform until a drawn side differs from the first drawn one. With a top
    // of w:sz 4 and a left of w:sz 8, otherwise alike, width_eighths stays 4, both side bits are
    // set and uniform becomes 0.
    b.uniform = 1;
    for (const auto& side : kSides) {
        const pugi::xml_node n = borders.child(side.element);
        // This is tested before sides without a line are skipped, because the element is printed
        // whole: a relationship id on an undrawn side would be written out as well.
        if (n.attribute("r:id")) refers = true;
        const int32_t line = border_line_of(n.attribute("w:val").value());
        if (line == 0) continue;
        const int32_t width = std::max(0, clamp_to_int32(n.attribute("w:sz").as_llong()));
        const uint32_t color = colour_value(n.attribute("w:color").value());
        const int32_t space = std::max(0, clamp_to_int32(n.attribute("w:space").as_llong()));
        // No side bit set yet means this is the first drawn side, and it supplies the fields the
        // later sides are compared with.
        if (b.sides == 0) {
            b.line = line;
            b.width_eighths = width;
            b.color = color;
            b.space = space;
        } else if (line != b.line || width != b.width_eighths || color != b.color || space != b.space) {
            b.uniform = 0;
        }
        b.sides |= side.side;
    }
    b.from_edge = std::string_view(borders.attribute("w:offsetFrom").value()) == "page";
    // b.xml points into this string, so it has to live until the call below has returned. With a
    // relationship id present it is empty and its length 0.
    const std::string xml = refers ? std::string() : printed_xml(borders);
    b.xml = xml.data();
    b.xml_len = xml.size();
    kstv_doctree_set_section_page_border(reader.tree, section, &b);
}

}  // namespace

// Fills a section record from the element's children, reads the header and footer stories, and
// then adds the section. The stories come first because the record carries their indices; the page
// border comes last because it is set on the index the tree returns.
int32_t read_section(BodyReader& reader, pugi::xml_node sect_pr) {
    kstv_doctree_section s{};
    const pugi::xml_node size = sect_pr.child("w:pgSz");
    s.page_width = twips(size, "w:w");
    s.page_height = twips(size, "w:h");
    const std::string_view orient = size.attribute("w:orient").value();
    // A written orientation decides alone. Without one the shape of the page does: 15840 by 12240
    // is landscape, 12240 by 15840 is not. The test of the height keeps a page with a width but no
    // height from passing as landscape.
    s.landscape = orient == "landscape" || (orient.empty() && s.page_width > s.page_height && s.page_height > 0);
    if (const pugi::xml_node margins = sect_pr.child("w:pgMar")) {
        // Tells a section without w:pgMar from one whose margins are all 0.
        s.has_margins = 1;
        // Top and bottom may be negative (text over the header); they are kept as written.
        s.margin_top = clamp_to_int32(margins.attribute("w:top").as_llong());
        s.margin_right = twips(margins, "w:right");
        s.margin_bottom = clamp_to_int32(margins.attribute("w:bottom").as_llong());
        s.margin_left = twips(margins, "w:left");
        s.margin_header = twips(margins, "w:header");
        s.margin_footer = twips(margins, "w:footer");
        s.margin_gutter = twips(margins, "w:gutter");
    }
    s.break_kind = break_kind_of(sect_pr.child("w:type").attribute("w:val").value());
    if (const pugi::xml_node title = sect_pr.child("w:titlePg")) {
        const std::string_view value = title.attribute("w:val").value();
        // The element's presence switches the title page on, so a missing w:val, read as an empty
        // string, counts as true.
        s.title_page = value != "false" && value != "0";
    }
    // A missing count means one column. Counts outside the range are pulled to its ends: 0 becomes
    // 1 and 60 becomes 45.
    s.columns = std::clamp(sect_pr.child("w:cols").attribute("w:num").as_int(1), 1, 45);
    // -1 marks a slot without a story. The zeroed record would not do, as 0 is an index a story
    // can have.
    for (int i = 0; i < 3; ++i) s.headers[i] = s.footers[i] = -1;
    for (int pass = 0; pass < 2; ++pass) {
        const bool header = pass == 0;
        const char* element = header ? "w:headerReference" : "w:footerReference";
        for (pugi::xml_node ref = sect_pr.child(element); ref; ref = ref.next_sibling(element)) {
            const std::string_view type = ref.attribute("w:type").value();
            // Slot 0 holds the default story, 1 the first page's and 2 the even pages'. A missing
            // or unknown type falls into slot 0.
            const int slot = type == "first" ? 1 : type == "even" ? 2 : 0;
            int32_t* slots = header ? s.headers : s.footers;
            // The first reference that yields a story keeps the slot, and later ones of the same
            // type are not read. After a failed one the next gets its turn.
            if (slots[slot] < 0) slots[slot] = story_of(reader, ref, header);
        }
    }
    const int32_t index = kstv_doctree_add_section(reader.tree, &s);
    if (const pugi::xml_node borders = sect_pr.child("w:pgBorders"); borders && index >= 0)
        read_page_border(reader, index, borders);
    return index;
}

namespace {

// Text of a header or footer part and whether it holds a PAGE field.
void read_header_footer_text(pugi::xml_node root, std::string& text, bool& page_field) {
    // Only paragraphs directly under the root are read, and in them only direct runs, so text in
    // tables or hyperlinks does not appear.
    for (pugi::xml_node p = root.child("w:p"); p; p = p.next_sibling("w:p")) {
        std::string line;
        // Declared per paragraph, so a field left open in one paragraph does not swallow the text
        // of the next.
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
                // The shown result of a field is left out: a run "Page " followed by a PAGE field
                // showing 3 gives the text "Page " and sets page_field.
                for (pugi::xml_node t = run.child("w:t"); t; t = t.next_sibling("w:t")) append_element_text(t, line);
            }
        }
        for (pugi::xml_node simple = p.child("w:fldSimple"); simple; simple = simple.next_sibling("w:fldSimple"))
            if (is_page_instruction(simple.attribute("w:instr").value())) page_field = true;
        // Paragraphs without text add no line, so the result has no blank lines and no line feed
        // at either end from them.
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
        // The first reference with an id is the fallback; a "default" one replaces it wherever it
        // stands. A document with just a "first" header therefore still gives a text.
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

}  // namespace

// Reads the w:sectPr directly under the body, which belongs to the document's last section;
// earlier sections keep theirs inside paragraph properties. Header and footer share one page-field
// flag, which is set by either and cleared by neither.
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

}  // namespace kestova::ooxml::docx
