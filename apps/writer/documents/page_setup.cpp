// The page setup form and the paper sizes behind the page geometry.
#include <algorithm>

#include "app_shell/default_log.hpp"
#include "editor_aids.hpp"

namespace kestova::writer {

// A page_size other than 1 or 2 gets 816 by 1056, so an out-of-range value still has a size. The
// orientation is not applied here: the height is the larger number in all three cases. Either
// pointer may be null when the caller needs one dimension.
void paper_size_px(const TextEditor& e, int32_t* width, int32_t* height) {
    int32_t w = 816, h = 1056;
    if (e.page_size == 1) w = 794, h = 1123;
    else if (e.page_size == 2) w = 816, h = 1344;
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

void page_setup(TextEditor& e) {
    if (e.window == nullptr) return;
    kstv_ui_form_field fields[3]{};
    fields[0].kind = 2;
    fields[0].label = e.tr("paper_size");
    fields[0].choices = e.tr("letter_8_5x11");
    // Clamped on the way in as well as on the way out, so a stored 7 selects choice 2.
    fields[0].selected = std::clamp(e.page_size, 0, 2);
    fields[1].kind = 2;
    fields[1].label = e.tr("orientation");
    fields[1].choices = e.tr("portrait_landscape");
    fields[1].selected = std::clamp(e.orientation, 0, 1);
    fields[2].kind = 2;
    fields[2].label = e.tr("margins");
    fields[2].choices =
        e.tr("normal_1in_narrow");
    fields[2].selected = std::clamp(e.margins, 0, 2);
    // The editor is first written below this return, so a zero result keeps the old setup.
    if (kstv_ui_form_dialog(e.window, e.tr("page_setup"), fields, 3) == 0) return;
    e.page_size = std::clamp(fields[0].selected, 0, 2);
    e.orientation = std::clamp(fields[1].selected, 0, 1);
    e.margins = std::clamp(fields[2].selected, 0, 2);
    // Cached layouts were made for the old geometry and must go before the repaint.
    e.layout_cache.clear();
    app::default_log().info("page_setup paper={} orient={} margins={}", e.page_size, e.orientation, e.margins);
    e.repaint();
}

// The result counts from one: a style found at index 2 gives 3, and a new one gives the size after
// the push, which is its own number. A second call finds the first one's style.
int32_t ensure_emphasis_style(TextEditor& e) {
    for (size_t i = 0; i < e.char_styles.size(); ++i)
        if (e.char_styles[i].name == "Emphasis") return static_cast<int32_t>(i) + 1;
    TextEditor::CharStyle style;
    style.name = "Emphasis";
    style.fmt.flags = records::kItalic;
    e.char_styles.push_back(style);
    return static_cast<int32_t>(e.char_styles.size());
}

}  // namespace kestova::writer
