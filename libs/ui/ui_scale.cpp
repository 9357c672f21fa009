// Reading and writing the UI scale.
#include "ui_scale.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <locale>
#include <sstream>

#include "kstv_platform/folders.hpp"

namespace kestova::ui::internal {

namespace {

// The profile path limit of the system the suite was made for; longer values are not used.
constexpr std::size_t kMaxProfilePath = 260;
constexpr std::size_t kMaxEnvValue = 31;

float clamp_scale(double v) { return std::clamp(static_cast<float>(v), kMinUiScale, kMaxUiScale); }

// A C decimal read the way the C library's atof reads it in the C locale: leading blanks
// skipped, the longest number prefix taken, 0 for no number.
double read_decimal(std::istream& in) {
    in.imbue(std::locale::classic());
    double v = 0;
    if (!(in >> v)) return 0;
    return v;
}

}  // namespace

std::string ui_scale_path() {
    std::string home;
    if (auto v = kstv::platform::env("USERPROFILE"); v && !v->empty()) home = *v;
    else if (auto h = kstv::platform::env("HOME"); h) home = *h;
    if (home.empty() || home.size() >= kMaxProfilePath) return {};
    const std::string folder = home + "/.kestova";
    ::mkdir(folder.c_str(), 0755);  // an existing folder is fine
    return folder + "/ui_scale.txt";
}

float load_ui_scale() {
    if (auto v = kstv::platform::env("KESTOVA_UI_SCALE"); v && !v->empty() && v->size() <= kMaxEnvValue) {
        std::istringstream in(*v);
        const double d = read_decimal(in);
        if (d > 0) return clamp_scale(d);
    }
    const std::string path = ui_scale_path();
    if (!path.empty()) {
        std::ifstream in(path);
        if (in) {
            const double d = read_decimal(in);
            if (d > 0) return clamp_scale(d);
        }
    }
    return 1.0f;
}

void save_ui_scale(float scale) {
    const std::string path = ui_scale_path();
    if (path.empty()) return;
    std::ofstream out(path, std::ios::trunc);
    if (!out) return;
    out.imbue(std::locale::classic());
    out << scale;
}

}  // namespace kestova::ui::internal
