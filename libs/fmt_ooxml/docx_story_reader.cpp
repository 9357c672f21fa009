/*
 * Turns header, footer, note and comment XML into story text: paragraphs joined by line feeds,
 * with fields kept as marked instruction and result. The collect function walks the blocks and
 * hands each paragraph to a ParagraphText, which appends to the shared output and raises the
 * formatted flag for what plain text cannot hold. The public readers load a part, pick the
 * elements they need and run collect on them; a part that does not load gives an empty result. For
 * notes and comments, collect also removes the mark's run from the parsed tree before reading.
 */
#include "docx_story_reader.hpp"

#include <cstring>
#include <string_view>
#include <vector>

#include "kstv_format.h"

namespace kestova::ooxml::docx {

namespace {

bool named(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

void append_element_text(pugi::xml_node element, std::string& out) {
    out += element.value();
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) out += child.value();
}

// Run properties that change how text looks (a style name, a language or a spelling mark do not).
bool looks_formatted(pugi::xml_node rpr) {
    // Presence is what counts, not the value: a w:b that switches bold off also makes the run
    // formatted. An absent w:rPr has no children and gives false.
    for (pugi::xml_node p = rpr.first_child(); p; p = p.next_sibling()) {
        if (p.type() != pugi::node_element) continue;
        const std::string_view name = p.name();
        if (name != "w:rStyle" && name != "w:lang" && name != "w:noProof" && name != "w:rtl" && name != "w:cs")
            return true;
    }
    return false;
}

// The text of one paragraph with its fields as marks; `formatted` set for what it leaves out.
class ParagraphText {
public:
    // `line_break`: the byte a w:br or w:cr stands as.
    ParagraphText(std::string& out, bool& formatted, char line_break = KSTV_LINE_BREAK)
        : out_(out), formatted_(formatted), line_break_(line_break) {}

    // Appends to the caller's string without clearing it and only ever raises the flag, so several
    // paragraphs can be read into the same pair.
    void read(pugi::xml_node paragraph) {
        if (const pugi::xml_node jc = paragraph.child("w:pPr").child("w:jc")) {
            const std::string_view align = jc.attribute("w:val").value();
            if (!align.empty() && align != "left" && align != "start") formatted_ = true;
        }
        // Run containers are walked with a stack of where to go on, so nesting costs no recursion.
        std::vector<pugi::xml_node> resume;
        pugi::xml_node node = paragraph.first_child();
        for (;;) {
            if (!node) {
                if (resume.empty()) break;
                // The stack holds the container itself, not its next sibling, because a
                // w:fldSimple needs its end mark written when its content is done.
                node = resume.back();
                resume.pop_back();
                if (named(node, "w:fldSimple")) end_simple_field();
                node = node.next_sibling();
                continue;
            }
            if (named(node, "w:r")) {
                run(node);
                node = node.next_sibling();
                continue;
            }
            // Stays empty for elements not named below, such as w:del, which are then passed over
            // with everything in them.
            pugi::xml_node content;
            if (named(node, "w:hyperlink") || named(node, "w:ins") || named(node, "w:moveTo") ||
                named(node, "w:smartTag") || named(node, "w:customXml") || named(node, "w:dir") || named(node, "w:bdo"))
                content = node;
            else if (named(node, "w:sdt"))
                content = node.child("w:sdtContent");
            else if (named(node, "w:fldSimple")) {
                begin_simple_field(node.attribute("w:instr").value());
                content = node;
            }
            if (content) {
                resume.push_back(node);
                node = content.first_child();  // an empty container is left at once, below
                continue;
            }
            node = node.next_sibling();
        }
        // A complex field still open when the paragraph ends is closed here, so its marks are
        // complete within one line of the text.
        if (state_ != State::none) close_field();
    }

private:
    // Where the text stands: outside a field, in the instruction before the separator, or in the
    // result after it. While nested fields are open, it describes the outermost one.
    enum class State { none, instruction, result };

