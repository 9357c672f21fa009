// The Accessibility Check command ("review.accesscheck", "review.accessibility",
// "AccessibilityCheck"): the issues in one list, or a box saying there are none. The deck is only
// read.
#include "accessibility.hpp"

#include "assist_records.hpp"
#include "main_window.hpp"
#include "ui_language.hpp"

namespace kestova::slides {

namespace {

// The comparison is strict, so a ratio of exactly 4.5 passes.
constexpr double kMinimumContrast = 4.5;

// Blanks count as text: a box holding a single space is not empty here.
bool has_text(const TextBox& box) { return !box.text.empty(); }

}  // namespace

std::vector<std::string> accessibility_issues(const Presentation& deck,
                                              const std::function<uint32_t(const Slide&)>& background, bool spanish) {
    // This is a free function without a window, so the language comes in as a parameter and the
    // lookup is bound to it here.
    const auto tr = [spanish](const char* key) { return ui_text(spanish, key); };
    std::vector<std::string> issues;
    if (deck.properties.title.empty())
        issues.push_back(tr("document_no_title"));
    // n is the number shown to the user, from 1; the deck is indexed from 0.
    for (size_t n = 1; n <= deck.slides.size(); ++n) {
        const Slide* slide = deck.slide(n - 1);
        if (slide == nullptr) continue;
        const std::string prefix = fill_ui_text(tr("slide_number"), {{"number", std::to_string(n)}}) + ": ";
        if (slide->boxes.empty() && slide->shapes.empty() && slide->pictures.empty() && slide->tables.empty() &&
            slide->media.empty()) {
            issues.push_back(prefix + tr("empty_slide"));
            // An empty slide gets this one issue only; going on would also report its missing
            // title.
            continue;
        }
        bool titled = false, any_text = false;
        for (const TextBox& box : slide->boxes) {
            // A title box without text does not count as a title, so an untouched placeholder is
            // still reported.
            titled = titled || (box.is_title && has_text(box));
            any_text = any_text || has_text(box);
        }
        if (!titled) issues.push_back(prefix + tr("no_slide_title"));
        if ((!slide->pictures.empty() || !slide->media.empty()) && !any_text)
            issues.push_back(prefix + tr("media_without_text"));
        const uint32_t back = background(*slide);
        for (const TextBox& box : slide->boxes) {
            if (!has_text(box)) continue;
            // A box without its own colour is drawn in the theme's. The top byte is forced to FF,
            // so 0x00333333 is compared as the opaque 0xFF333333. The other side is the slide's
            // one background colour, even where the box lies over a shape or picture.
            const uint32_t text = (box.has_color ? box.color : deck.theme.text_color) | 0xFF000000u;
            if (contrast_ratio(text, back) < kMinimumContrast) {
                issues.push_back(prefix + tr("low_contrast_text"));
                break;  // one contrast issue a slide
            }
        }
    }
    return issues;
}

void MainWindow::check_accessibility() {
    if (window == nullptr) return;
    const std::vector<std::string> issues =
        accessibility_issues(deck, [this](const Slide& s) { return slide_background_color(&s); }, spanish);
    const char* title = tr("accessibility_check");
    if (issues.empty()) {
        kstv_ui_message_box(window, title, tr("no_accessibility_issues"));
        return;
    }
    // The rows point into the strings of issues, which must stay unchanged until the dialog
    // returns.
    std::vector<const char*> rows;
    for (const std::string& issue : issues) rows.push_back(issue.c_str());
    kstv_ui_list_dialog(window, title, rows.data(), static_cast<int32_t>(rows.size()), 0, nullptr);
}

}  // namespace kestova::slides
