/*
 * Turns a document tree into a .docx archive in three stages: planning, building the body, storing
 * the parts. Planning records in the shared settings which headers, footers, notes and comments
 * there are and how they are numbered; the body pass works from that plan. Content types,
 * relationships and optional parts are then decided from the same settings, which keeps them in
 * agreement, so the stages cannot change places. Picture bytes stay in the tree until their part
 * is stored.
 */
#include "docx_export.hpp"

#include <spdlog/spdlog.h>

#include <exception>
#include <new>
#include <set>

#include "docx_body_writer.hpp"
#include "docx_fixed_parts.hpp"
#include "docx_numbering_part.hpp"
#include "docx_package_parts.hpp"
#include "docx_story_parts.hpp"
#include "docx_styles_part.hpp"
#include "docx_watermark.hpp"
#include "kstv_platform/error.hpp"
#include "part_writer.hpp"

namespace kestova::ooxml::docx {

namespace {

bool default_adder(kstv_zip_writer* writer, const char* part_name, std::string_view text, void*) {
    return add_zip_part(writer, part_name, text);
}

// The picture's bytes, fetched when it is stored; empty when the tree cannot give them.
std::string picture_bytes(const kstv_doctree* tree, int32_t image) {
    // Asks twice: a null buffer yields the length, then a buffer of that size is filled. A failed
    // read or a differing length gives an empty string, so the part is still stored and the
    // relationship to it keeps its target.
    size_t length = 0;
    if (kstv_doctree_image_bytes(tree, image, nullptr, &length, nullptr) != KSTV_OK || length == 0) return {};
    std::string bytes;
    try {
        // Caught here and not by the export's own handler, so that one oversized picture costs its
        // content and not the whole document.
        bytes.resize(length);
    } catch (const std::bad_alloc&) {
        spdlog::warn("kstv_ooxml: picture {} of {} bytes could not be allocated, stored empty", image, length);
        return {};
    }
    size_t got = length;
    if (kstv_doctree_image_bytes(tree, image, bytes.data(), &got, nullptr) != KSTV_OK || got != length) return {};
    return bytes;
}

// No watermark and a failed read look alike to the caller: both give an empty string, on which
// add_watermark_header does nothing.
std::string tree_watermark(const kstv_doctree* tree) {
    size_t length = 0;
    if (kstv_doctree_watermark(tree, nullptr, &length, nullptr) != KSTV_OK || length == 0) return {};
    std::string text(length, '\0');
    if (kstv_doctree_watermark(tree, text.data(), &length, nullptr) != KSTV_OK) return {};
    return text;
}

// The header stories the last section shows: its own, else for each kind the one of the nearest
// section before it that names one.
std::set<int32_t> last_section_headers(const kstv_doctree* tree) {
    std::set<int32_t> stories;
    // One flag per header slot, so the last section naming a story for a slot settles it. With
    // sections {4, -1, -1} and then {-1, 2, -1}, slot 1 takes 2, slot 0 takes 4 from the earlier
    // section, slot 2 stays open, and the result is {2, 4}.
    bool slot_found[3] = {false, false, false};
    for (int32_t s = kstv_doctree_section_count(tree) - 1; s >= 0; --s) {
        kstv_doctree_section section{};
        if (kstv_doctree_section_at(tree, s, &section) != KSTV_OK) continue;
        for (int i = 0; i < 3; ++i)
            if (!slot_found[i] && section.headers[i] >= 0) {
                slot_found[i] = true;
                stories.insert(section.headers[i]);
            }
    }
    return stories;
}

// The watermark into the caller's header, else into a header of its own, when the last section
// shows no header of the tree's.
void add_watermark_header(DocxWriteSettings& settings, bool needed, int32_t headers) {
    if (settings.watermark.empty() || !needed) return;
    for (WrittenStory& story : settings.caller_stories)
        if (story.header) {
            // The first caller header takes the watermark; returning here prevents a second header
            // being made for it.
            story.xml = with_watermark(story.xml, settings.watermark, story.number);
            return;
        }
    WrittenStory story;
    story.header = true;
    // One past the tree's headers, so the number differs from all of theirs: two headers in the
    // tree give 3.
    story.number = headers + 1;
    story.xml = with_watermark(build_story_part(true, ""), settings.watermark, story.number);
    settings.caller_stories.push_back(std::move(story));
}

// The header and footer parts: one per story of the tree (its part as read while the tree keeps
// one, else built from its text), or the caller's header and footer when the tree has none. The
// headers of the last section carry the watermark; without one, a header of its own does.
void plan_stories(const kstv_doctree* tree, DocxWriteSettings& settings) {
    int32_t headers = 0, footers = 0;
    settings.watermark = tree_watermark(tree);
    const std::set<int32_t> marked = last_section_headers(tree);
    const int32_t count = kstv_doctree_story_count(tree);
    for (int32_t i = 0; i < count; ++i) {
        kstv_doctree_story s{};
        if (kstv_doctree_story_at(tree, i, &s) != KSTV_OK) continue;
        WrittenStory story;
        // Any kind but the footer counts as a header. The two are counted separately, so header,
        // footer, header become 1, 1 and 2; an unreadable story is skipped above and uses up no
        // number.
        story.header = s.kind != KSTV_STORY_FOOTER;
        story.number = story.header ? ++headers : ++footers;
        story.story = i;
        story.xml = s.xml_len > 0 ? std::string(s.xml, s.xml_len)
                                  : build_story_part(story.header, std::string_view(s.text != nullptr ? s.text : "", s.text_len));
        if (story.header && marked.count(i) != 0) story.xml = with_watermark(story.xml, settings.watermark, story.number);
        // Keyed by tree index, the same index by which sections name their stories.
        settings.stories.emplace(i, std::move(story));
    }
    // A tree with stories rules out the caller's header and footer, even if none of the stories
    // could be read.
    if (count > 0) {
        add_watermark_header(settings, marked.empty(), headers);
        return;
    }
    // The page number goes into one of the two: page_number_in_header alone puts it in the header,
    // and page_numbers puts it in the footer only while that is off. It is enough for a part even
    // without text.
    const bool header = !settings.header_text.empty() || settings.page_number_in_header;
    const bool footer = !settings.footer_text.empty() || (settings.page_numbers && !settings.page_number_in_header);
    if (header) {
        WrittenStory story;
        story.header = true;
        story.xml = build_header_footer_part("w:hdr", settings.header_text, settings.page_number_in_header, true);
        settings.caller_stories.push_back(std::move(story));
    }
    if (footer) {
        WrittenStory story;
        story.header = false;
        story.xml = build_header_footer_part("w:ftr", settings.footer_text,
                                             settings.page_numbers && !settings.page_number_in_header, false);
        settings.caller_stories.push_back(std::move(story));
    }
    // Has to follow the caller's header, which takes the watermark if present; called earlier,
    // this would create a second header.
    add_watermark_header(settings, true, headers);
}

// Footnotes and endnotes take ids from 1, each kind on its own.
void plan_notes(const kstv_doctree* tree, DocxWriteSettings& settings) {
    int32_t footnotes = 0, endnotes = 0;
    const int32_t count = kstv_doctree_note_count(tree);
    for (int32_t i = 0; i < count; ++i) {
        kstv_doctree_note note{};
        // An unreadable note still gets an entry, with id 0, so that both lists keep the tree's
        // note indexes. Footnote, endnote, footnote gives ids 1, 1, 2.
        const bool ok = kstv_doctree_note_at(tree, i, &note) == KSTV_OK;
        const bool endnote = ok && note.kind == KSTV_NOTE_ENDNOTE;
        settings.note_ids.push_back(!ok ? 0 : endnote ? ++endnotes : ++footnotes);
        settings.note_endnote.push_back(endnote);
    }
    settings.footnotes_part = footnotes > 0;
    settings.endnotes_part = endnotes > 0;
    settings.comments_part = kstv_doctree_comment_count(tree) > 0;
    for (int32_t i = 0; i < kstv_doctree_comment_count(tree); ++i) {
        kstv_doctree_comment c{};
        if (kstv_doctree_comment_at(tree, i, &c) == KSTV_OK && c.resolved != 0) settings.comments_extended_part = true;
    }
}

}  // namespace

kstv_result write_docx_package(const kstv_doctree* tree, const char* path, DocxWriteSettings& settings,
                               kstv_error* error, PartAdder adder, void* adder_context) {
    using kstv::platform::set_error;
    using kstv::platform::set_ok;
    if (tree == nullptr || path == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null arg");
    if (adder == nullptr) adder = default_adder;
    kstv_zip_writer* writer = nullptr;
    kstv_error zip_error{};
    // Whatever code the zip writer reports, the return value is KSTV_ERR_IO; only the error struct
    // carries the original.
    if (kstv_zip_writer_create(path, &writer, &zip_error) != KSTV_OK) {
        // The zip writer's own code and message reach the caller.
        if (error != nullptr) *error = zip_error;
        return KSTV_ERR_IO;
    }

    bool ok = true;
    auto add = [&](const std::string& name, std::string_view text) {
        // After one refused part ok stays false and later calls store nothing. Their text is still
        // built, since arguments are evaluated before the call.
        if (ok) ok = adder(writer, name.c_str(), text, adder_context);
    };
    try {
        plan_stories(tree, settings);
        plan_notes(tree, settings);
        NumberingPlan numbering;
        plan_numbering(tree, settings, numbering);
        const DocumentBody body = build_document_xml(tree, settings, numbering);
        settings.used_styles.insert("Normal");
        // One Default per picture type other than PNG, in order of first use.
        std::vector<MediaType> extra_media;
        std::set<std::string> seen{"png"};
        for (const WrittenPicture& picture : body.pictures)
            if (seen.insert(picture.extension).second) extra_media.push_back({picture.extension, picture.content_type});
        // Zero in a relationship field means there is no such part. The same tests guard the
        // entries here and the parts stored below, so an optional part needs both. Names here
        // begin with a slash, those of the archive entries do not.
        std::vector<PartType> parts{{"/word/styles.xml", wordprocessing_type("styles")}};
        if (settings.numbering_rel != 0) parts.push_back({"/word/numbering.xml", wordprocessing_type("numbering")});
        if (settings.footnotes_rel != 0) parts.push_back({"/word/footnotes.xml", wordprocessing_type("footnotes")});
        if (settings.endnotes_rel != 0) parts.push_back({"/word/endnotes.xml", wordprocessing_type("endnotes")});
        if (settings.comments_rel != 0) parts.push_back({"/word/comments.xml", wordprocessing_type("comments")});
        if (settings.comments_extended_rel != 0)
            parts.push_back({"/word/commentsExtended.xml", wordprocessing_type("commentsExtended")});
        // Holds pointers into the settings, so caller_stories must not grow while the list is in
        // use. Content types and stored parts both follow this one list.
        std::vector<const WrittenStory*> stories;
        for (const auto& entry : settings.stories) stories.push_back(&entry.second);
        for (const WrittenStory& story : settings.caller_stories) stories.push_back(&story);
        for (const WrittenStory* story : stories)
            parts.push_back({"/word/" + story->part_name(), wordprocessing_type(story->header ? "header" : "footer")});

        add("[Content_Types].xml", build_content_types(parts, settings.core_props_present, extra_media));
        add("_rels/.rels", build_package_rels(settings.core_props_present));
        add("word/document.xml", body.xml);
        // The content types and package relationships above received the same flag, so both
        // property parts belong to it.
        if (settings.core_props_present) {
            add("docProps/core.xml", build_core_xml(settings.core));
            add("docProps/app.xml", build_app_xml());
        }
        add("word/_rels/document.xml.rels", build_document_rels(body, settings));
        // One picture in memory at a time.
        for (const WrittenPicture& picture : body.pictures) {
            // The check in add would come too late to save fetching the next picture from the
            // tree.
            if (!ok) break;
            add(picture.part_name(), picture_bytes(tree, picture.image));
        }
        add("word/styles.xml", build_styles_part(tree, settings.style_preset, settings.used_styles));
        if (settings.numbering_rel != 0) add("word/numbering.xml", build_numbering_part(tree, numbering));
        if (settings.footnotes_rel != 0)
            add("word/footnotes.xml", build_notes_part(tree, KSTV_NOTE_FOOTNOTE, settings.note_ids));
        if (settings.endnotes_rel != 0)
            add("word/endnotes.xml", build_notes_part(tree, KSTV_NOTE_ENDNOTE, settings.note_ids));
        if (settings.comments_rel != 0) add("word/comments.xml", build_comments_part(tree));
        if (settings.comments_extended_rel != 0) add("word/commentsExtended.xml", build_comments_extended_part(tree));
        for (const WrittenStory* story : stories) add("word/" + story->part_name(), story->xml);
    } catch (const std::exception&) {
        // Out of memory while a part was built: the archive is still closed, and discarded.
        ok = false;
    }
    // Closed before ok is looked at, so that a refused part or an exception does not leave the
    // writer open. A failed close fails the export even when each part was taken.
    const bool closed = kstv_zip_writer_close(writer, nullptr) == KSTV_OK;
    if (!ok || !closed) return set_error(error, KSTV_ERR_IO, "failed writing docx parts");
    spdlog::info("kstv_ooxml: exported {} paragraphs to {}", kstv_doctree_paragraph_count(tree), path);
    return set_ok(error);
}

}  // namespace kestova::ooxml::docx
