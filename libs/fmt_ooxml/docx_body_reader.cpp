/*
 * Turns the body of a word-processing document into paragraphs, runs, notes and marks of the tree
 * held by BodyReader. read_body sends each block to the table, paragraph or bookmark reader. For a
 * paragraph the properties are read first, then the runs flow through read_runs and read_run into
 * a ParagraphBuilder, which makes tree paragraphs on demand. BodyReader carries what outlives a
 * paragraph, such as the paragraph count, a pending page break and the open bookmarks. Bookmarks
 * are collected while reading, and add_bookmarks must run after the body, because it needs the
 * final paragraph count.
 */
#include "docx_body_reader.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "docx_reader_parts.hpp"

namespace kestova::ooxml::docx {

namespace {

// The paragraph properties read from w:pPr, given to each tree paragraph a w:p becomes.
struct ParaProps {
    // The code of the style, with 0 for none or unknown; 9 is the list paragraph.
    int32_t style = 0;
    std::string style_id;
    bool list = false;
    int32_t num_id = 0, level = 0;
    int32_t align = 0;
    // Whether the source gave any indent, so that an explicit 0 differs from no indent;
    // has_spacing does the same for the spacing.
    bool has_indent = false;
    // A negative first_line is a hanging indent.
    int32_t left = 0, right = 0, first_line = 0;
    bool has_spacing = false;
    int32_t before = 0, after = 0, line = 0;
    bool page_break_before = false;
    bool keep_next = false, keep_lines = false;
    std::vector<kstv_doctree_tab> tabs;
};

// Zero or empty means not given, and the builder then leaves that setting of the run alone.
struct RunProps {
    uint32_t flags = 0;
    bool unkept_effects = false;  // effects the run flags do not hold
    uint32_t colour = 0;
    uint32_t highlight = 0;
    std::string font;
    int32_t size = 0;
};

// The tracked change a run stands in: none, or an insertion or deletion with its author and date.
struct Revision {
    int32_t kind = KSTV_REVISION_NONE;
    std::string author, date;
};

// What applies to the runs met inside wrappers: the hyperlink target and the tracked change.
struct RunContext {
    // Empty outside a hyperlink.
    std::string target;
    Revision revision;
};

// Moved text counts as inserted at its new place and deleted at its old one. *deleted is written
// just when the result is true.
bool is_revision_wrapper(pugi::xml_node node, bool* deleted) {
    if (named(node, "w:ins") || named(node, "w:moveTo")) {
        *deleted = false;
        return true;
    }
    if (named(node, "w:del") || named(node, "w:moveFrom")) {
        *deleted = true;
        return true;
    }
    return false;
}

// A run's own properties, and its character style's where it gives none itself.
RunProps read_run_props(pugi::xml_node run, const StyleSheet* styles) {
    RunProps props;
    const pugi::xml_node rpr = run.child("w:rPr");
    // The character style is named inside w:rPr, so without that element there is no style to look
    // up either.
    if (!rpr) return props;
    RunLook look = read_run_look(rpr);
    if (styles != nullptr)
        if (const RunLook* style = styles->character_look(rpr.child("w:rStyle").attribute("w:val").value()))
            look.fill_from(*style);
    if (look.bold == 1) props.flags |= KSTV_RUN_BOLD;
    if (look.italic == 1) props.flags |= KSTV_RUN_ITALIC;
    // A double underline (2) sets both the plain and the double flag.
    if (look.underline >= 1) props.flags |= KSTV_RUN_UNDERLINE;
    if (look.underline == 2) props.flags |= KSTV_RUN_DOUBLE_UNDERLINE;
    if (look.strike == 1) props.flags |= KSTV_RUN_STRIKETHROUGH;
    if (look.small_caps == 1) props.flags |= KSTV_RUN_SMALL_CAPS;
    if (look.shadow == 1) props.flags |= KSTV_RUN_SHADOW;
    // These are read from the run's own properties, not from its character style.
    for (const char* effect : {"w:caps", "w:dstrike", "w:vanish", "w:outline", "w:emboss", "w:imprint"})
        props.unkept_effects = props.unkept_effects || is_on(rpr.child(effect));
    if (look.vert == 1) props.flags |= KSTV_RUN_SUPERSCRIPT;
    else if (look.vert == 2) props.flags |= KSTV_RUN_SUBSCRIPT;
    props.colour = look.colour;
    props.highlight = look.highlight;
    props.font = std::move(look.font);
    props.size = look.size;
    return props;
}

ParaProps read_para_props(const BodyReader& reader, pugi::xml_node ppr) {
    ParaProps props;
    props.style_id = ppr.child("w:pStyle").attribute("w:val").value();
    // With a style sheet the code comes from there; without one the fixed ids of
    // paragraph_style_code decide.
    props.style = !props.style_id.empty()
                      ? (reader.styles != nullptr ? reader.styles->paragraph_code(props.style_id)
                                                  : paragraph_style_code(props.style_id))
                      : 0;
    // Numbering: the paragraph's own numPr, else its style's; a number 0 takes it away.
    int32_t num_id = 0, level = 0;
    bool numbered = false;
    const pugi::xml_node num_pr = ppr.child("w:numPr");
    int32_t style_num = 0, style_level = 0;
    // True when the style itself brings a list; its number and level then serve as defaults below.
    const bool styled = !props.style_id.empty() && reader.styles != nullptr &&
                        reader.styles->list_of(props.style_id, &style_num, &style_level);
    if (const pugi::xml_node num = num_pr.child("w:numId")) {
        numbered = true;
        // A number of 0 leaves numbered true but fails the num_id > 0 test below, which is how a
        // paragraph opts out of its style's list.
        num_id = num.attribute("w:val").as_int(0);
        level = styled ? style_level : 0;
    } else if (styled) {
        numbered = true;
        num_id = style_num;
        level = style_level;
    }
    // An explicit level wins over the style's, even when the number came from the style.
    if (const pugi::xml_node ilvl = num_pr.child("w:ilvl")) level = ilvl.attribute("w:val").as_int(0);
    // A number that the numbering part does not know makes no list, so the paragraph stays plain.
    if (numbered && num_id > 0 && reader.numbering != nullptr && reader.numbering->levels(num_id) != nullptr) {
        props.list = true;
        props.num_id = num_id;
        // Levels run from 0 to 8, and values outside are moved to the nearest end.
        props.level = level < 0 ? 0 : level > 8 ? 8 : level;
        // A list item without a style code of its own is stored as a list paragraph; a heading in
        // a list keeps its heading code.
        if (props.style == 0) props.style = 9;
    }
    props.align = alignment_code(ppr.child("w:jc").attribute("w:val").value());
    const pugi::xml_node ind = ppr.child("w:ind");
    const pugi::xml_attribute left = ind.attribute("w:left"), right = ind.attribute("w:right"),
                              first = ind.attribute("w:firstLine"), hanging = ind.attribute("w:hanging");
    // Records that an attribute is present, as a missing one reads as 0 below.
    props.has_indent = left || right || first || hanging;
    props.left = clamp_to_int32(left.as_llong());
    props.right = clamp_to_int32(right.as_llong());
    // A hanging indent wins over firstLine and is stored negated: hanging 360 gives -360.
    int64_t first_line = first ? first.as_llong() : 0;
    // Clamped before the negation, which the most negative 64-bit value would not survive.
    if (hanging) first_line = -int64_t{clamp_to_int32(hanging.as_llong())};
    // Clamped again after the negation: -2147483648 turns into 2147483648, one more than an int32
    // holds.
    props.first_line = clamp_to_int32(first_line);
    const pugi::xml_node spacing = ppr.child("w:spacing");
    const pugi::xml_attribute before = spacing.attribute("w:before"), after = spacing.attribute("w:after"),
                              line = spacing.attribute("w:line");
    props.has_spacing = before || after || line;
    props.before = clamp_to_int32(before.as_llong());
    props.after = clamp_to_int32(after.as_llong());
    props.line = clamp_to_int32(line.as_llong());
    // Tab stops: "clear" ones only take away a style's stop, and a bar is no stop for the text.
    static constexpr std::pair<std::string_view, int32_t> kTabKinds[] = {
        {"left", 0}, {"start", 0}, {"center", 1}, {"right", 2}, {"end", 2}, {"decimal", 3}};
    // The tree has fewer leaders than the format, so middleDot falls in with dot and heavy with
    // underscore.
    static constexpr std::pair<std::string_view, int32_t> kLeaders[] = {
        {"dot", 1}, {"middleDot", 1}, {"hyphen", 2}, {"underscore", 3}, {"heavy", 3}};
    for (const pugi::xml_node tab : ppr.child("w:tabs").children("w:tab")) {
        const std::string_view kind = tab.attribute("w:val").value(), leader = tab.attribute("w:leader").value();
        const auto found = std::find_if(std::begin(kTabKinds), std::end(kTabKinds), [&](const auto& k) { return k.first == kind; });
        // A stop without a position is skipped as well.
        if (found == std::end(kTabKinds) || !tab.attribute("w:pos")) continue;
        const auto lead = std::find_if(std::begin(kLeaders), std::end(kLeaders), [&](const auto& k) { return k.first == leader; });
        // An unknown or absent leader becomes 0.
        props.tabs.push_back({clamp_to_int32(tab.attribute("w:pos").as_llong()), found->second,
                              lead == std::end(kLeaders) ? 0 : lead->second});
    }
    // An on/off element: on unless its value says off.
    const auto on = [&](const char* name) {
        // A missing element is off; one without a value reads as an empty string and is therefore
        // on.
        const pugi::xml_node flag = ppr.child(name);
        const std::string_view value = flag.attribute("w:val").value();
        return flag && value != "false" && value != "0" && value != "off";
    };
    props.page_break_before = on("w:pageBreakBefore");
    props.keep_next = on("w:keepNext");
    props.keep_lines = on("w:keepLines");
    return props;
}

// One w:p into the tree: the paragraph is made when its first content comes, and a page break
// inside it starts a new paragraph with the page-break flag, carrying on its properties.
class ParagraphBuilder {
public:
    ParagraphBuilder(BodyReader& reader, ParaProps props) : reader_(reader), props_(std::move(props)) {}