    void run(pugi::xml_node r) {
        if (looks_formatted(r.child("w:rPr"))) formatted_ = true;
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
            if (named(c, "w:fldChar")) {
                field_char(c.attribute("w:fldCharType").value());
            } else if (named(c, "w:instrText")) {
                // The depth test keeps the instruction of a nested field out of the outer one.
                // Instruction text met in the result is dropped as well.
                if (state_ == State::instruction && depth_ == 1) append_element_text(c, out_);
            } else if (state_ == State::instruction) {
                continue;  // nothing but the instruction counts before the separator
            } else if (named(c, "w:t")) {
                append_element_text(c, out_);
            } else if (named(c, "w:tab")) {
                out_ += '\t';
            } else if (named(c, "w:br") || named(c, "w:cr")) {
                out_ += line_break_;
            } else if (named(c, "w:drawing") || named(c, "w:pict") || named(c, "w:object")) {
                formatted_ = true;
            }
        }
    }

    void field_char(std::string_view type) {
        if (type == "begin") {
            // Only the outermost field writes marks. For a field nested in an instruction the
            // depth goes 1, 2 and back to 1, its separator is ignored at depth 2, and the outer
            // separator then takes effect at depth 1.
            if (depth_++ == 0) {
                out_ += KSTV_FIELD_BEGIN;
                state_ = State::instruction;
            }
        } else if (type == "separate") {
            if (depth_ == 1 && state_ == State::instruction) {
                out_ += KSTV_FIELD_SEPARATE;
                state_ = State::result;
            }
        } else if (type == "end" && depth_ > 0) {
            if (--depth_ == 0) close_field();
        }
    }

    void close_field() {
        // A field that ends without a separator gets one here, so a reader of the text finds
        // begin, separate and end in order, with an empty result.
        if (state_ == State::instruction) out_ += KSTV_FIELD_SEPARATE;
        out_ += KSTV_FIELD_END;
        state_ = State::none;
        // At the end of a paragraph several levels may still be open; the marks cover only the
        // outermost, so the count is dropped in one step.
        depth_ = 0;
    }

    void begin_simple_field(const char* instruction) {
        if (depth_ > 0) return;  // inside a field: only its result counts
        out_ += KSTV_FIELD_BEGIN;
        out_ += instruction;
        out_ += KSTV_FIELD_SEPARATE;
        state_ = State::result;
        // Remembers that a begin mark was written. A w:fldSimple inside a complex field writes
        // none, and end_simple_field must then write no end mark either.
        simple_ = true;
    }
    void end_simple_field() {
        if (!simple_) return;
        simple_ = false;
        out_ += KSTV_FIELD_END;
        state_ = State::none;
    }

    std::string& out_;
    bool& formatted_;
    const char line_break_;
    State state_ = State::none;
    int32_t depth_ = 0;
    bool simple_ = false;
};

// Appends each paragraph's text under `root` in document order, tables cell by cell, joined by
// line feeds, line breaks as `line_break`; `skip` names a run child whose run is left out (a
// note's own mark).
void collect(pugi::xml_node root, const char* skip, StoryText& out, char line_break = KSTV_LINE_BREAK) {
    bool first = true;
    std::vector<pugi::xml_node> resume;
    pugi::xml_node node = root.first_child();
    for (;;) {
        if (!node) {
            if (resume.empty()) return;
            node = resume.back().next_sibling();
            resume.pop_back();
            continue;
        }
        if (named(node, "w:p")) {
            // The feed goes before each paragraph but the first, whatever the paragraph holds. The
            // paragraphs "a", empty and "b" give "a", two line feeds and "b", so empty lines
            // survive.
            if (!first) out.text += '\n';
            first = false;
            if (skip != nullptr) {
                // The run of the mark goes, its properties with it.
                for (pugi::xml_node r = node.child("w:r"); r;) {
                    // The next run is fetched before the removal, because a removed node can no
                    // longer be asked for its sibling.
                    const pugi::xml_node next = r.next_sibling("w:r");
                    if (r.child(skip)) node.remove_child(r);
                    r = next;
                }
            }
            ParagraphText(out.text, out.formatted, line_break).read(node);
        } else if (named(node, "w:tbl") || named(node, "w:tr") || named(node, "w:tc") || named(node, "w:sdt") ||
                   named(node, "w:sdtContent") || named(node, "w:customXml")) {
            // The cell texts are kept but the grid is lost, so a table marks the story as
            // formatted.
            if (named(node, "w:tbl")) out.formatted = true;
            // The container is remembered so that the walk goes on with its next sibling once its
            // children are done; an empty container returns at once by the same way.
            resume.push_back(node);
            node = node.first_child();
            continue;
        }
        node = node.next_sibling();
    }
}

}  // namespace

