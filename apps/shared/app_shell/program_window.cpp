/*
 * Carries out the common part of making a document window and wires its input callbacks. The
 * resource folder is settled first, because the captions, the UI texts and the icons are all found
 * from it. The caller owns the caption strings, the pointers to them and the ribbon record, which
 * are filled along the way.
 */
#include "program_window.hpp"

#include <utility>

#include "kstv_platform/folders.hpp"
#include "startup.hpp"
#include "ui_texts.hpp"

namespace kestova::app {

ProgramWindow open_program_window(const ProgramWindowSpec& spec, std::vector<std::string>& captions,
                                  std::vector<const char*>& caption_ptrs, RibbonRecord& ribbon) {
    ProgramWindow made;
    made.resource_dir = spec.resource_dir.empty() ? kstv::platform::executable_dir() : spec.resource_dir;
    RibbonTabs tabs = spec.load_tabs(spec.language, made.resource_dir);
    set_ui_text_folder(made.resource_dir);
    // The strings must be in the caller's vector before the window is made: the caption pointers
    // are taken from there, and `tabs` ends with this function.
    captions = std::move(tabs.captions);
    ribbon.tabs_log_line = std::move(tabs.log_line);

    RibbonWindowOptions options;
    options.title = spec.title;
    options.width = 1280;
    options.height = 800;
    options.initial_tab = spec.initial_tab;
    options.icon_dir = made.resource_dir + "/icons";
    made.window = create_ribbon_window(options, captions, caption_ptrs);
    if (made.window == nullptr) return made;
    ribbon.tabs = captions;
    start_task_scheduler();
    return made;
}

kstv_result set_window_handlers(kstv_ui_window* window, const WindowHandlers& handlers, void* user) {
    // The braced list is evaluated in full, left to right, before the loop tests a result. If the
    // paint call fails, the other four handlers are still set, but the two optional ones are not
    // reached.
    for (const kstv_result r : {kstv_ui_set_paint_callback(window, handlers.paint, user),
                                kstv_ui_set_char_callback(window, handlers.chars, user),
                                kstv_ui_set_key_callback(window, handlers.key, user),
                                kstv_ui_set_mouse_callback(window, handlers.mouse, user),
                                kstv_ui_set_scroll_callback(window, handlers.scroll, user)})
        if (r != KSTV_OK) return r;
    if (handlers.context != nullptr) {
        if (const kstv_result r = kstv_ui_set_context_callback(window, handlers.context, user); r != KSTV_OK) return r;
    }
    if (handlers.drop_files != nullptr) return kstv_ui_set_drop_files_callback(window, handlers.drop_files, user);
    return KSTV_OK;
}

}  // namespace kestova::app