    void text(const std::string& text, const RunProps& props, const RunContext& context) {
        // Empty text adds no run, so callers may flush without checking whether anything was
        // gathered.
        if (text.empty() || text.size() > static_cast<size_t>(INT32_MAX)) return;
        // May make the paragraph, so it has to come before the run is added and counted.
        const int32_t p = current();
        if (p < 0 || kstv_doctree_add_run(reader_.tree, p, text.data(), static_cast<int32_t>(text.size()),
                                          props.flags, nullptr) != KSTV_OK)
            return;
        // The run just added is the last one, so its index is the count less one.
        const int32_t run = kstv_doctree_run_count(reader_.tree, p) - 1;
        if (props.colour != 0 || props.highlight != 0)
            kstv_doctree_set_run_color(reader_.tree, p, run, props.colour, props.highlight);
        if (!props.font.empty() || props.size >= 1)
            kstv_doctree_set_run_font(reader_.tree, p, run, props.font.c_str(), props.size);
        if (!context.target.empty())
            kstv_doctree_set_run_href(reader_.tree, p, run, context.target.data(),
                                      static_cast<int32_t>(context.target.size()));
        if (context.revision.kind != KSTV_REVISION_NONE)
            kstv_doctree_set_run_revision(reader_.tree, p, run, context.revision.kind, context.revision.author.c_str(),
                                          context.revision.date.c_str());
        // Deleted text does not move the offset: after "ab", a deleted "cd" and "e", the offset is
        // 3.
        if (context.revision.kind != KSTV_REVISION_DELETED) offset_ += static_cast<int64_t>(text.size());
    }

