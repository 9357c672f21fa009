#include "editor_window.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app_shell/default_log.hpp"

namespace kestova::writer {

kstv_result attach_editor(TextEditor& editor, kstv_ui_window* window) {
    editor.window = window;
    void* user = &editor;
    for (const kstv_result r : {kstv_ui_set_paint_callback(window, &TextEditor::paint_callback, user),
                                kstv_ui_set_char_callback(window, &TextEditor::char_callback, user),
                                kstv_ui_set_key_callback(window, &TextEditor::key_callback, user),
                                kstv_ui_set_mouse_callback(window, &TextEditor::mouse_callback, user),
                                kstv_ui_set_scroll_callback(window, &TextEditor::scroll_callback, user)})
        if (r != KSTV_OK) return r;
    return KSTV_OK;
}

std::unordered_map<std::string, std::string> load_context_menu_texts(const std::string& dir, const std::string& lang) {
    std::unordered_map<std::string, std::string> texts;
    const std::string path = dir + "/i18n/writer/" + lang + ".json";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        app::default_log().warn("i18n file not found: {}; context menu uses fallback", path);
        return texts;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    try {
        const nlohmann::json root = nlohmann::json::parse(bytes.str());
        const nlohmann::json& menu = root.at("context_menu");
        if (!menu.is_object()) {
            if (menu.is_array() && menu.empty()) return texts;
            throw std::runtime_error("context_menu is not an object");
        }
        for (const auto& [key, value] : menu.items())
            if (value.is_string()) texts[key] = value.get<std::string>();
    } catch (const std::exception& e) {
        app::default_log().error("i18n context_menu parse failed: {}; using fallback", e.what());
        texts.clear();
    }
    return texts;
}

}  // namespace kestova::writer
