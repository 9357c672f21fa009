// The header and footer of an ODT document: those of its first master page in styles.xml, as
// story texts (paragraphs a line feed apart, line breaks and the page fields as a .docx story
// holds them).
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "odt_body.hpp"

namespace kestova::writer::odt {

namespace {

constexpr int kMasterDepth = 32;
constexpr size_t kMasterBytes = 1 << 20;

bool on_element(pugi::xml_node n, std::string_view name) { return name == n.name(); }

void master_field(std::string& out, std::string_view instruction, pugi::xml_node shown) {
    out += KSTV_FIELD_BEGIN;
    out += instruction;
    out += KSTV_FIELD_SEPARATE;
    out += shown.text().get();
    out += KSTV_FIELD_END;
}

void master_inline(pugi::xml_node parent, std::string& out, int depth) {
    for (pugi::xml_node n = parent.first_child(); n && out.size() < kMasterBytes; n = n.next_sibling()) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            // White space runs read as one space, as in body text.
            for (const char* c = n.value(); *c != '\0'; ++c) {
                const bool space = *c == ' ' || *c == '\t' || *c == '\n' || *c == '\r';
                if (!space) out += *c;
                else if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
            }
            continue;
        }
        if (n.type() != pugi::node_element) continue;
        if (on_element(n, "text:s")) out.append(static_cast<size_t>(std::clamp(n.attribute("text:c").as_int(1), 1, 1000)), ' ');
        else if (on_element(n, "text:tab")) out += '\t';
        else if (on_element(n, "text:line-break")) out += KSTV_LINE_BREAK;
        else if (on_element(n, "text:page-number")) master_field(out, " PAGE ", n);
        else if (on_element(n, "text:page-count")) master_field(out, " NUMPAGES ", n);
        else if (on_element(n, "text:note") || on_element(n, "office:annotation")) continue;
        else if (depth < kMasterDepth) master_inline(n, out, depth + 1);
    }
}

// The paragraphs under `node` (also those of lists, sections and tables in it) into `out`.
void master_paragraphs(pugi::xml_node node, std::string& out, bool& first, int depth) {
    for (pugi::xml_node n = node.first_child(); n && out.size() < kMasterBytes; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        if (on_element(n, "text:p") || on_element(n, "text:h")) {
            if (!first) out += '\n';
            first = false;
            master_inline(n, out, 0);
            // A paragraph's white space at its ends is not its text.
            while (!out.empty() && out.back() == ' ') out.pop_back();
        } else if (depth < kMasterDepth) {
            master_paragraphs(n, out, first, depth + 1);
        }
    }
}

std::string master_story_text(pugi::xml_node story) {
    std::string out;
    bool first = true;
    master_paragraphs(story, out, first, 0);
    return out;
}

}  // namespace

void read_master_stories(kstv_doctree* tree, pugi::xml_node styles_root) {
    const pugi::xml_node master = styles_root.child("office:master-styles").child("style:master-page");
    for (const auto& [name, kind] : {std::pair{"style:header", KSTV_STORY_HEADER}, {"style:footer", KSTV_STORY_FOOTER}}) {
        const pugi::xml_node story = master.child(name);
        if (!story || std::string_view(story.attribute("style:display").value()) == "false") continue;
        const std::string text = master_story_text(story);
        if (!text.empty()) kstv_doctree_add_story(tree, kind, text.data(), static_cast<int32_t>(text.size()), nullptr, 0);
    }
}

}  // namespace kestova::writer::odt
