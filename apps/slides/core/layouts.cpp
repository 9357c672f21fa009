// Layouts, the slide master and placeholders.
#include "presentation.hpp"

namespace kestova::slides {

namespace {

PlaceholderSpec spec(int32_t kind, const Rect& r) { return {kind, r.x, r.y, r.w, r.h}; }

}  // namespace

// Writes at most two entries and returns how many are valid. A layout other than 0 or 1 gives 0
// and leaves out untouched, so callers must loop by the count.
int32_t layout_placeholders(const SlideMaster& master, int32_t layout, PlaceholderSpec out[2]) {
    if (layout == 0) {
        out[0] = spec(0, master.title_slide_title);
        out[1] = spec(1, master.subtitle_rect);
        return 2;
    }
    if (layout == 1) {
        out[0] = spec(0, master.title_rect);
        out[1] = spec(2, master.body_rect);
        return 2;
    }
    return 0;
}

// Rebuilds the placeholders around the user's content: empty ones go first, then the kinds the
// layout wants and the slide lacks are added. From layout 0 to 1 an empty subtitle gives way to a
// body box, while a subtitle with text stays.
void Presentation::apply_layout(Slide* s) const {
    if (s == nullptr) return;
    // True only when the top byte is non-zero: 0xFF000000 is copied, 0x00FFFFFF is not.
    if (!s->has_background && master.background > 0x00FFFFFFu) {
        s->has_background = true;
        s->background = master.background;
    }
    std::vector<TextBox> kept;
    kept.reserve(s->boxes.size());
    for (TextBox& box : s->boxes)
        if (!(box.is_placeholder && box.text.empty() && box.placeholder_kind != 3)) kept.push_back(std::move(box));
    s->boxes = std::move(kept);

    PlaceholderSpec specs[2];
    const int32_t count = layout_placeholders(master, s->layout, specs);
    for (int32_t i = 0; i < count; ++i) {
        bool present = false;
        for (const TextBox& box : s->boxes) present = present || (box.is_placeholder && box.placeholder_kind == specs[i].kind);
        // A placeholder that was kept holds its place and size here; reset_slide is what moves it.
        if (present) continue;
        TextBox box;
        box.x = specs[i].x;
        box.y = specs[i].y;
        box.w = specs[i].w;
        box.h = specs[i].h;
        box.is_title = specs[i].kind == 0;
        box.is_placeholder = true;
        box.placeholder_kind = specs[i].kind;
        s->boxes.push_back(std::move(box));
    }
    for (TextBox& box : s->boxes) {
        if (!box.is_placeholder) continue;
        float forced = 0;
        if (box.placeholder_kind == 0) forced = master.title_size;
        else if (box.placeholder_kind == 1 || box.placeholder_kind == 2) forced = master.body_size;
        // Kind 3 leaves forced at 0 and so keeps its own size.
        if (forced > 0) box.font_size = forced;
    }
}

bool Presentation::set_layout(uint64_t index, int32_t layout) {
    Slide* s = slide(index);
    if (s == nullptr) return false;
    s->layout = layout;
    apply_layout(s);
    return true;
}

// The loop matters for placeholders with text, which apply_layout would leave where they are.
// Kinds the layout lacks keep their rectangle.
bool Presentation::reset_slide(uint64_t index) {
    Slide* s = slide(index);
    if (s == nullptr) return false;
    PlaceholderSpec specs[2];
    const int32_t count = layout_placeholders(master, s->layout, specs);
    for (TextBox& box : s->boxes) {
        if (!box.is_placeholder) continue;
        for (int32_t i = 0; i < count; ++i) {
            if (specs[i].kind != box.placeholder_kind) continue;
            box.x = specs[i].x;
            box.y = specs[i].y;
            box.w = specs[i].w;
            box.h = specs[i].h;
            box.is_title = box.placeholder_kind == 0;
            box.prompt.clear();  // back to the layout's prompt
            break;
        }
    }
    apply_layout(s);
    return true;
}

uint64_t Presentation::insert_slide(uint64_t index, int32_t layout) {
    // With five slides, index 2 gives 3, and 5 or more appends at 5; an empty deck gives 0.
    const uint64_t at = index < slides.size() ? index + 1 : slides.size();
    Slide fresh;
    fresh.layout = layout;
    apply_layout(&fresh);
    slides.insert(slides.begin() + static_cast<std::ptrdiff_t>(at), std::move(fresh));
    shift_shows_for_insert(at, 1);
    return at;
}

}  // namespace kestova::slides
