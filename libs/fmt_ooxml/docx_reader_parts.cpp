/*
 * Takes the plain text out of a paragraph, tests whether an element can be copied into another
 * package, and turns a w:drawing into an image block of the reader's tree. The functions share no
 * state of their own. The picture reader works through the BodyReader it is handed, going from
 * relationship id to part name to bytes to tree, and a refused picture leaves the image counter as
 * it was.
 */
#include "docx_reader_parts.hpp"

#include <cstdlib>

namespace kestova::ooxml::docx {

std::string paragraph_plain_text(pugi::xml_node paragraph) {
    std::string text;
    for_each_text_run(paragraph, [&](pugi::xml_node run) { append_run_text(run, text); });
    return text;
}

bool self_contained(pugi::xml_node node, bool package_links) {
    static constexpr std::string_view kRefused[] = {
        "w:bookmarkStart",     "w:bookmarkEnd",     "w:commentRangeStart", "w:commentRangeEnd",
        "w:commentReference", "w:footnoteReference", "w:endnoteReference", "w:numPr",
        "w:drawing",          "w:pict",             "w:object",            "w:tbl"};
    const auto main = [](const char* name) { return std::string_view(name).rfind("w:", 0) == 0; };
    // An explicit stack replaces recursion, so deep nesting costs no call stack. The order of
    // visits does not matter, since one refused element settles the answer.
    std::vector<pugi::xml_node> todo{node};
    while (!todo.empty()) {
        const pugi::xml_node n = todo.back();
        todo.pop_back();
        if (!main(n.name())) return false;
        for (const std::string_view refused : kRefused)
            if (refused == n.name()) return false;
        for (const pugi::xml_attribute a : n.attributes()) {
            const std::string_view name = a.name();
            // Change marks such as w:ins carry a w:id, so they are refused here although the list
            // above does not name them.
            if (name == "w:id" || (package_links && name.rfind("r:", 0) == 0)) return false;
        }
        for (pugi::xml_node child = n.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element) todo.push_back(child);
    }
    return true;
}

bool read_inline_picture(BodyReader& reader, pugi::xml_node drawing) {
    // A picture, inline or floating (a floating one is kept in line); a chart or a shape without
    // a picture is not kept.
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
    // An inch is 914400 EMU, so at 96 pixels per inch a pixel is 9525: a cx of 952500 gives 100.
    // Without a wp:extent both sizes stay 0.
    constexpr int64_t kEmuPerPixel = 9525;
    const int32_t width = clamp_to_int32(cx / kEmuPerPixel), height = clamp_to_int32(cy / kEmuPerPixel);
    if (kstv_doctree_add_image(reader.tree, bytes.data.get(), static_cast<int32_t>(bytes.size), width, height) < 0)
        return false;
    ++reader.images;
    return true;
}

}  // namespace kestova::ooxml::docx