    void page_break() {
        // With text before the break, the paragraph is closed and the next content opens another
        // one that carries the flag: "one", break, "two" gives two paragraphs.
        if (current_ >= 0 && offset_ > 0) {
            break_pending_ = true;
            current_ = -1;
        } else if (current_ >= 0) {
            // The paragraph exists but holds no counted text, for example when a comment anchor
            // made it, so it takes the flag itself.
            kstv_doctree_set_paragraph_page_break(reader_.tree, current_, 1);
        } else {
            props_.page_break_before = true;  // nothing before it: the paragraph itself starts the page
        }
    }

    // A note reference: an empty run of the note, superscript; unknown notes are left out.
    void note_reference(bool endnote, int32_t id, const RunProps& props) {
        auto& notes = endnote ? reader_.endnotes : reader_.footnotes;
        auto& index = endnote ? reader_.endnote_index : reader_.footnote_index;
        const auto found = notes.find(id);
        if (found == notes.end()) return;
        // The index maps a note's id to its place in the tree, so a second reference to the same
        // id reuses the note instead of adding it twice.
        auto known = index.find(id);
        if (known == index.end()) {
            const std::string& text = found->second.text;
            const int32_t note = kstv_doctree_add_note(reader_.tree, endnote ? KSTV_NOTE_ENDNOTE : KSTV_NOTE_FOOTNOTE,
                                                       text.data(), static_cast<int32_t>(text.size()));
            if (note < 0) return;
            // Runs at the first successful reference alone, so a formatted note is counted once.
            if (found->second.formatted) kstv_doctree_note_unkept(reader_.tree, KSTV_UNKEPT_STORY_FORMATS, 1);
            known = index.emplace(id, note).first;
        }
        const int32_t p = current();
        // The run has no text, so offset_ stays where it is and later anchors are not shifted.
        if (p < 0 || kstv_doctree_add_run(reader_.tree, p, "", 0, props.flags | KSTV_RUN_SUPERSCRIPT, nullptr) != KSTV_OK)
            return;
        kstv_doctree_set_run_note(reader_.tree, p, kstv_doctree_run_count(reader_.tree, p) - 1, known->second);
    }

