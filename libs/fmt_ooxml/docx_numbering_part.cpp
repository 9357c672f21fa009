// word/numbering.xml: the numbering part the document was read with, kept as it was, and a
// definition for each list the tree makes itself (its negative numbers) and for the two kinds of
// the list-kind array, on numbers and abstract ids the kept part does not use. Every list of
// ours has nine levels, one per indent level: bullets U+2022, numbers "%1." and so on.
#include "docx_numbering_part.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <string_view>

#include "docx_namespaces.hpp"
#include "part_writer.hpp"

namespace kestova::ooxml::docx {

namespace {

bool named_element(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && std::string_view(node.name()) == name;
}

// Asks for the length with a null buffer, then fetches the bytes. Failure of either call gives an
// empty string, which the plan takes to mean that no part was kept.
std::string kept_numbering(const kstv_doctree* tree) {
    size_t length = 0;
    if (kstv_doctree_kept_part(tree, "word/numbering.xml", nullptr, &length, nullptr) != KSTV_OK || length == 0)
        return {};
    std::string bytes(length, '\0');
    if (kstv_doctree_kept_part(tree, "word/numbering.xml", bytes.data(), &length, nullptr) != KSTV_OK) return {};
    return bytes;
}

const char* num_fmt_name(int32_t format) {
    switch (format) {
        case KSTV_LIST_NONE: return "none";
        case KSTV_LIST_BULLET: return "bullet";
        case KSTV_LIST_UPPER_ROMAN: return "upperRoman";
        case KSTV_LIST_LOWER_ROMAN: return "lowerRoman";
        case KSTV_LIST_UPPER_LETTER: return "upperLetter";
        case KSTV_LIST_LOWER_LETTER: return "lowerLetter";
        // Formats without a name of their own here are written as decimal numbers.
        default: return "decimal";
    }
}

// One level of a list. `given` separates a level the tree supplied from one levels_of has to fill
// in.
struct Level {
    bool given = false;
    int32_t format = KSTV_LIST_DECIMAL;
    int32_t start = 1;
    std::string text;
};
using Levels = std::array<Level, 9>;

// The nine levels of one list of ours: those the tree gives, the rest in the kind of its first.
Levels levels_of(const kstv_doctree* tree, int32_t num_id, int32_t kind_format) {
    Levels levels{};
    const int32_t count = kstv_doctree_list_level_count(tree);
    for (int32_t i = 0; i < count; ++i) {
        kstv_doctree_list_level l{};
        if (kstv_doctree_list_level_at(tree, i, &l) != KSTV_OK || l.num_id != num_id) continue;
        // Levels outside 0 to 8 are folded onto the nearest end, so level 12 lands in slot 8. When
        // two entries reach the same slot, the later one replaces the earlier.
        Level& level = levels[static_cast<size_t>(std::clamp(l.level, 0, 8))];
        level.given = true;
        level.format = l.format;
        level.start = l.start;
        level.text.assign(l.text != nullptr ? l.text : "", l.text_len);
    }
    // The first level given decides the kind of the missing ones, and the list's own kind does so
    // when none is given. Only bullet or decimal comes out of this: if level 2 is given as a
    // bullet the missing levels are bullets, but if it is lower roman they are decimal.
    int32_t format = kind_format;
    for (const Level& l : levels)
        if (l.given) {
            format = l.format;
            break;
        }
    const bool bullets = format == KSTV_LIST_BULLET;
    for (size_t i = 0; i < levels.size(); ++i) {
        Level& l = levels[i];
        if (!l.given) {
            l.format = bullets ? KSTV_LIST_BULLET : KSTV_LIST_DECIMAL;
            l.start = 1;
        }
        // Also applies to given levels that came without text. The placeholder counts levels from
        // 1 while the index counts from 0, so index 2 gets "%3.". A level of format none keeps its
        // empty text.
        if (l.text.empty() && l.format != KSTV_LIST_NONE)
            l.text = l.format == KSTV_LIST_BULLET ? "\xE2\x80\xA2" : "%" + std::to_string(i + 1) + ".";
    }
    return levels;
}

void append_abstract(std::string& out, int32_t abstract_id, const Levels& levels) {
    out += "<w:abstractNum w:abstractNumId=\"" + std::to_string(abstract_id) +
           "\"><w:multiLevelType w:val=\"hybridMultilevel\"/>";
    for (size_t i = 0; i < levels.size(); ++i) {
        const Level& l = levels[i];
        // A negative start is written as 0.
        out += "<w:lvl w:ilvl=\"" + std::to_string(i) + "\"><w:start w:val=\"" + std::to_string(std::max(l.start, 0)) +
               "\"/><w:numFmt w:val=\"";
        out += num_fmt_name(l.format);
        out += "\"/><w:lvlText w:val=\"";
        append_xml_escaped(out, l.text);
        // Indents are in twentieths of a point, so each level moves in by 720, half an inch: 720
        // for the first level, 6480 for the ninth.
        out += "\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"" + std::to_string(720 * (i + 1)) +
               "\" w:hanging=\"360\"/></w:pPr></w:lvl>";
    }
    out += "</w:abstractNum>";
}

void append_num(std::string& out, int32_t num_id, int32_t abstract_id) {
    out += "<w:num w:numId=\"" + std::to_string(num_id) + "\"><w:abstractNumId w:val=\"" + std::to_string(abstract_id) +
           "\"/></w:num>";
}

}  // namespace

// Has to run before the body is written, as it settles the number of each of the tree's own lists.
// The counters it leaves in the plan let kind_list_number go on without a clash.
void plan_numbering(const kstv_doctree* tree, DocxWriteSettings& settings, NumberingPlan& plan) {
    plan = {};
    plan.kept = kept_numbering(tree);
    // List numbers start at 1 because numId 0 means "no list" in WordprocessingML; abstract ids
    // may start at 0.
    int32_t next_num = 1, next_abstract = 0;
    if (!plan.kept.empty()) {
        pugi::xml_document doc;
        if (doc.load_buffer(plan.kept.data(), plan.kept.size(), pugi::parse_default, pugi::encoding_auto)) {
            const pugi::xml_node root = doc.child("w:numbering");
            // Moves past the highest id in use. Kept abstract ids 0 and 3 give 4 as the next, and
            // kept numbers 1 and 5 give 6. An element without its id attribute changes nothing.
            for (pugi::xml_node a = root.child("w:abstractNum"); a; a = a.next_sibling("w:abstractNum"))
                next_abstract = std::max(next_abstract, a.attribute("w:abstractNumId").as_int(-1) + 1);
            for (pugi::xml_node n = root.child("w:num"); n; n = n.next_sibling("w:num"))
                next_num = std::max(next_num, n.attribute("w:numId").as_int(0) + 1);
        } else {
            plan.kept.clear();  // not XML: written over by our own part
        }
    }
    // The tree's own lists, in the order of their numbers.
    std::set<int32_t> own;
    const int32_t paragraphs = kstv_doctree_paragraph_count(tree);
    for (int32_t p = 0; p < paragraphs; ++p) {
        int32_t num_id = 0, level = 0;
        // Only negative numbers are the tree's own. The set drops repeats, so a list shared by
        // many paragraphs is defined once.
        if (kstv_doctree_paragraph_list(tree, p, &num_id, &level) == KSTV_OK && num_id < 0) own.insert(num_id);
    }
    // Walks the set from its highest value, so -1 comes first. With -1 and -3 in use and 6 as the
    // next number, -1 becomes 6 and -3 becomes 7.
    for (auto it = own.rbegin(); it != own.rend(); ++it) {
        settings.own_lists[*it] = next_num;
        plan.lists.push_back({next_num++, next_abstract++, *it, KSTV_LIST_DECIMAL});
    }
    settings.numbering_part = !plan.kept.empty() || !plan.lists.empty();
    plan.next_num = next_num;
    plan.next_abstract = next_abstract;
}

// Zero in the settings means the list was not asked for yet; afterwards the stored number is
// returned and no second definition is made. Any kind other than 2 gets the bulleted list. Since
// this adds to the plan, the numbering part has to be built after the last call.
int32_t kind_list_number(DocxWriteSettings& settings, NumberingPlan& plan, int32_t kind) {
    int32_t& num = kind == 2 ? settings.kind_numbered_num : settings.kind_bullet_num;
    if (num == 0) {
        num = plan.next_num++;
        plan.lists.push_back({num, plan.next_abstract++, 0, kind == 2 ? KSTV_LIST_DECIMAL : KSTV_LIST_BULLET});
        settings.numbering_part = true;
    }
    return num;
}

std::string build_numbering_part(const kstv_doctree* tree, const NumberingPlan& plan) {
    // Collected separately because the schema wants all abstract definitions ahead of the numbers.
    std::string abstracts, nums;
    for (const NumberingPlan::List& list : plan.lists) {
        append_abstract(abstracts, list.abstract_id, levels_of(tree, list.tree_num, list.format));
        append_num(nums, list.num_id, list.abstract_id);
    }
    if (!plan.kept.empty()) {
        if (plan.lists.empty()) return plan.kept;
        // Ours go after the kept abstract definitions and numbers, where the schema orders them.
        pugi::xml_document doc;
        pugi::xml_document ours;
        // The wrapper gives our elements a single root, so they parse as a document whose nodes
        // can be copied into the kept one.
        const std::string wrapped = "<w:numbering xmlns:w=\"" + std::string(kNsW) + "\">" + abstracts + nums + "</w:numbering>";
        // parse_full retains comments, processing instructions and the declaration, which the
        // default options would drop from the kept part.
        if (doc.load_buffer(plan.kept.data(), plan.kept.size(), pugi::parse_full, pugi::encoding_auto) &&
            ours.load_buffer(wrapped.data(), wrapped.size())) {
            pugi::xml_node root = doc.child("w:numbering");
            pugi::xml_node last_abstract, last_num;
            for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
                if (named_element(n, "w:abstractNum")) last_abstract = n;
                if (named_element(n, "w:num")) last_num = n;
            }
            pugi::xml_node first_num = root.child("w:num");
            for (pugi::xml_node a = ours.child("w:numbering").child("w:abstractNum"); a; a = a.next_sibling("w:abstractNum")) {
                // Moving the marker to the new copy keeps our definitions in order. With no kept
                // definition they go before the first number, and with no number either, at the
                // end.
                if (last_abstract) last_abstract = root.insert_copy_after(a, last_abstract);
                else if (first_num) root.insert_copy_before(a, first_num);
                else root.append_copy(a);
            }
            pugi::xml_node after = last_num;
            for (pugi::xml_node n = ours.child("w:numbering").child("w:num"); n; n = n.next_sibling("w:num")) {
                if (after) after = root.insert_copy_after(n, after);
                else after = root.append_copy(n);
            }
            std::ostringstream text;
            // A declaration in the kept part is a node by now and is written with the rest; the
            // flag only stops save from adding one. Raw format adds no indentation.
            doc.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
            return text.str();
        }
    }
    std::string out(kXmlDeclaration);
    out += "<w:numbering xmlns:w=\"";
    out += kNsW;
    out += "\">";
    out += abstracts;
    out += nums;
    out += "</w:numbering>";
    return out;
}

}  // namespace kestova::ooxml::docx