// Runs the full paragraph reader and throws the text away, so the answer follows the same rules as
// for stories.
bool paragraph_formatted(pugi::xml_node paragraph) {
    std::string text;
    bool formatted = false;
    ParagraphText(text, formatted).read(paragraph);
    return formatted;
}

// Headers and footers have no reference mark of their own, so there is no run to leave out and the
// parsed part stays unchanged.
StoryText story_text(pugi::xml_node root) {
    StoryText out;
    collect(root, nullptr, out);
    return out;
}

std::unordered_map<int32_t, NoteText> read_notes(Package& package, const std::string& part, const char* element) {
    std::unordered_map<int32_t, NoteText> notes;
    XmlPart xml;
    package.read_xml(part, xml);
    if (!xml.ok()) return notes;
    const bool foot = std::strcmp(element, "w:footnote") == 0;
    const pugi::xml_node root = xml.doc.child(foot ? "w:footnotes" : "w:endnotes");
    for (pugi::xml_node n = root.child(element); n; n = n.next_sibling(element)) {
        const std::string_view type = n.attribute("w:type").value();
        if (!type.empty() && type != "normal") continue;  // separators
        StoryText text;
        collect(n, foot ? "w:footnoteRef" : "w:endnoteRef", text);
        // The space that parts the mark from the text belongs to the mark.
        if (!text.text.empty() && text.text.front() == ' ') text.text.erase(0, 1);
        // The first note with an id wins, as emplace leaves an existing entry alone. A note
        // without an id is filed under -1.
        notes.emplace(n.attribute("w:id").as_int(-1), NoteText{std::move(text.text), text.formatted});
    }
    return notes;
}

// Returns the comments in part order as a list, so repeated ids are kept side by side. A comment
// without an id gets -1.
std::vector<std::pair<int32_t, CommentText>> read_comments(Package& package, const std::string& part) {
    std::vector<std::pair<int32_t, CommentText>> comments;
    XmlPart xml;
    package.read_xml(part, xml);
    if (!xml.ok()) return comments;
    for (pugi::xml_node c = xml.doc.child("w:comments").child("w:comment"); c; c = c.next_sibling("w:comment")) {
        CommentText comment;
        comment.author = c.attribute("w:author").value();
        comment.initials = c.attribute("w:initials").value();
        comment.date = c.attribute("w:date").value();
        // Each paragraph overwrites the id, so the last one's remains, which is the one
        // commentsExtended.xml refers to. It ends up empty if the last paragraph has none.
        for (pugi::xml_node p = c.child("w:p"); p; p = p.next_sibling("w:p"))
            comment.para_id = p.attribute("w14:paraId").value();
        StoryText text;
        collect(c, "w:annotationRef", text);
        comment.text = std::move(text.text);
        comment.formatted = text.formatted;
        comments.emplace_back(c.attribute("w:id").as_int(-1), std::move(comment));
    }
    return comments;
}

std::unordered_set<std::string> read_done_comments(Package& package, const std::string& part) {
    std::unordered_set<std::string> done;
    XmlPart xml;
    package.read_xml(part, xml);
    if (!xml.ok()) return done;
    for (pugi::xml_node c = xml.doc.child("w15:commentsEx").child("w15:commentEx"); c; c = c.next_sibling("w15:commentEx")) {
        const std::string_view value = c.attribute("w15:done").value();
        // The set holds the paragraph ids of resolved comments, to be matched with the para_id
        // from read_comments. A missing or different value leaves the comment out of it.
        if (value == "1" || value == "true" || value == "on") done.insert(c.attribute("w15:paraId").value());
    }
    return done;
}

}  // namespace kestova::ooxml::docx
