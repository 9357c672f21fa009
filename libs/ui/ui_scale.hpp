// The user's UI zoom: KESTOVA_UI_SCALE, else the scale file in the profile's ".kestova" folder.
#pragma once

#include <string>

namespace kestova::ui::internal {

constexpr float kMinUiScale = 0.6f;
constexpr float kMaxUiScale = 2.0f;

// The scale file's path; its folder is created whenever the path is computed. Empty when the
// profile folder ($USERPROFILE, else $HOME) is unset, empty or 260 characters or longer.
std::string ui_scale_path();

// KESTOVA_UI_SCALE (1 to 31 characters, a number above 0), else the file's number above 0, each
// kept within 0.6 .. 2.0; else 1.0. Numbers are read locale-free.
float load_ui_scale();

// Writes the scale with at most six significant digits ("1.331", "2"), locale-free; a file that
// cannot be written is silently skipped. The environment variable is never written.
void save_ui_scale(float scale);

}  // namespace kestova::ui::internal
