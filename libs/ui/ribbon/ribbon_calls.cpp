// The kstv_ui_ribbon_* calls: argument checks, the window lookup, and one model operation each.
#include <string>
#include <vector>

#include "kstv_platform/error.hpp"
#include "ribbon/icons.hpp"
#include "ribbon/ribbon_window.hpp"

using namespace kestova::ui::internal;

namespace {

// A null pointer becomes an empty text, because building a std::string from null is undefined. For
// a command, empty has its own meaning in the record: the item is drawn but never hit.
std::string ribbon_text(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

// Runs `change` on the window's ribbon; 5 for an unknown window, 1 when memory runs out.
template <class Change>
kstv_result change_ribbon(kstv_ui_window* window, bool repaint, Change&& change) {
    // The try spans both the lookup and the change, so calls that do nothing else, such as
    // kstv_ui_set_active_tab, need no guard of their own to keep exceptions from reaching their
    // caller.
    try {
        const bool found = visit_ribbon_window(window, [&](RibbonWindow& w) {
            change(w.ribbon_model());
            // Comes after the change, so the repaint is only requested once the ribbon holds its
            // new state; if the change throws, none is requested.
            if (repaint) w.invalidate();
        });
        return found ? KSTV_OK : KSTV_ERR_NOT_FOUND;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

// The lambda may hold `item` by reference because it runs before this function returns, and the
// model appends its own copy.
kstv_result add_item(kstv_ui_window* window, int32_t tab, int32_t group, RibbonItem item, bool repaint = false) {
    return change_ribbon(window, repaint, [&](Ribbon& r) { r.add_item(tab, group, item); });
}

// Runs an export's body, turning an exception (out of memory copying texts) into 1.
template <class Body>
kstv_result guarded_result(Body&& body) {
    // Needed besides the try in change_ribbon: the exports build their texts and items before that
    // one is entered, and those copies can throw too.
    try {
        return body();
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

// Keeps the low 16 bits, the width of RibbonItem::icon, without a range check: 33 stays 33, -1
// becomes 65535, and 65536 becomes 0, which means no icon.
uint16_t icon_bits(int32_t icon) { return static_cast<uint16_t>(static_cast<uint32_t>(icon) & 0xFFFFu); }

// Shared by the indexed and the named export. Each fills one icon source and leaves the other
// empty: the first passes a null name, the second index 0.
RibbonItem big_button(const char* command, uint16_t icon, const char* icon_name, const char* label, int32_t width,
                      int32_t dropdown) {
    RibbonItem item;
    item.kind = RibbonItemKind::big_button;
    item.icon = icon;
    item.icon_name = ribbon_text(icon_name);
    item.command = ribbon_text(command);
    item.label = ribbon_text(label);
    item.width = width;
    // Any nonzero value counts as set. Comparing first matters because the field is a uint8_t: a
    // plain narrowing would turn 256 into 0.
    item.dropdown = dropdown != 0 ? 1 : 0;
    return item;
}

// Leaves the label empty, so a small button made here never meets the text button rule, which
// needs a label.
RibbonItem icon_button(const char* command, uint16_t icon, const char* icon_name, int32_t row, int32_t dropdown) {
    RibbonItem item;
    item.kind = RibbonItemKind::small_button;
    item.icon = icon;
    item.icon_name = ribbon_text(icon_name);
    item.command = ribbon_text(command);
    item.row = row;
    item.dropdown = dropdown != 0 ? 1 : 0;
    return item;
}

}  // namespace

KSTV_API kstv_result kstv_ui_attach_ribbon(kstv_ui_window* window, const char* const* tab_captions,
                                           int32_t tab_count, int32_t initial_tab, kstv_error* err) {
    // A null array is accepted when tab_count is 0, which gives a ribbon without tabs. The
    // negative check must come before the reserve below, where -1 cast to size_t would ask for an
    // enormous block.
    if (window == nullptr || tab_count < 0 || (tab_count > 0 && tab_captions == nullptr)) {
        if (err != nullptr) kstv::platform::set_error(err, KSTV_ERR_INVALID_ARG, "invalid ribbon args");
        return KSTV_ERR_INVALID_ARG;
    }
    try {
        std::vector<std::string> captions;
        captions.reserve(static_cast<std::size_t>(tab_count));
        // A null entry still takes its place as an empty caption, so tab indices keep matching the
        // caller's array.
        for (int32_t i = 0; i < tab_count; ++i) captions.push_back(ribbon_text(tab_captions[i]));
        return change_ribbon(window, true, [&](Ribbon& r) { r.set_tabs(captions, initial_tab); });
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API int32_t kstv_ui_get_active_tab(kstv_ui_window* window) {
    int32_t tab = -1;
    // The lambda writes `tab` during the call, so it is set by the time the result is compared. An
    // unknown window answers -1.
    if (change_ribbon(window, false, [&](Ribbon& r) { tab = r.active_tab; }) != KSTV_OK) return -1;
    return tab;
}

KSTV_API kstv_result kstv_ui_set_active_tab(kstv_ui_window* window, int32_t tab) {
    return change_ribbon(window, true, [&](Ribbon& r) { r.set_active_tab(tab); });
}

KSTV_API int32_t kstv_ui_ribbon_add_group(kstv_ui_window* window, int32_t tab, const char* caption) {
    int32_t index = -1;
    // The caption is copied inside the lambda, so running out of memory there is caught by
    // change_ribbon. The answer is -1 both for an unknown window and for a tab out of range, where
    // the model itself gives -1.
    if (change_ribbon(window, false, [&](Ribbon& r) { index = r.add_group(tab, ribbon_text(caption)); }) != KSTV_OK)
        return -1;
    return index;
}

KSTV_API kstv_result kstv_ui_ribbon_add_big_button(kstv_ui_window* window, int32_t tab, int32_t group,
                                                   const char* command, int32_t icon, const char* label,
                                                   int32_t width, int32_t dropdown) {
    return guarded_result([&] {
        return add_item(window, tab, group, big_button(command, icon_bits(icon), nullptr, label, width, dropdown));
    });
}

KSTV_API kstv_result kstv_ui_ribbon_add_big_button_named(kstv_ui_window* window, int32_t tab, int32_t group,
                                                         const char* command, const char* icon_name,
                                                         const char* label, int32_t width, int32_t dropdown) {
    return guarded_result([&] {
        return add_item(window, tab, group, big_button(command, 0, icon_name, label, width, dropdown));
    });
}

KSTV_API kstv_result kstv_ui_ribbon_add_icon_button(kstv_ui_window* window, int32_t tab, int32_t group,
                                                    const char* command, int32_t icon, int32_t row, int32_t dropdown) {
    return guarded_result([&] {
        return add_item(window, tab, group, icon_button(command, icon_bits(icon), nullptr, row, dropdown));
    });
}

KSTV_API kstv_result kstv_ui_ribbon_add_icon_button_named(kstv_ui_window* window, int32_t tab, int32_t group,
                                                          const char* command, const char* icon_name, int32_t row,
                                                          int32_t dropdown) {
    return guarded_result([&] {
        return add_item(window, tab, group, icon_button(command, 0, icon_name, row, dropdown));
    });
}

KSTV_API kstv_result kstv_ui_ribbon_add_button(kstv_ui_window* window, int32_t tab, int32_t group,
                                               const char* command, const char* label) {
    // Unlike the other add calls, this one refuses null instead of storing an empty text; the
    // assignments below rely on it, as assigning a null pointer to a std::string is undefined.
    if (command == nullptr || label == nullptr) return KSTV_ERR_INVALID_ARG;
    return guarded_result([&] {
        RibbonItem item;
        item.kind = RibbonItemKind::small_button;
        item.command = command;
        item.label = label;
        // The item has a label but neither icon index nor icon name, which makes it a text button,
        // and its row stays 0. This add requests a repaint, while the other add calls leave that
        // out.
        return add_item(window, tab, group, std::move(item), true);
    });
}

KSTV_API kstv_result kstv_ui_ribbon_add_combo(kstv_ui_window* window, int32_t tab, int32_t group,
                                              const char* command, const char* text, int32_t width, int32_t row) {
    return guarded_result([&] {
        RibbonItem item;
        item.kind = RibbonItemKind::combo;
        item.command = ribbon_text(command);
        item.text = ribbon_text(text);
        item.width = width;
        item.row = row;
        // A combo box always carries the drop-down flag; the caller has no parameter for it.
        item.dropdown = 1;
        return add_item(window, tab, group, std::move(item));
    });
}

KSTV_API kstv_result kstv_ui_ribbon_add_stylebox(kstv_ui_window* window, int32_t tab, int32_t group,
                                                 const char* command, const char* label, int32_t width) {
    return guarded_result([&] {
        RibbonItem item;
        item.kind = RibbonItemKind::style_box;
        item.command = ribbon_text(command);
        item.label = ribbon_text(label);
        item.width = width;
        return add_item(window, tab, group, std::move(item));
    });
}

KSTV_API kstv_result kstv_ui_ribbon_add_separator(kstv_ui_window* window, int32_t tab, int32_t group) {
    return guarded_result([&] {
        RibbonItem item;
        // The other fields keep their defaults; with its empty command a separator is never hit.
        item.kind = RibbonItemKind::separator;
        return add_item(window, tab, group, std::move(item));
    });
}

KSTV_API kstv_result kstv_ui_ribbon_set_group_launcher(kstv_ui_window* window, int32_t tab, int32_t group,
                                                       const char* command) {
    return guarded_result([&] {
        // A null command arrives as an empty text, which removes the group's launcher.
        const std::string text = ribbon_text(command);
        return change_ribbon(window, false, [&](Ribbon& r) { r.set_group_launcher(tab, group, text); });
    });
}

KSTV_API kstv_result kstv_ui_ribbon_set_corner_button(kstv_ui_window* window, const char* label, const char* command) {
    return guarded_result([&] {
        // Both texts are copied before the window is looked up, so a failure while copying here
        // leaves the corner button untouched.
        const std::string text = ribbon_text(label), action = ribbon_text(command);
        return change_ribbon(window, false, [&](Ribbon& r) {
            r.corner_label = text;
            r.corner_command = action;
        });
    });
}

// Takes no window, so the folder is not set per ribbon. With no result to return, a failure stays
// silent.
KSTV_API void kstv_ui_ribbon_set_icon_dir(const char* dir) {
    try {
        set_icon_folder(dir);
    } catch (...) {
        // Out of memory copying the text: the folder stays as it was.
    }
}
