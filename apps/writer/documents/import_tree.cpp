/*
 * Loads the trees built by other formats' readers and gives those readers shared heading and list
 * helpers. While building a tree, a reader turns style names into levels and codes and asks
 * ImportLists for list numbers; load_imported_tree then hands the finished tree to the editor and
 * adjusts headers, footers and lists.
 */
#include "import_tree.hpp"

#include <algorithm>
#include <string>

#include "docx_files.hpp"

namespace kestova::writer {

void load_imported_tree(TextEditor& e, const kstv_doctree* tree) {
    load_from_doctree(e, tree);
    // A reader's header and footer stories stand for the whole document.
    for (int32_t i = 0; i < static_cast<int32_t>(e.stories.size()); ++i) {
        const records::Story& story = e.stories[static_cast<size_t>(i)];
        std::string& text = story.header ? e.setup.header_text : e.setup.footer_text;
        int32_t& index = story.header ? e.setup.header_story : e.setup.footer_story;
        // The first story with text wins for headers and footers separately; later ones are
        // skipped once the index is set.
        if (index >= 0 || story.text.empty()) continue;
        index = i;
        (story.header ? e.body_section.headers : e.body_section.footers)[0] = i;
        text = story.text;
        e.setup.header_footer = true;
    }
    for (TextEditor::ParaFmt& f : e.para_fmts) f.num_id = f.num_kind = 0;
}

// Codes are shifted by one: level 1 gives 2 and level 3 gives 4, while level 4 gives 0.
int32_t heading_style_code(int32_t level) { return level >= 1 && level <= 3 ? level + 1 : 0; }

// "Heading 2" gives 2; "Heading2" lacks the space and "heading 10" has two digits, so both give 0.
int32_t heading_level_of_name(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    constexpr std::string_view kWord = "heading";
    if (name.size() < kWord.size() + 2) return 0;
    for (size_t i = 0; i < kWord.size(); ++i)
        if ((name[i] | 0x20) != kWord[i]) return 0;
    std::string_view rest = name.substr(kWord.size());
    if (rest.front() != ' ') return 0;
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return rest.size() == 1 && rest[0] >= '1' && rest[0] <= '9' ? rest[0] - '0' : 0;
}

// Use one ImportLists per tree: levels already added are remembered, and a second tree would not
// receive them. Numbers start at 1 in order of first use.
int32_t ImportLists::num_id(kstv_doctree* tree, int32_t kind, int32_t list, int32_t level) {
    kind = kind == 2 ? 2 : 1;
    level = std::clamp(level, 0, 8);
    const auto key = std::make_tuple(kind, list);
    auto found = ids_.find(key);
    if (found == ids_.end()) found = ids_.emplace(key, static_cast<int32_t>(ids_.size()) + 1).first;
    const int32_t id = found->second;
    if (!levels_[{id, level}]) {
        levels_[{id, level}] = true;
        // Bullets alternate by level as in most word processors; numbers show their own level.
        static constexpr const char* kBullets[3] = {"\xE2\x80\xA2", "o", "\xE2\x96\xAA"};
        // Level 1 of a numbered list gets "%2." and an indent of 1440; bullets repeat every three
        // levels.
        const std::string label = kind == 2 ? "%" + std::to_string(level + 1) + "." : kBullets[level % 3];
        kstv_doctree_list_level def{};
        def.num_id = id;
        def.level = level;
        def.format = kind == 2 ? KSTV_LIST_DECIMAL : KSTV_LIST_BULLET;
        def.start = 1;
        def.text = label.data();
        def.text_len = label.size();
        def.indent_left = 720 * (level + 1);
        def.hanging = 360;
        kstv_doctree_add_list_level(tree, &def);
    }
    return id;
}

}  // namespace kestova::writer
