/*
 * Turns a .docx zip into a new document tree, and separately copies its core properties into
 * caller buffers. Both readers open the archive, ask about the size of the part they need, then
 * read and parse it in memory. The import loads relationships, styles, numbering and notes before
 * it walks the body, because the body reader is handed all of them. List levels, bookmarks,
 * comments and the watermark follow the walk, since they draw on what it left in the reader and
 * the tree. A guard owns the tree until the last step, so an early return destroys it and leaves
 * the caller's pointer alone.
 */
#include "docx_import.hpp"

#include <spdlog/spdlog.h>

#include <cstring>
#include <new>
#include <unordered_set>

#include "docx_body_reader.hpp"
#include "kstv_io.h"
#include "kstv_platform/utf8.hpp"
#include "opened_package.hpp"
#include "package_reader.hpp"

namespace kestova::ooxml::docx {

namespace {

constexpr const char* kCannotOpenDocx = "cannot open .docx as zip";

// What the archive says about a part before it is read.
enum class Presence { present, missing, too_large, unreadable };

// A size of zero counts as missing, so an empty entry is treated like an absent one. For a
// negative size other than the too-large code, a read without a buffer finds the cause: only
// KSTV_ERR_IO means unreadable, and any other result means missing.
Presence presence_of(kstv_zip_reader* reader, const char* name) {
    const int64_t size = kstv_zip_reader_entry_size(reader, name);
    if (size > 0) return static_cast<uint64_t>(size) > kPartCap ? Presence::too_large : Presence::present;
    if (size == 0) return Presence::missing;
    if (size == KSTV_ZIP_ENTRY_TOO_LARGE) return Presence::too_large;
    kstv_error error{};
    size_t length = 0;
    if (kstv_zip_reader_read_entry(reader, name, nullptr, &length, &error) != KSTV_ERR_IO) return Presence::missing;
    return Presence::unreadable;
}

// Parses bytes in place with the options every part of the library is read with (text that is
// only whitespace kept where it is an element's whole content, no entity declarations
// expanded); the parser's description on failure.
bool parse_part(PartBytes& bytes, pugi::xml_document& doc, std::string& failure) {
    // parse_embed_pcdata stores an element's leading text in the element itself instead of in a
    // child node, so code that gathers text must look at element.value() as well as at the
    // children.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;
    // Parsing in place rewrites the bytes and leaves the nodes pointing into them, so the bytes
    // must outlive the document. Both callers declare the bytes first, which destroys them last.
    const pugi::xml_parse_result parsed =
        doc.load_buffer_inplace(bytes.data.get(), bytes.size, options, pugi::encoding_auto);
    if (parsed) return true;
    failure = parsed.description();
    return false;
}

// Sole owner of a tree under construction: it is destroyed on scope exit unless release() was
// called. Copying is disabled because two guards would destroy the same tree twice.
class TreeGuard {
public:
    explicit TreeGuard(kstv_doctree* tree) : tree_(tree) {}
    ~TreeGuard() {
        if (tree_ != nullptr) kstv_doctree_destroy(tree_);
    }
    TreeGuard(const TreeGuard&) = delete;
    TreeGuard& operator=(const TreeGuard&) = delete;
    kstv_doctree* get() const { return tree_; }
    // Clearing the member is what stops the destructor from destroying the tree that the caller
    // now owns.
    kstv_doctree* release() {
        kstv_doctree* tree = tree_;
        tree_ = nullptr;
        return tree;
    }

private:
    kstv_doctree* tree_;
};

// Writes as much of the text as fits, with its terminator. A capacity of 8 leaves at most 7 bytes
// of text, and the prefix is measured as UTF-8 so that a cut does not split a character. A null or
// zero-sized buffer is skipped.
void fill(TextBuffer& buffer, std::string_view text) {
    if (buffer.data == nullptr || buffer.capacity <= 0) return;
    const std::size_t length =
        kstv::platform::utf8_prefix_length(text, static_cast<std::size_t>(buffer.capacity) - 1);
    std::memcpy(buffer.data, text.data(), length);
    buffer.data[length] = '\0';
}

// Empty text also gives true, so for a property without content the buffer keeps the empty string
// it was given at the start.
bool whitespace_only(std::string_view text) {
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

}  // namespace

namespace {

// The part a relationship of the document of this type (".../footnotes") names; "" when none.
std::string part_of_type(const std::vector<XlsxRelationship>& rels, std::string_view type) {
    for (const XlsxRelationship& rel : rels) {
        // Compares the end of the type and requires a slash before it, so "comments" matches
        // ".../relationships/comments" but not ".../commentsExtended". The strict size test
        // guarantees that there is a character to check for the slash. The first match wins.
        const std::string_view t = rel.type;
        if (t.size() > type.size() && t.substr(t.size() - type.size()) == type &&
            t[t.size() - type.size() - 1] == '/')
            return docx_part_path(rel.target);
    }
    return {};
}

// Keeps a part's bytes in the tree as stored, to be written back.
void keep_part(Package& package, kstv_doctree* tree, const char* name) {
    // A part that is missing, fails to read or is longer than an int32_t can count is simply not
    // kept; the import goes on without it.
    const PartBytes bytes = package.read_part(name);
    if (bytes.ok() && bytes.size <= static_cast<size_t>(INT32_MAX))
        kstv_doctree_set_kept_part(tree, name, bytes.data.get(), static_cast<int32_t>(bytes.size));
}

// The comments of the package into the tree, in the order of the comments part, each anchored
// where its range starts (else where its reference stands) and ends.
void add_comments(BodyReader& reader, const std::vector<std::pair<int32_t, CommentText>>& comments,
                  const std::unordered_set<std::string>& done) {
    for (const auto& entry : comments) {
        const int32_t id = entry.first;
        const CommentText& c = entry.second;
        const auto find = [&](const std::unordered_map<int32_t, CommentAnchor>& anchors) -> const CommentAnchor* {
            const auto found = anchors.find(id);
            return found != anchors.end() ? &found->second : nullptr;
        };
        const CommentAnchor* start = find(reader.comment_starts);
        const CommentAnchor* ref = find(reader.comment_refs);
        const CommentAnchor* end = find(reader.comment_ends);
        // The fallbacks run in this order because the end may use the start settled just before. A
        // comment with only a reference at paragraph 4, offset 7 starts and ends there; one with
        // only a start gets an empty range at that start. With no anchor at all the paragraphs
        // stay -1.
        if (start == nullptr) start = ref;
        if (end == nullptr) end = ref != nullptr ? ref : start;
        kstv_doctree_comment record{};
        record.author = c.author.data();
        record.author_len = c.author.size();
        record.initials = c.initials.data();
        record.initials_len = c.initials.size();
        record.date = c.date.data();
        record.date_len = c.date.size();
        record.text = c.text.data();
        record.text_len = c.text.size();
        record.paragraph = start != nullptr ? start->paragraph : -1;
        record.offset = start != nullptr ? start->offset : 0;
        record.end_paragraph = end != nullptr ? end->paragraph : -1;
        record.end_offset = end != nullptr ? end->offset : -1;
        // The done set holds paragraph ids, so a comment without one can't be matched and stays
        // unresolved.
        record.resolved = !c.para_id.empty() && done.count(c.para_id) != 0;
        // The record carries plain text only, so formatting inside the comment is reported as not
        // kept.
        if (c.formatted) kstv_doctree_note_unkept(reader.tree, KSTV_UNKEPT_STORY_FORMATS, 1);
        kstv_doctree_add_comment(reader.tree, &record);
    }
}

// The watermark of the headers the last section shows (each kind its own, else the nearest
// section's before it), as the tree's.
void add_watermark(BodyReader& reader) {
    // One flag for each of the three header kinds. It is set once the nearest section with such a
    // header is found, walking back from the last section.
    bool slot_found[3] = {false, false, false};
    for (int32_t s = kstv_doctree_section_count(reader.tree) - 1; s >= 0; --s) {
        kstv_doctree_section section{};
        if (kstv_doctree_section_at(reader.tree, s, &section) != KSTV_OK) continue;
        for (int i = 0; i < 3; ++i) {
            const int32_t story = section.headers[i];
            if (slot_found[i] || story < 0) continue;
            // Set before the watermark is looked up: a later header without a watermark hides an
            // earlier one of the same kind. If section 2 has its own plain header in slot 0, a
            // watermark in section 1's slot 0 is not used.
            slot_found[i] = true;
            const auto found = reader.watermarks.find(story);
            if (found == reader.watermarks.end()) continue;
            kstv_doctree_set_watermark(reader.tree, found->second.data(), static_cast<int32_t>(found->second.size()));
            return;
        }
    }
}

}  // namespace

DocxOutcome import_docx(const char* path, kstv_doctree** out, kstv_docx_list_fn on_list,
                        kstv_docx_section_fn on_section, void* user, uint32_t flags) {
    OpenedArchive archive(path);
    if (!archive.ok()) return {KSTV_ERR_NOT_FOUND, kCannotOpenDocx};
    ImportReport report;
    Package package(archive.get(), report);

    // Asking first keeps the failures apart: a missing or empty main part is KSTV_ERR_NOT_FOUND,
    // while one that is too large or unreadable is KSTV_ERR_IO.
    switch (presence_of(archive.get(), "word/document.xml")) {
        case Presence::missing: return {KSTV_ERR_NOT_FOUND, "word/document.xml not found"};
        case Presence::too_large: return {KSTV_ERR_IO, "word/document.xml too large"};
        case Presence::unreadable: return {KSTV_ERR_IO, "read document.xml failed"};
        case Presence::present: break;
    }
    PartBytes document_bytes = package.read_part("word/document.xml");
    switch (document_bytes.status) {
        case PartStatus::ok: break;
        case PartStatus::missing: return {KSTV_ERR_NOT_FOUND, "word/document.xml not found"};
        // The size passed the cap and the budget is fresh: only the allocation can refuse it.
        case PartStatus::refused: return {KSTV_ERR_CREATE_FAILED, "document.xml allocation failed"};
        default: return {KSTV_ERR_IO, "read document.xml failed"};
    }
    pugi::xml_document document;
    std::string failure;
    if (!parse_part(document_bytes, document, failure)) return {KSTV_ERR_IO, failure};

    TreeGuard tree(kstv_doctree_create());
    if (tree.get() == nullptr) return {KSTV_ERR_CREATE_FAILED, "doctree create"};

    const pugi::xml_node body = document.child("w:document").child("w:body");
    const RelationshipMap rels = read_relationship_map(package, "word/_rels/document.xml.rels");
    // The same relationships are read again as a list with their types, because part_of_type finds
    // the notes and comments parts by type.
    const std::vector<XlsxRelationship> typed = read_relationships(package, "word/_rels/document.xml.rels");
    StyleSheet styles;
    styles.read(package);
    NumberingDefs numbering;
    // Takes the styles as input, so they must have been read by now.
    numbering.read(package, styles);
    keep_part(package, tree.get(), "word/styles.xml");
    kstv_doctree_set_default_size(tree.get(), styles.default_size());
    // The export reads this copy back, numbers its own lists past the ones in it and adds them to
    // it.
    keep_part(package, tree.get(), "word/numbering.xml");

    BodyReader reader;
    reader.tree = tree.get();
    reader.package = &package;
    reader.rels = &rels;
    reader.styles = &styles;
    reader.numbering = &numbering;
    reader.on_list = on_list;
    reader.user = user;
    reader.revisions = (flags & KSTV_DOCX_IMPORT_REVISIONS) != 0;
    if (const std::string part = part_of_type(typed, "footnotes"); !part.empty())
        reader.footnotes = read_notes(package, part, "w:footnote");
    if (const std::string part = part_of_type(typed, "endnotes"); !part.empty())
        reader.endnotes = read_notes(package, part, "w:endnote");
    read_body(body, reader);
    // Uses the lists the reader recorded as used, so it can't run before the body has been read.
    numbering.add_levels(tree.get(), reader.used_lists);
    add_bookmarks(reader);
    if (const std::string part = part_of_type(typed, "comments"); !part.empty()) {
        // Without this part the done set is empty, and every comment comes in as unresolved.
        const std::string extended = part_of_type(typed, "commentsExtended");
        add_comments(reader, read_comments(package, part),
                     extended.empty() ? std::unordered_set<std::string>() : read_done_comments(package, extended));
    }
    add_watermark(reader);

    // The header and footer texts are gathered only when someone asked for them. A null pointer
    // tells the callback that none was found, as opposed to an empty text. The pointers lead into
    // a local object and are valid only during the call.
    if (on_section != nullptr) {
        const SectionTexts texts = read_section_texts(body, package, rels);
        if (texts.header_found || texts.footer_found) {
            kstv_docx_section_info info{};
            info.header_text = texts.header_found ? texts.header.c_str() : nullptr;
            info.footer_text = texts.footer_found ? texts.footer.c_str() : nullptr;
            info.has_page_field = texts.has_page_field ? 1 : 0;
            on_section(&info, user);
        }
    }
    archive.close();
    spdlog::info("kstv_ooxml: imported {} paragraphs, {} tables, {} images from {}", reader.paragraphs,
                 reader.tables, reader.images, path);
    *out = tree.release();
    return {KSTV_OK, report.message()};
}

DocxOutcome read_core_props(const char* path, TextBuffer (&buffers)[8]) {
    for (TextBuffer& buffer : buffers)
        if (buffer.data != nullptr && buffer.capacity > 0) buffer.data[0] = '\0';
    if (path == nullptr) return {KSTV_ERR_INVALID_ARG, "null path"};
    OpenedArchive archive(path);
    if (!archive.ok()) return {KSTV_ERR_NOT_FOUND, kCannotOpenDocx};
    ImportReport report;
    Package package(archive.get(), report);
    switch (presence_of(archive.get(), "docProps/core.xml")) {
        // Core properties are optional, so a package without them succeeds and leaves the buffers
        // empty.
        case Presence::missing: return {};
        case Presence::too_large: return {KSTV_ERR_IO, "docProps/core.xml too large"};
        case Presence::unreadable: return {KSTV_ERR_IO, "read core.xml failed"};
        case Presence::present: break;
    }
    PartBytes bytes = package.read_part("docProps/core.xml");
    archive.close();
    switch (bytes.status) {
        case PartStatus::ok: break;
        case PartStatus::missing: return {};
        case PartStatus::refused: return {KSTV_ERR_CREATE_FAILED, "core.xml allocation failed"};
        default: return {KSTV_ERR_IO, "read core.xml failed"};
    }
    pugi::xml_document doc;
    std::string failure;
    if (!parse_part(bytes, doc, failure)) return {KSTV_ERR_IO, "core.xml parse failed"};
    // The order is the contract with the caller: element i fills buffer i, so a change here must
    // be matched by the order described for the buffers.
    static constexpr const char* kElements[8] = {"dc:title",         "dc:creator",      "dc:subject",
                                                 "cp:keywords",      "cp:category",     "cp:contentStatus",
                                                 "dcterms:created",  "dcterms:modified"};
    // Names are matched with their prefixes exactly as written. If the root is not found, each
    // child lookup gives a null node with empty text, and the buffers stay empty.
    const pugi::xml_node root = doc.child("cp:coreProperties");
    for (int i = 0; i < 8; ++i) {
        const pugi::xml_node element = root.child(kElements[i]);
        // Starts with the embedded leading text, then adds the text and CDATA nodes after it.
        // "Red<![CDATA[ & ]]>Blue" has "Red" in the element and two children, and gives "Red &
        // Blue".
        std::string text = element.value();
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
        if (!whitespace_only(text)) fill(buffers[i], text);
    }
    return {};
}

}  // namespace kestova::ooxml::docx
