/*
 * Builds the XML text of the header, footer, footnote, endnote and comment parts by appending to
 * strings. Story text passes through one path: story_paragraphs cuts it at line feeds, story_line
 * cuts each line at its field marks, and text_run writes the pieces between. The note and comment
 * builders wrap that result in their own elements and hand in a first run that holds the reference
 * mark. The two comment parts are tied together by paragraph ids, which both take from
 * comment_para_id.
 */
#include "docx_story_parts.hpp"

#include <algorithm>
#include <cstdio>

#include "docx_body_writer.hpp"
#include "docx_namespaces.hpp"
#include "part_writer.hpp"

namespace kestova::ooxml::docx {

namespace {

// `extra`: further attributes of the root (namespaces the part uses beside w and r).
void open_story_root(std::string& out, std::string_view root, std::string_view extra = {}) {
    out += kXmlDeclaration;
    out += '<';
    out += root;
    out += " xmlns:w=\"";
    out += kNsW;
    out += "\" xmlns:r=\"";
    out += kNsR;
    out += '"';
    // Goes in unescaped and without a separator, so it has to start with a space and be
    // well-formed attribute text.
    out += extra;
    out += '>';
}

// A line break of the story is a w:br of its run.
void text_run(std::string& out, std::string_view text) {
    // Cutting a line at its fields often leaves empty pieces, for instance when a field opens the
    // line; they get no run.
    if (text.empty()) return;
    out += "<w:r>";
    std::string pieces(text);
    // Line feeds already separate the paragraphs, so a break inside a paragraph travels as its own
    // byte. It may become a line feed only here, after the text has been cut into paragraphs.
    std::replace(pieces.begin(), pieces.end(), KSTV_LINE_BREAK, '\n');
    append_run_text(out, pieces);
    out += "</w:r>";
}

// One line of a story: its text runs and its fields as complex field runs.
void story_line(std::string& out, std::string_view line) {
    // Takes the text before a field, then the field, then goes on behind its end mark. "Page ",
    // begin, "PAGE", separate, "3", end gives a text run, the begin run, the instruction, the
    // separate run, a run with 3 and the end run.
    size_t at = 0;
    while (at < line.size()) {
        const size_t begin = line.find(KSTV_FIELD_BEGIN, at);
        if (begin == std::string_view::npos) {
            text_run(out, line.substr(at));
            return;
        }
        text_run(out, line.substr(at, begin - at));
        size_t separate = line.find(KSTV_FIELD_SEPARATE, begin + 1);
        size_t end = line.find(KSTV_FIELD_END, begin + 1);
        // A field without an end mark reaches to the end of the line, so the closing fldChar is
        // still written and the field characters stay paired.
        if (end == std::string_view::npos) end = line.size();
        // A separator behind the end mark belongs to a later field. Setting it to the end makes
        // everything up to there the instruction and leaves the result empty.
        if (separate == std::string_view::npos || separate > end) separate = end;
        const std::string_view instruction = line.substr(begin + 1, separate - begin - 1);
        const std::string_view result = separate < end ? line.substr(separate + 1, end - separate - 1) : std::string_view();
        out += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">";
        append_xml_escaped(out, instruction);
        out += "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
        text_run(out, result);
        out += "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
        // Steps over the end mark if there is one; otherwise the loop ends here.
        at = end < line.size() ? end + 1 : end;
    }
}

// A null text becomes an empty string, since building a std::string from a null pointer is
// undefined.
std::string note_text_of(const char* text, size_t len) { return text != nullptr ? std::string(text, len) : std::string(); }

}  // namespace

std::string story_paragraphs(std::string_view text, std::string_view first_run) {
    std::string out;
    size_t start = 0;
    bool first = true;
    // The loop leaves after writing a paragraph, not before, so an empty text still gives one and
    // "a" with a trailing line feed gives two. The first_run goes into the first paragraph alone
    // and is inserted as ready XML.
    for (;;) {
        const size_t stop = text.find('\n', start);
        const std::string_view line = text.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start);
        out += "<w:p>";
        if (first) out += first_run;
        first = false;
        story_line(out, line);
        out += "</w:p>";
        if (stop == std::string_view::npos) break;
        start = stop + 1;
    }
    return out;
}

std::string build_story_part(bool header, std::string_view text) {
    std::string out;
    open_story_root(out, header ? "w:hdr" : "w:ftr");
    out += story_paragraphs(text);
    out += header ? "</w:hdr>" : "</w:ftr>";
    return out;
}