    // Where the text stands now, for comment anchors (the paragraph is made when it was not yet).
    CommentAnchor here() {
        const int32_t p = current();
        // The offset is counted in 64 bits and capped at the int32 maximum here.
        return {p, static_cast<int32_t>(offset_ > INT32_MAX ? INT32_MAX : offset_)};
    }
    // The same without making the paragraph: before it is made, the start of the one to come (a
    // w:p of a picture alone makes none, and a bookmark in it marks the next paragraph's start).
    CommentAnchor place() const {
        if (current_ < 0) return {reader_.paragraphs, 0};
        return {current_, static_cast<int32_t>(offset_ > INT32_MAX ? INT32_MAX : offset_)};
    }

    // The last tree paragraph the w:p became, made now when it had no content (so that a
    // section can end on it); a page break at its very end moves on to the next paragraph.
    int32_t finish(bool need_paragraph) {
        // A break still pending here had no content after it, so it passes to the reader and the
        // first paragraph of the next w:p to make one takes it.
        if (break_pending_) {
            break_pending_ = false;
            reader_.page_break_pending = true;
        }
        // A w:p that held nothing still becomes an empty paragraph. One with just a picture makes
        // none unless a section has to end on it, and then last_ stays -1.
        if (need_paragraph || (!made_ && !has_pictures)) current();
        return last_;
    }

    bool has_pictures = false;  // the w:p held a picture block: no empty paragraph is made for it
    bool made() const { return made_; }

private:
    // Returns the open paragraph or makes the next one. One made after a page break repeats style,
    // alignment, indent, spacing, tabs and keeps, but not the list: code 9 becomes 0 and the list
    // is not set, so the item gets no second number. Returns -1 when the tree refuses the
    // paragraph.
    int32_t current() {
        if (current_ >= 0) return current_;
        // Read before made_ is set below: it tells the first paragraph of the w:p from those after
        // a page break.
        const bool continued = made_;
        const int32_t p = kstv_doctree_add_paragraph(reader_.tree, continued && props_.style == 9 ? 0 : props_.style);
        if (p < 0) return -1;
        // The count doubles as the index of the next paragraph, which place() and the bookmark
        // code rely on.
        ++reader_.paragraphs;
        kstv_doctree* t = reader_.tree;
        if (!props_.style_id.empty() && !(continued && props_.list)) kstv_doctree_set_paragraph_style_id(t, p, props_.style_id.c_str());
        if (props_.align != 0) kstv_doctree_set_paragraph_align(t, p, props_.align);
        if (props_.has_indent) kstv_doctree_set_paragraph_indent(t, p, props_.left, props_.right, props_.first_line);
        if (props_.has_spacing) kstv_doctree_set_paragraph_spacing(t, p, props_.before, props_.after, props_.line);
        if (!props_.tabs.empty())
            kstv_doctree_set_paragraph_tabs(t, p, props_.tabs.data(), static_cast<int32_t>(props_.tabs.size()));
        // The first paragraph follows its own property or a break left over from the w:p before; a
        // later one follows the break that split it off.
        const bool page_break = continued ? break_pending_ : (props_.page_break_before || reader_.page_break_pending);
        if (page_break) kstv_doctree_set_paragraph_page_break(t, p, 1);
        if (props_.keep_next || props_.keep_lines)
            kstv_doctree_set_paragraph_keep(t, p, props_.keep_next ? 1 : 0, props_.keep_lines ? 1 : 0);
        // The leftover break is used up by a first paragraph; a continuation leaves it for the
        // next w:p.
        if (!continued) reader_.page_break_pending = false;
        break_pending_ = false;
        if (!continued && props_.list) {
            kstv_doctree_set_paragraph_list(t, p, props_.num_id, props_.level);
            reader_.used_lists.insert(props_.num_id);
            // numbering is not null here, because props_.list is set just when the numbering part
            // knew the number.
            if (reader_.on_list != nullptr)
                reader_.on_list(p, reader_.numbering->kind(props_.num_id, props_.level), reader_.user);
        }
        made_ = true;
        current_ = last_ = p;
        offset_ = 0;
        return p;
    }

