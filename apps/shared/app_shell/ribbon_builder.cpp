/*
 * Turns ribbon tables into toolkit calls. The window and its tabs come first, since groups are
 * added by window handle and tab number. The index the toolkit returns for a group then places
 * that group's items and its launcher. What succeeds is copied into a RibbonRecord, so the record
 * can hold less than the table asked for.
 */
#include "ribbon_builder.hpp"

#include <utility>

#include "default_log.hpp"

namespace kestova::app {

kstv_ui_window* create_ribbon_window(const RibbonWindowOptions& options, const std::vector<std::string>& captions,
                                     std::vector<const char*>& caption_ptrs) {
    kstv_ui_window_options window_options{};
    window_options.title = options.title;
    window_options.width = options.width;
    window_options.height = options.height;
    window_options.dark = 0;
    window_options.centered = 1;
    kstv_error err{};
    kstv_ui_window* window = nullptr;
    const kstv_result created = kstv_ui_create_window(&window_options, &window, &err);
    if (created != KSTV_OK) {
        default_log().error("kstv_ui_create_window: {} ({})", static_cast<int>(created), err.message);
        return nullptr;
    }
    kstv_ui_ribbon_set_icon_dir(options.icon_dir.c_str());
    // The pointers reach into the caller's strings, so changing or reallocating `captions` later
    // would leave them dangling. Clearing first drops those of an earlier call.
    caption_ptrs.clear();
    for (const std::string& caption : captions) caption_ptrs.push_back(caption.c_str());
    // Reset so that text left by the creation call cannot be logged as the ribbon's error.
    err = kstv_error{};
    if (kstv_ui_attach_ribbon(window, caption_ptrs.data(), static_cast<int32_t>(caption_ptrs.size()),
                              options.initial_tab, &err) != KSTV_OK) {
        default_log().error("kstv_ui_attach_ribbon: {}", err.message);
        kstv_ui_destroy_window(window);
        return nullptr;
    }
    return window;
}

void add_ribbon_groups(kstv_ui_window* window, const std::vector<RibbonGroup>& groups, bool spanish,
                       RibbonRecord& record) {
    // Holds pointers into `groups`, which is const here and is not resized while they are in use.
    std::vector<std::pair<const RibbonGroup*, int32_t>> launched;  // groups with a launcher, built
    for (const RibbonGroup& group : groups) {
        const char* caption = spanish ? group.caption_es : group.caption_en;
        const int32_t index = kstv_ui_ribbon_add_group(window, group.tab, caption);
        // Without an index there is nothing to attach items to, so the whole group is passed over
        // and neither the record nor `launched` hears of it.
        if (index < 0) continue;  // a tab the caption file left out
        record.groups.push_back({group.tab, index, caption});
        if (group.launcher != nullptr) launched.emplace_back(&group, index);
        for (const RibbonItem& item : group.items) {
            const char* label = spanish ? item.label_es : item.label_en;
            const int32_t menu = item.menu ? 1 : 0;
            // Stays an error if `kind` matches no case, so such an item is not recorded.
            kstv_result r = KSTV_ERR_INVALID_ARG;
            switch (item.kind) {
                case ItemKind::Big:
                    r = kstv_ui_ribbon_add_big_button(window, group.tab, index, item.command, item.icon, label,
                                                      item.width, menu);
                    break;
                case ItemKind::BigNamed:
                    r = kstv_ui_ribbon_add_big_button_named(window, group.tab, index, item.command, item.icon_name,
                                                            label, item.width, menu);
                    break;
                case ItemKind::Small:
                    r = kstv_ui_ribbon_add_icon_button(window, group.tab, index, item.command, item.icon, item.row,
                                                       menu);
                    break;
                case ItemKind::SmallNamed:
                    r = kstv_ui_ribbon_add_icon_button_named(window, group.tab, index, item.command, item.icon_name,
                                                             item.row, menu);
                    break;
                case ItemKind::Combo:
                    r = kstv_ui_ribbon_add_combo(window, group.tab, index, item.command, label, item.width, item.row);
                    break;
                case ItemKind::Text:
                    r = kstv_ui_ribbon_add_button(window, group.tab, index, item.command, label);
                    break;
                case ItemKind::StyleBox:
                    r = kstv_ui_ribbon_add_stylebox(window, group.tab, index, item.command, label, item.width);
                    break;
            }
            // A refused item does not stop the loop; the next one is still tried. The calls for
            // Small and SmallNamed take no label, so for those kinds the recorded label comes from
            // the table alone.
            if (r == KSTV_OK) record.items.push_back({group.tab, index, item.command, label});
        }
    }
    // Uses the index kept from the first pass, because a position in the table need not match it
    // once a group was skipped. A refused launcher leaves its group and items in the record.
    for (const auto& [group, index] : launched)
        if (kstv_ui_ribbon_set_group_launcher(window, group->tab, index, group->launcher) == KSTV_OK)
            record.launchers.push_back({group->tab, index, group->launcher});
}

void set_ribbon_corner_button(kstv_ui_window* window, const char* label, const char* command, RibbonRecord& record) {
    // On refusal the record keeps the label and command of an earlier successful call.
    if (kstv_ui_ribbon_set_corner_button(window, label, command) != KSTV_OK) return;
    record.corner_label = label;
    record.corner_command = command;
}

}  // namespace kestova::app
