// Which model the chat generates with, the models it can switch to, and the menu that switches.
#include <cstring>

#include "chat_window.hpp"
#include "kstv_local.h"
#include "kstv_models.h"

namespace kestova::shell {

// Accepts both kinds of separator and drops only the last extension: "models/a.b.gguf" becomes
// "a.b". A name whose only dot comes first, such as ".cache", stays whole.
std::string path_display_name(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot >= 1) name.resize(dot);
    return name;
}

// Ignores ASCII case and treats both slashes as equal. Folding maps one byte to one byte, so paths
// of different sizes can be refused at once; bytes outside ASCII must match exactly.
bool paths_equal(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    auto fold = [](char c) {
        if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
        return c == '\\' ? '/' : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// The menu's choice comes first, then the first resident model, then the one
// kstv_local_active_model reports. Empty when none of them gives a path.
std::string ChatWindow::current_model() const {
    if (!selected_model.empty()) return selected_model;
    char path[1024] = "";
    if (kstv_local_active_count() > 0 && kstv_local_active_path_at(0, path, sizeof path) != nullptr && path[0] != '\0')
        return path;
    // Emptied again, so text left by the call above cannot pass for this call's answer.
    path[0] = '\0';
    if (kstv_local_active_model(path, sizeof path) != 0 && path[0] != '\0') return path;
    return {};
}

std::string ChatWindow::model_label(const std::string& path) const {
    if (path.empty()) return text("no_model");
    const int32_t count = kstv_models_installed_count();
    for (int32_t i = 0; i < count; ++i) {
        // A record without a name is passed over, and a path that matches no named record is shown
        // by its file name.
        kstv_model_installed record{};
        if (kstv_models_installed_at(i, &record) == 1 && record.name[0] != '\0' && paths_equal(record.path, path))
            return record.name;
    }
    return path_display_name(path);
}

// Fills two parallel lists, resident models first. A model that is both resident and installed
// appears once, because listed compares with everything added so far.
void ChatWindow::collect_models(std::vector<std::string>& paths, std::vector<std::string>& labels) const {
    paths.clear();
    labels.clear();
    auto listed = [&](const std::string& p) {
        for (const std::string& q : paths)
            if (paths_equal(p, q)) return true;
        return false;
    };
    const int32_t resident = kstv_local_active_count();
    for (int32_t i = 0; i < resident; ++i) {
        char path[1024] = "";
        if (kstv_local_active_path_at(i, path, sizeof path) == nullptr || path[0] == '\0' || listed(path)) continue;
        paths.emplace_back(path);
        labels.push_back(model_label(path));
    }
    const int32_t installed = kstv_models_installed_count();
    for (int32_t i = 0; i < installed; ++i) {
        kstv_model_installed record{};
        // Only installed records are filtered by arch_supported; a resident model is listed
        // without that test.
        if (kstv_models_installed_at(i, &record) != 1 || record.path[0] == '\0' || record.arch_supported == 0 ||
            listed(record.path))
            continue;
        paths.emplace_back(record.path);
        labels.push_back(model_label(record.path));
    }
}

void ChatWindow::show_model_menu(const HitRect& button) {
    if (window == nullptr) return;
    const auto x = static_cast<int32_t>(button.left), y = static_cast<int32_t>(button.top);
    const auto w = static_cast<int32_t>(button.right - button.left), h = static_cast<int32_t>(button.bottom - button.top);
    std::vector<std::string> paths, labels;
    collect_models(paths, labels);
    if (paths.empty()) {
        // The hint is the only entry and the menu's result is ignored.
        const kstv_ui_menu_item hint{text("activate_model_hint"),
                                     1, 2};
        kstv_ui_show_menu_below(window, &hint, 1, x, y, w, h);
        return;
    }
    const std::string current = current_model();
    std::vector<kstv_ui_menu_item> items;
    for (std::size_t i = 0; i < paths.size(); ++i)
        items.push_back({labels[i].c_str(), static_cast<int32_t>(i + 1),
                         !current.empty() && paths_equal(current, paths[i]) ? 4u : 0u});
    const int32_t chosen = kstv_ui_show_menu_below(window, items.data(), static_cast<int32_t>(items.size()), x, y, w, h);
    if (chosen < 1 || chosen > static_cast<int32_t>(paths.size())) return;
    // current_model looks here first, so the repaint below already shows the new choice on the
    // chip.
    selected_model = paths[static_cast<std::size_t>(chosen - 1)];
    char err[256] = "";
    kstv_local_activate(selected_model.c_str(), err, sizeof err);
    kstv_local_set_model(selected_model.c_str());
    repaint();
}

}  // namespace kestova::shell