    BodyReader& reader_;
    ParaProps props_;
    // current_ is the paragraph that takes content, and is -1 before the first content and after a
    // splitting break; last_ keeps the latest one made, for finish.
    int32_t current_ = -1, last_ = -1;
    bool made_ = false, break_pending_ = false;
    int64_t offset_ = 0;
};

// The run's text as the tree holds it: w:t (w:delText in a deletion) as written, tabs and line
// breaks as tab and line feed, symbols as their characters; a page break and a note reference
// are handed to the builder in their places.
void read_run(BodyReader& reader, ParagraphBuilder& builder, pugi::xml_node run, const RunContext& context) {
    const RunProps props = read_run_props(run, reader.styles);
    if (props.unkept_effects) kstv_doctree_note_unkept(reader.tree, KSTV_UNKEPT_RUN_EFFECTS, 1);
    const bool deleted = context.revision.kind == KSTV_REVISION_DELETED;
    std::string text;
    // Sends the gathered text out as a run. Whatever depends on the position, such as a break, a
    // note or a comment mark, has to flush first, or it would land before text that precedes it.
    const auto flush = [&] {
        builder.text(text, props, context);
        text.clear();
    };
    for (pugi::xml_node c = run.first_child(); c; c = c.next_sibling()) {
        // In a deletion w:t is passed over, and outside one w:delText is.
        if (named(c, deleted ? "w:delText" : "w:t")) {
            append_element_text(c, text);
        } else if (named(c, "w:tab")) {
            text += '\t';
        } else if (named(c, "w:br")) {
            const std::string_view type = c.attribute("w:type").value();
            // Other break types, and a page break inside a deletion, become a line feed, so
            // deleted content cannot split the paragraph.
            if (type == "page" && !deleted) {
                flush();
                builder.page_break();
            } else {
                text += '\n';
            }
        } else if (named(c, "w:cr")) {
            text += '\n';
        } else if (named(c, "w:noBreakHyphen")) {
            text += '-';
        } else if (named(c, "w:footnoteReference") || named(c, "w:endnoteReference")) {
            flush();
            // A missing id reads as -1. A deleted reference adds no run.
            if (!deleted) builder.note_reference(named(c, "w:endnoteReference"), c.attribute("w:id").as_int(-1), props);
        } else if (named(c, "w:commentReference")) {
            flush();
            reader.comment_refs[c.attribute("w:id").as_int(-1)] = builder.here();
        } else if (named(c, "w:fldChar")) {
            // A complex field has several marks; counting the begin mark alone counts the field
            // once.
            if (std::string_view(c.attribute("w:fldCharType").value()) == "begin")
                kstv_doctree_note_unkept(reader.tree, KSTV_UNKEPT_FIELDS, 1);
        } else if (named(c, "w:drawing")) {
            flush();
            // A picture that was read keeps finish from making an empty paragraph; one that could
            // not be read is counted as not kept.
            if (!deleted && read_inline_picture(reader, c)) builder.has_pictures = true;
            else if (!deleted) kstv_doctree_note_unkept(reader.tree, KSTV_UNKEPT_DRAWINGS, 1);
        } else if (named(c, "w:pict") || named(c, "w:object") || named(c, "mc:AlternateContent")) {
            kstv_doctree_note_unkept(reader.tree, KSTV_UNKEPT_DRAWINGS, 1);
        }
    }
    flush();
}

// The runs of a paragraph in document order with what applies to each, descending into
// hyperlinks, tracked changes, content controls, smart tags, custom XML, simple fields and
// bidirectional wrappers; comment marks are noted where they stand. Deleted and moved-away text is
// read only when the reader asks for revisions.
void read_runs(BodyReader& reader, ParagraphBuilder& builder, pugi::xml_node paragraph) {
    // Where to go on after a wrapper, and the context that held outside it. With this explicit
    // stack, deep nesting does not use up the call stack.
    struct Resume {
        pugi::xml_node node;
        RunContext context;
    };
    std::vector<Resume> resume;
    RunContext context;
    pugi::xml_node node = paragraph.first_child();
    for (;;) {
        // The end of a sibling list goes back to the enclosing wrapper's next sibling; with
        // nothing left to resume, the paragraph is done.
        if (!node) {
            if (resume.empty()) return;
            node = resume.back().node;
            context = std::move(resume.back().context);
            resume.pop_back();
            continue;
        }
        if (named(node, "w:r")) {
            read_run(reader, builder, node, context);
            node = node.next_sibling();
            continue;
        }
        if (named(node, "w:bookmarkStart") || named(node, "w:bookmarkEnd")) {
            // place() does not make a paragraph, unlike the here() used for the comment marks
            // below.
            read_bookmark_mark(reader, node, builder.place());
            node = node.next_sibling();
            continue;
        }
        if (named(node, "w:commentRangeStart") || named(node, "w:commentRangeEnd")) {
            auto& anchors = named(node, "w:commentRangeStart") ? reader.comment_starts : reader.comment_ends;
            anchors[node.attribute("w:id").as_int(-1)] = builder.here();
            node = node.next_sibling();
            continue;
        }
        pugi::xml_node content;
        // A copy, so that the changes made for a wrapper do not reach the siblings after it.
        RunContext inner = context;
        bool deleted = false;
        if (named(node, "w:hyperlink")) {
            content = node;
            // The link's own target, and "#" and the bookmark for a place in the document.
            inner.target.clear();
            const char* id = node.attribute("r:id").value();
            if (reader.rels != nullptr && *id != '\0') {
                const auto found = reader.rels->find(id);
                if (found != reader.rels->end()) inner.target = found->second;
            }
            const std::string_view anchor = node.attribute("w:anchor").value();
            // Target "page.html" with anchor "top" gives "page.html#top"; an anchor alone gives
            // "#top".
            if (!anchor.empty()) inner.target.append(1, '#').append(anchor);
        } else if (is_revision_wrapper(node, &deleted)) {
            // When revisions are not wanted, content stays empty for a deletion and its whole
            // subtree is skipped, marks included.
            if (!deleted || reader.revisions) {
                content = node;
                // A change inside a deletion stays a deletion.
                if (inner.revision.kind != KSTV_REVISION_DELETED) {
                    // The inner change replaces the outer one, so a deletion inside an insertion
                    // is recorded as a deletion with its own author and date.
                    inner.revision.kind = deleted ? KSTV_REVISION_DELETED : KSTV_REVISION_INSERTED;
                    inner.revision.author = node.attribute("w:author").value();
                    inner.revision.date = node.attribute("w:date").value();
                }
            }
        } else if (named(node, "w:sdt")) {
            // The runs sit one level down. Without a w:sdtContent the node is null and the control
            // is passed over.
            content = node.child("w:sdtContent");
            kstv_doctree_note_unkept(reader.tree, KSTV_UNKEPT_CONTENT_CONTROLS, 1);
        } else if (named(node, "w:fldSimple")) {
            content = node;
            kstv_doctree_note_unkept(reader.tree, KSTV_UNKEPT_FIELDS, 1);
        } else if (named(node, "w:smartTag") || named(node, "w:customXml") || named(node, "w:dir") ||
                   named(node, "w:bdo")) {
            content = node;
        }
        if (content) {
            // The outer context is saved before it is replaced. The sibling may be null, in which
            // case the loop pops once more after coming back.
            resume.push_back({node.next_sibling(), context});
            context = std::move(inner);
            node = content.first_child();
            continue;
        }
        // Elements without a case above, w:pPr among them, are stepped over.
        node = node.next_sibling();
    }
}

}  // namespace

namespace {

void read_paragraph(BodyReader& reader, pugi::xml_node p) {
    const pugi::xml_node ppr = p.child("w:pPr");
    // A null w:pPr is fine: pugixml gives empty values for the children and attributes of a null
    // node, so the properties keep their defaults.
    ParagraphBuilder builder(reader, read_para_props(reader, ppr));
    read_runs(reader, builder, p);
    const pugi::xml_node sect_pr = ppr.child("w:sectPr");
    // A picture alone that ends a section: the section goes on an empty paragraph made for it,
    // marked so that a save writes it on the picture's paragraph again.
    const bool picture_section = sect_pr && builder.has_pictures && !builder.made();
    // made() is read before this call, because finish may make the paragraph and the picture-only
    // case could then no longer be told. A section forces a paragraph to carry it.
    const int32_t last = builder.finish(static_cast<bool>(sect_pr));
    if (sect_pr && last >= 0) {
        const int32_t section = read_section(reader, sect_pr);
        // A negative section index leaves the paragraph without a section.
        if (section >= 0) kstv_doctree_set_paragraph_section(reader.tree, last, section);
        if (picture_section) kstv_doctree_set_paragraph_picture_section(reader.tree, last, 1);
    }
}

// Bookmarks inside a table stand where the paragraph after it begins.
void read_table_bookmarks(BodyReader& reader, pugi::xml_node table) {
    // Taken once the table has been read, so the count is already the index of the paragraph that
    // follows.
    const CommentAnchor after{reader.paragraphs, 0};
    walk_descendants(table, [&](pugi::xml_node node) {
        if (named(node, "w:bookmarkStart") || named(node, "w:bookmarkEnd")) read_bookmark_mark(reader, node, after);
        return false;
    });
}

}  // namespace

// Pairs start and end marks by id. open_bookmarks holds positions in reader.bookmarks rather than
// pointers, since that vector may reallocate as it grows.
void read_bookmark_mark(BodyReader& reader, pugi::xml_node mark, CommentAnchor at) {
    const int32_t id = mark.attribute("w:id").as_int(-1);
    const auto open = reader.open_bookmarks.find(id);
    if (named(mark, "w:bookmarkEnd")) {
        // An end without an open start is ignored.
        if (open == reader.open_bookmarks.end()) return;
        reader.bookmarks[open->second].end = at;
        reader.open_bookmarks.erase(open);
        return;
    }
    // The same id starts again before it ended: the earlier bookmark shrinks to its start point,
    // and the id now belongs to the new one.
    if (open != reader.open_bookmarks.end()) {
        BookmarkRange& earlier = reader.bookmarks[open->second];
        earlier.end = earlier.start;
        reader.open_bookmarks.erase(open);
    }
    // Start and end are the same place until the end mark arrives.
    reader.bookmarks.push_back({mark.attribute("w:name").value(), at, at});
    reader.open_bookmarks[id] = reader.bookmarks.size() - 1;
}

void add_bookmarks(BodyReader& reader) {
    // Bookmarks that were never closed shrink to their start point.
    for (const auto& [id, index] : reader.open_bookmarks) reader.bookmarks[index].end = reader.bookmarks[index].start;
    reader.open_bookmarks.clear();
    const int32_t count = kstv_doctree_paragraph_count(reader.tree);
    // Without a paragraph there is nothing to attach a bookmark to.
    if (count <= 0) return;
    size_t last_length = 0;
    // Asks for the length alone, with no buffer; it serves marks that stand after the last
    // paragraph.
    kstv_doctree_paragraph_text(reader.tree, count - 1, nullptr, &last_length, nullptr);
    const auto placed = [&](CommentAnchor a) {
        if (a.paragraph < 0) return CommentAnchor{0, 0};
        // Marks may name a paragraph that was still to come and never did. With 3 paragraphs, a
        // mark at index 3 moves to the end of paragraph 2.
        if (a.paragraph >= count) return CommentAnchor{count - 1, static_cast<int32_t>(std::min<size_t>(last_length, INT32_MAX))};
        return a;
    };
    for (const BookmarkRange& b : reader.bookmarks) {
        const CommentAnchor start = placed(b.start), end = placed(b.end);
        // The record points into b.name, which outlives the call below.
        const kstv_doctree_bookmark record{b.name.data(), b.name.size(), start.paragraph, start.offset, end.paragraph,
                                           end.offset};
        kstv_doctree_add_bookmark(reader.tree, &record);
    }
}

void read_body(pugi::xml_node body, BodyReader& reader) {
    walk_blocks(body, &reader, [&](pugi::xml_node block) {
        if (named(block, "w:tbl")) {
            // The table goes first, because its bookmarks are placed by the paragraph count after
            // it.
            read_table(reader, block);
            read_table_bookmarks(reader, block);
        } else if (named(block, "w:p")) {
            read_paragraph(reader, block);
        } else {
            // read_bookmark_mark takes anything that is not an end mark for a start, so
            // walk_blocks must deliver nothing here but tables, paragraphs and bookmark marks.
            read_bookmark_mark(reader, block, {reader.paragraphs, 0});
        }
    });
    // The section of the body's end belongs to no paragraph, so the index that read_section
    // returns is not needed.
    if (const pugi::xml_node sect_pr = body.child("w:sectPr")) read_section(reader, sect_pr);
}

// A leading slash counts from the package root, other targets from the word folder:
// "/word/media/a.png" and "media/a.png" both give "word/media/a.png".
std::string docx_part_path(std::string_view target) {
    if (!target.empty() && target.front() == '/') return std::string(target.substr(1));
    return "word/" + std::string(target);
}

RelationshipMap read_relationship_map(Package& package, const std::string& rels_part) {
    RelationshipMap map;
    XmlPart part;
    package.read_xml(rels_part, part);
    // A part that could not be read gives an empty map, so lookups simply find nothing. If an id
    // occurs twice, the later target wins.
    if (!part.ok()) return map;
    for (pugi::xml_node rel = part.doc.child("Relationships").child("Relationship"); rel;
         rel = rel.next_sibling("Relationship"))
        map[rel.attribute("Id").value()] = rel.attribute("Target").value();
    return map;
}

// Compares the whole id, with case. Heading1 to Heading6 take the codes 2 to 7, and an id that is
// not listed gives 0.
int32_t paragraph_style_code(std::string_view id) {
    if (id == "Title") return 1;
    if (id == "Heading1" || id == "Ttulo1" || id == "Ttulo") return 2;
    if (id == "Heading2") return 3;
    if (id == "Heading3") return 4;
    if (id == "Heading4") return 5;
    if (id == "Heading5") return 6;
    if (id == "Heading6") return 7;
    if (id == "Quote") return 8;
    if (id == "ListParagraph") return 9;
    if (id == "IntenseQuote") return 10;
    if (id == "Subtitle") return 11;
    return 0;
}

// Explicit left is 1, so it differs from 0 for an absent or unknown value, which the builder does
// not pass on.
int32_t alignment_code(std::string_view value) {
    if (value == "left" || value == "start") return 1;
    if (value == "center") return 2;
    if (value == "right" || value == "end") return 3;
    if (value == "both" || value == "distribute") return 4;
    return 0;
}

// The values have alpha in the top byte, then red, green and blue. A name outside the table gives
// 0, which stands for no highlight.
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

// Takes exactly six hex digits, so a word such as "auto" gives 0, no colour. "1F4E79" becomes
// 0xFF1F4E79.
uint32_t colour_value(std::string_view hex) {
    if (hex.size() != 6) return 0;
    uint32_t value = 0;
    for (const char c : hex) {
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        else return 0;
        // Each digit moves the earlier ones up by four bits; six digits fill the low 24 bits.
        value = (value << 4) | digit;
    }
    // The opaque top byte keeps black, 0xFF000000, apart from the 0 that means no colour.
    return 0xFF000000u | value;
}

// A toggle counts just when it stands directly in w:rPr. One without a value is on, and "none"
// switches off an underline but no other toggle.
bool is_on(pugi::xml_node toggle) {
    if (!toggle || !named(toggle.parent(), "w:rPr")) return false;
    const std::string_view value = toggle.attribute("w:val").value();
    if (value == "false" || value == "0") return false;
    if (value == "none" && named(toggle, "w:u")) return false;
    return true;
}

// Looks for PAGE as a word of its own. In "NUMPAGES" the match at 3 has a letter before it and in
// "PAGEREF" a letter after it, so both are refused.
bool is_page_instruction(std::string_view instruction) {
    for (std::size_t at = instruction.find("PAGE"); at != std::string_view::npos;
         at = instruction.find("PAGE", at + 1)) {
        // The bounds are tested first, so a match at the very start or end counts as having no
        // letter on that side.
        const bool letter_before = at > 0 && is_ascii_letter(instruction[at - 1]);
        const bool letter_after = at + 4 < instruction.size() && is_ascii_letter(instruction[at + 4]);
        if (!letter_before && !letter_after) return true;
    }
    return false;
}

}  // namespace kestova::ooxml::docx
