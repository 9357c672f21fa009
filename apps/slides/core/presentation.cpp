/*
 * Implements the deck's moves, its bounds-checked slide access, a few whole-deck edits and the
 * mapping from a size in EMU to a slide size kind. Both moves take over the members first and then
 * run empty_out on the source, so the source can be reused as a deck without slides. Edits to one
 * slide go through slide(), whose null result stands for an index out of range.
 */
#include "presentation.hpp"

#include <cmath>
#include <utility>

namespace kestova::slides {

namespace {

// Leaves a moved-from presentation empty: no slides, shows or strings, the slide size kept.
void empty_out(Presentation& p) {
    // The standard leaves a moved-from container valid but with unspecified contents, so each is
    // cleared explicitly.
    p.slides.clear();
    p.custom_shows.clear();
    p.trailing_sections.clear();
    p.backdrops.clear();
    p.theme.name.clear();
}

}  // namespace

Presentation::Presentation(Presentation&& other) noexcept
    : slides(std::move(other.slides)),
      theme(std::move(other.theme)),
      master(std::move(other.master)),
      properties(std::move(other.properties)),
      slide_width_emu(other.slide_width_emu),
      slide_height_emu(other.slide_height_emu),
      custom_shows(std::move(other.custom_shows)),
      trailing_sections(std::move(other.trailing_sections)) {
    // Has to precede empty_out, which clears the source's backdrops.
    backdrops = std::move(other.backdrops);
    empty_out(other);
}

Presentation& Presentation::operator=(Presentation&& other) noexcept {
    // Without this check a self-move would reach empty_out and wipe the deck's own slides.
    if (this == &other) return *this;
    slides = std::move(other.slides);
    theme = std::move(other.theme);
    master = std::move(other.master);
    properties = std::move(other.properties);
    slide_width_emu = other.slide_width_emu;
    slide_height_emu = other.slide_height_emu;
    custom_shows = std::move(other.custom_shows);
    trailing_sections = std::move(other.trailing_sections);
    backdrops = std::move(other.backdrops);
    empty_out(other);
    return *this;
}

// The pointer goes into the vector, so adding or removing slides can invalidate it.
Slide* Presentation::slide(uint64_t index) { return index < slides.size() ? &slides[index] : nullptr; }

const Slide* Presentation::slide(uint64_t index) const { return index < slides.size() ? &slides[index] : nullptr; }

uint64_t Presentation::add_blank_slide() {
    slides.emplace_back();
    return slides.size() - 1;
}

bool Presentation::set_transition(uint64_t index, int32_t kind) {
    Slide* s = slide(index);
    if (s == nullptr) return false;
    s->transition = kind;
    // Kind 0 turns the transition off; direction, duration and sound keep their values.
    s->has_transition = kind != 0;
    return true;
}

void Presentation::set_slide_size(int64_t width, int64_t height) {
    if (width > 0) slide_width_emu = width;
    if (height > 0) slide_height_emu = height;
}

void Presentation::clear_slides() {
    slides.clear();
    trailing_sections.clear();
}

// Counts the slides' picture lists only, leaving out background_picture and the backdrops.
uint64_t Presentation::picture_pixel_count() const {
    uint64_t total = 0;
    for (const Slide& s : slides)
        for (const Picture& p : s.pictures) total += p.pixels.size();
    return total;
}

int32_t slide_size_kind_of(int64_t width_emu, int64_t height_emu, int32_t current) {
    if (width_emu <= 0 || height_emu <= 0) return current;
    const double r = static_cast<double>(height_emu) / static_cast<double>(width_emu);
    // The two bands, 0.73 to 0.77 and 0.605 to 0.645, do not overlap, so the order of the tests
    // does not matter. 12192000 x 6858000 gives 0.5625, outside both, hence 0.
    if (std::fabs(r - 0.75) < 0.02) return 1;
    if (std::fabs(r - 0.625) < 0.02) return 2;
    return 0;
}

}  // namespace kestova::slides
