// Writes a ribbon visual-check drawing as a PNG file, in a process of its own (the icon cache
// lives for the process, so every icon case runs here once).
//
//   ribbon_probe sheet|qa OUT.png WIDTH HEIGHT SCALE [VARIANT] [ICON_DIR]
//
// VARIANT "-" (or absent) hands the qa drawing a NULL user. ICON_DIR sets the icon folder first.
// Exits 0 when the render answered 0, with its result code otherwise, 64 for bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kstv_ui.h"

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s sheet|qa OUT.png WIDTH HEIGHT SCALE [VARIANT] [ICON_DIR]\n", argv[0]);
        return 64;
    }
    const std::string what = argv[1];
    const int32_t width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    const float scale = std::strtof(argv[5], nullptr);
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
