/*
 * Moves cell notes between a worksheet's comments part and note records. On reading, the sheet's
 * relationships lead to the part, its author list is gathered first, and then the comments go to
 * the callback one by one with their author index resolved to a name. On writing, one filtered
 * list of notes feeds both the comments part and the legacy VML drawing, so the two describe the
 * same cells. Part numbers come from counters the caller passes in, and the finished parts and
 * relationships are appended to the sheet's attachments.
 */
#include "xlsx_comments.hpp"

#include "lenient_number.hpp"
#include "part_writer.hpp"
#include "xlsx_cell_ref.hpp"
#include "xlsx_write_text.hpp"
#include "xml_namespaces.hpp"

namespace kestova::ooxml {

namespace {

// The text of a rich text element: its own <t>, then its runs' <t>, phonetic runs left out.
std::string note_text(pugi::xml_node text) {
    std::string out;
    for (pugi::xml_node t : elements(text, kNsSpreadsheet, "t")) out += t.child_value();
    for (pugi::xml_node r : elements(text, kNsSpreadsheet, "r"))
        for (pugi::xml_node t : elements(r, kNsSpreadsheet, "t")) out += t.child_value();
    return out;
}

constexpr const char* kCommentsType = "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml";
constexpr const char* kVmlType = "application/vnd.openxmlformats-officedocument.vmlDrawing";

// Authors must stand before the comments in the part, yet they are known only once the notes have
// been walked. The comments therefore go into a string of their own, which is added after the
// author list.
std::string comments_xml(const std::vector<const kstv_xlsx_note*>& notes) {
    std::vector<std::string> authors;
    std::string list;
    for (const kstv_xlsx_note* n : notes) {
        const std::string author = n->author != nullptr ? n->author : "";
        // The search ends at the author's first place in the list, or at its end for a new one.
        // Notes by Ann, Bob and Ann get the ids 0, 1 and 0. A null author counts as the empty
        // name.
        std::size_t id = 0;
        while (id < authors.size() && authors[id] != author) ++id;
        if (id == authors.size()) authors.push_back(author);
        list += "<comment ref=\"";
        append_cell_ref(list, n->row, n->col);
        list += "\" authorId=\"";
        append_int(list, static_cast<int64_t>(id));
        // Without xml:space a reader may drop blanks at the start or end of the note.
        list += "\"><text><r><t xml:space=\"preserve\">";
        append_xml_escaped(list, n->text != nullptr ? n->text : "");
        list += "</t></r></text></comment>";
    }
    std::string x(kXmlDeclaration);
    x += "<comments xmlns=\"";
    x += kNsSpreadsheet;
    x += "\"><authors>";
    for (const std::string& a : authors) {
        x += "<author>";
        append_xml_escaped(x, a);
        x += "</author>";
    }
    x += "</authors><commentList>";
    x += list;
    x += "</commentList></comments>";
    return x;
}

// The legacy drawing: one hidden note box per note beside its cell, which is how spreadsheet
// programs find what to show when the pointer rests on the cell. `block` keeps the shape ids of
// different sheets apart.
std::string vml_xml(const std::vector<const kstv_xlsx_note*>& notes, int32_t block) {
    std::string x = "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                    "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\">"
                    "<o:idmap v:ext=\"edit\" data=\"";
    append_int(x, block);
    x += "\"/></o:shapelayout><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
         "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" "
         "o:connecttype=\"rect\"/></v:shapetype>";
    // Block 1 starts at shape id 1025 and block 2 at 2049, matching the block number given in the
    // idmap above.
    int64_t id = int64_t{block} * 1024 + 1;
    for (const kstv_xlsx_note* n : notes) {
        x += "<v:shape id=\"_x0000_s";
        append_int(x, id++);
        x += "\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:59.25pt;margin-top:1.5pt;width:108pt;"
             "height:59.25pt;z-index:1;visibility:hidden\" fillcolor=\"#ffffe1\" o:insetmode=\"auto\">"
             "<v:fill color2=\"#ffffe1\"/><v:shadow on=\"t\" color=\"black\" obscured=\"t\"/>"
             "<v:path o:connecttype=\"none\"/><v:textbox style=\"mso-direction-alt:auto\"><div style=\"text-align:left\">"
             "</div></v:textbox><x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>";
        // Columns and rows to the right of and below the cell, as the box's corners.
        append_int(x, int64_t{n->col} + 1);
        // The eight numbers are left column and offset, top row and offset, right column and
        // offset, bottom row and offset. A note at row 4, column 2 gets 3, 15, 4, 2, 5, 15, 8, 16.
        x += ", 15, ";
        append_int(x, n->row);
        x += ", 2, ";
        append_int(x, int64_t{n->col} + 3);
        x += ", 15, ";
        append_int(x, int64_t{n->row} + 4);
        x += ", 16</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>";
        // The row and column tie the box to its cell; the anchor gives just its place.
        append_int(x, n->row);
        x += "</x:Row><x:Column>";
        append_int(x, n->col);
        x += "</x:Column></x:ClientData></v:shape>";
    }
    x += "</xml>";
    return x;
}

}  // namespace

void read_sheet_notes(Package& package, int32_t sheet_index, const std::string& sheet_name,
                      const std::string& sheet_part, const std::vector<XlsxRelationship>& sheet_rels,
                      kstv_xlsx_note_fn on_note, void* user) {
    const std::string part_name = related_part(sheet_part, sheet_rels, "comments");
    // A sheet without a comments relationship simply has no notes, so nothing is reported.
    if (part_name.empty()) return;
    XmlPart part;
    package.read_xml(part_name, part);
    if (!part.ok()) {
        if (part.status != PartStatus::refused) package.report().skipped("notes of sheet '" + sheet_name + "' (" + part_name + ") " + status_text(part.status));
        return;
    }
    const pugi::xml_node root = child_element(part.doc, kNsSpreadsheet, "comments");
    // An author's place in this list is what authorId counts, so empty names are kept too.
    std::vector<std::string> authors;
    for (pugi::xml_node a : elements(child_element(root, kNsSpreadsheet, "authors"), kNsSpreadsheet, "author"))
        authors.emplace_back(a.child_value());
    for (pugi::xml_node c : elements(child_element(root, kNsSpreadsheet, "commentList"), kNsSpreadsheet, "comment")) {
        CellRef at;
        const std::string_view ref = c.attribute("ref").value();
        if (!parse_cell_ref(ref, at)) {
            package.report().skipped("note at '" + std::string(ref) + "' of sheet '" + sheet_name + "'");
            continue;
        }
        const int64_t author = lenient_int64(c.attribute("authorId").value());
        const std::string text = note_text(child_element(c, kNsSpreadsheet, "text"));
        // The record borrows its strings from locals of this function, so they hold only until the
        // callback returns. With two authors the ids 0 and 1 give a name, and 2 or a negative one
        // gives an empty string.
        const kstv_xlsx_note note{sheet_index, at.row, at.col, text.c_str(),
                                  author >= 0 && static_cast<uint64_t>(author) < authors.size()
                                      ? authors[static_cast<std::size_t>(author)].c_str()
                                      : ""};
        on_note(&note, user);
    }
}

void add_comment_parts(int32_t sheet, const XlsxSheetSettings& settings, AttachmentCounters& counters,
                       SheetAttachments& out) {
    std::vector<const kstv_xlsx_note*> notes;
    for (const kstv_xlsx_note* n : settings.notes)
        if (n->row >= 0 && n->row <= kMaxRow && n->col >= 0 && n->col <= kMaxCol) notes.push_back(n);
    // This comes before the counters move, so a sheet whose notes all lie outside the limits uses
    // up no part number.
    if (notes.empty()) return;
    const int32_t n = ++counters.comments, v = ++counters.vml;
    const std::string comments = "comments" + std::to_string(n) + ".xml";
    const std::string vml = "vmlDrawing" + std::to_string(v) + ".vml";
    out.parts.push_back({"xl/" + comments, kCommentsType, comments_xml(notes)});
    // The sheet index counts from 0, and adding 1 makes the first sheet's shape id block 1.
    out.parts.push_back({"xl/drawings/" + vml, kVmlType, vml_xml(notes, sheet + 1)});
    out.relate(kCommentsRelType, "../" + comments);
    // The id is kept because the worksheet refers to its legacy drawing by relationship id.
    out.legacy_drawing_id = out.relate(kVmlDrawingRelType, "../drawings/" + vml);
}

}  // namespace kestova::ooxml
