// Writes a ribbon visual-check drawing as a PNG file, in a process of its own (the icon cache
// lives for the process, so every icon case runs here once).
//
//   ribbon_probe sheet|qa OUT.png WIDTH HEIGHT SCALE [VARIANT] [ICON_DIR]
//   ribbon_probe sheet OUT.png WIDTH HEIGHT SCALE named ICON_DIR [LIST...]
//
// VARIANT "-" (or absent) hands the qa drawing a NULL user. ICON_DIR sets the icon folder first.
// The "named" page of the sheet shows the icons of the icon lists (the programs' lists by default)
// from ICON_DIR, with a HEIGHT of 0 fitted to them.
// Exits 0 when the render answered 0, with its result code otherwise, 64 for bad usage.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "support/icon_lists.hpp"

namespace {

// The names of the lists, in order, each once.
std::vector<std::string> named_icons(const std::vector<std::string>& lists) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const auto& list : lists)
        for (auto& name : kstv::test::read_icon_list(list))
            if (seen.insert(name).second) names.push_back(name);
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: %s sheet|qa OUT.png WIDTH HEIGHT SCALE [VARIANT] [ICON_DIR]\n"
                     "       %s sheet OUT.png WIDTH HEIGHT SCALE named ICON_DIR [LIST...]\n",
                     argv[0], argv[0]);
        return 64;
    }
    const std::string what = argv[1];
    int32_t width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    const float scale = std::strtof(argv[5], nullptr);
    if (what == "sheet" && argc > 7 && std::strcmp(argv[6], "named") == 0) {
        kstv_ui_ribbon_set_icon_dir(argv[7]);
        const std::vector<std::string> names =
            named_icons(argc > 8 ? std::vector<std::string>(argv + 8, argv + argc) : kstv::test::split_icon_lists(KSTV_RIBBON_ICON_LISTS));
        std::vector<const char*> user;
        for (const auto& name : names) user.push_back(name.c_str());
        user.push_back(nullptr);
        if (height <= 0) {
            const float s = scale > 0 ? scale : 1.0f;
            const int32_t columns = std::max(1, static_cast<int32_t>(static_cast<float>(width) / (168 * s)));
            const int32_t rows = std::max<int32_t>(1, (static_cast<int32_t>(names.size()) + columns - 1) / columns);
            height = static_cast<int32_t>(static_cast<float>(rows) * 72 * s);
        }
        const kstv_result result =
            kstv_ui_render_to_png(kstv_ui_test_named_icon_sheet_draw, width, height, scale, user.data(), argv[2]);
        if (result != KSTV_OK) std::fprintf(stderr, "render failed: %d\n", result);
        return result;
    }
    int32_t variant = 0;
    void* user = nullptr;
    if (argc > 6 && std::strcmp(argv[6], "-") != 0) {
        variant = std::atoi(argv[6]);
        user = &variant;
    }
    if (argc > 7) kstv_ui_ribbon_set_icon_dir(argv[7]);
    kstv_paint_fn fn = what == "sheet" ? kstv_ui_icon_sheet_draw : what == "qa" ? kstv_ui_ribbon_qa_draw : nullptr;
    if (fn == nullptr) return 64;
    const kstv_result result = kstv_ui_render_to_png(fn, width, height, scale, user, argv[2]);
    if (result != KSTV_OK) std::fprintf(stderr, "render failed: %d\n", result);
    return result;
}
