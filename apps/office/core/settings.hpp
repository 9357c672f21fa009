// The launcher's settings: "launcher.cfg" in its data folder, lines "name=value" (others ignored).
// The launcher reads it at start and never writes it.
//   password_min_length=N  the fewest characters a new password may have (1 to 255; default 8)
#pragma once

#include <string>

namespace kestova::shell {

inline constexpr int kDefaultMinPasswordLength = 8;

struct LauncherSettings {
    int min_password_length = kDefaultMinPasswordLength;
};

// "<launcher_data_dir()>/launcher.cfg".
std::string launcher_settings_path();

// The settings in the text of the file; a value out of range or not a number keeps the default.
LauncherSettings parse_launcher_settings(const std::string& text);
LauncherSettings load_launcher_settings(const std::string& path);

}  // namespace kestova::shell
