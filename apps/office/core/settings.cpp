/*
 * Turns the text of the settings file into a struct that starts out with the defaults. Only a line
 * that passes all the checks changes it, so a later valid line wins over an earlier one. A file
 * that cannot be read gives the defaults.
 */
#include "settings.hpp"

#include "lists.hpp"

namespace kestova::shell {

std::string launcher_settings_path() { return launcher_data_dir() + "/launcher.cfg"; }

LauncherSettings parse_launcher_settings(const std::string& text) {
    LauncherSettings settings;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        static const std::string key = "password_min_length=";
        if (line.compare(0, key.size(), key) != 0) continue;
        const std::string value = line.substr(key.size());
        // The prompt holds at most 255 bytes, so a longer minimum could never be met.
        if (value.empty() || value.size() > 3 || value.find_first_not_of("0123456789") != std::string::npos) continue;
        // One to three digits are left here, so stoi cannot throw: "012" gives 12, while "0" and
        // "300" fail the range test.
        const int n = std::stoi(value);
        if (n >= 1 && n <= 255) settings.min_password_length = n;
    }
    return settings;
}

LauncherSettings load_launcher_settings(const std::string& path) {
    std::string text;
    if (!read_text_file(path, text)) return {};
    return parse_launcher_settings(text);
}

}  // namespace kestova::shell