std::string build_notes_part(const kstv_doctree* tree, int32_t kind, const std::vector<int32_t>& ids) {
    const bool foot = kind == KSTV_NOTE_FOOTNOTE;
    const char* element = foot ? "w:footnote" : "w:endnote";
    std::string out;
    open_story_root(out, foot ? "w:footnotes" : "w:endnotes");
    // The separators take the ids -1 and 0, which is why notes are written only under ids above 0.
    out += std::string("<") + element + " w:type=\"separator\" w:id=\"-1\"><w:p><w:pPr><w:spacing w:after=\"0\" "
           "w:line=\"240\" w:lineRule=\"auto\"/></w:pPr><w:r><w:separator/></w:r></w:p></" + element + ">";
    out += std::string("<") + element + " w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:pPr><w:spacing "
           "w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr><w:r><w:continuationSeparator/></w:r></w:p></" +
           element + ">";
    // The mark, and the space that parts it from the text.
    const std::string mark = std::string("<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><") +
                             (foot ? "w:footnoteRef" : "w:endnoteRef") +
                             "/></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r>";
    const int32_t count = kstv_doctree_note_count(tree);
    // The vector is indexed by the tree's note index across both kinds, so it can hold ids of the
    // other kind too; those are passed over by the kind test. Notes beyond its end are not
    // written.
    for (int32_t i = 0; i < count && static_cast<size_t>(i) < ids.size(); ++i) {
        kstv_doctree_note note{};
        if (ids[static_cast<size_t>(i)] <= 0 || kstv_doctree_note_at(tree, i, &note) != KSTV_OK || note.kind != kind)
            continue;
        out += std::string("<") + element + " w:id=\"" + std::to_string(ids[static_cast<size_t>(i)]) + "\">";
        out += story_paragraphs(note_text_of(note.text, note.text_len), mark);
        out += std::string("</") + element + ">";
    }
    out += foot ? "</w:footnotes>" : "</w:endnotes>";
    return out;
}

std::string comment_para_id(int32_t index) {
    // Paragraph ids are below 0x80000000; these are the comment's index plus one, in hex.
    char id[16];
    // Adding one keeps the first id from being zero: index 0 gives 00000001 and index 9 gives
    // 0000000A.
    std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(index + 1) & 0x7FFFFFFFu);
    return id;
}

std::string build_comments_part(const kstv_doctree* tree) {
    std::string out;
    // mc:Ignorable lets a consumer that does not know the w14 prefix pass over the paraId
    // attributes. The prefix it names has to be declared on the same root.
    open_story_root(out, "w:comments",
                    " xmlns:w14=\"" + std::string(kNsW14) + "\" xmlns:mc=\"" + std::string(kNsMc) + "\" mc:Ignorable=\"w14\"");
    const int32_t count = kstv_doctree_comment_count(tree);
    for (int32_t i = 0; i < count; ++i) {
        kstv_doctree_comment c{};
        // A comment that cannot be fetched leaves a gap in the ids instead of shifting the later
        // ones. The extended part skips on the same condition, so both parts list the same
        // comments.
        if (kstv_doctree_comment_at(tree, i, &c) != KSTV_OK) continue;
        out += "<w:comment w:id=\"" + std::to_string(i) + "\" w:author=\"";
        append_xml_escaped(out, note_text_of(c.author, c.author_len));
        out += '"';
        if (c.date_len > 0) {
            out += " w:date=\"";
            append_xml_escaped(out, note_text_of(c.date, c.date_len));
            out += '"';
        }
        if (c.initials_len > 0) {
            out += " w:initials=\"";
            append_xml_escaped(out, note_text_of(c.initials, c.initials_len));
            out += '"';
        }
        out += '>';
        // The last paragraph carries the id that commentsExtended.xml names the comment by.
        std::string paragraphs = story_paragraphs(note_text_of(c.text, c.text_len), "<w:r><w:annotationRef/></w:r>");
        // Searching for the tag with its closing bracket keeps w:pPr from matching; 5 is the
        // length of that tag. There is a match for an empty comment too, as story_paragraphs
        // writes at least one paragraph.
        const size_t last = paragraphs.rfind("<w:p>");
        if (last != std::string::npos) paragraphs.replace(last, 5, "<w:p w14:paraId=\"" + comment_para_id(i) + "\">");
        out += paragraphs;
        out += "</w:comment>";
    }
    out += "</w:comments>";
    return out;
}

std::string build_comments_extended_part(const kstv_doctree* tree) {
    std::string out(kXmlDeclaration);
    out += "<w15:commentsEx xmlns:w15=\"";
    out += kNsW15;
    out += "\" xmlns:mc=\"";
    out += kNsMc;
    out += "\" mc:Ignorable=\"w15\">";
    const int32_t count = kstv_doctree_comment_count(tree);
    for (int32_t i = 0; i < count; ++i) {
        kstv_doctree_comment c{};
        if (kstv_doctree_comment_at(tree, i, &c) != KSTV_OK) continue;
        // The id is computed from the same index as in build_comments_part. If one of the two
        // changed its numbering, the resolved states would no longer find their comments.
        out += "<w15:commentEx w15:paraId=\"" + comment_para_id(i) + "\" w15:done=\"" + (c.resolved ? "1" : "0") + "\"/>";
    }
    out += "</w15:commentsEx>";
    return out;
}

}  // namespace kestova::ooxml::docx
