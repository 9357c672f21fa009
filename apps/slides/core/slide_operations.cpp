// Slide operations of the model: delete, duplicate, move, expand, the sample deck, and the custom
// shows kept on the same slides through all of them.
#include <algorithm>
#include <iterator>
#include <string>

#include "presentation.hpp"
#include "ui_language.hpp"

namespace kestova::slides {

// Keeps every show entry on the slide it named before an insert: entries at or past the insertion
// point move up by the number of new slides. With at = 2 and count = 1, entries 0, 2, 3 become 0,
// 3, 4. Callers insert into `slides` themselves and then call this with the same position.
void Presentation::shift_shows_for_insert(uint64_t at, uint64_t count) {
    for (CustomShow& show : custom_shows)
        for (uint64_t& index : show.slide_indices)
            if (index >= at) index += count;
}

bool Presentation::delete_slide(uint64_t index) {
    // The last remaining slide is refused, so a delete cannot leave the deck empty.
    if (index >= slides.size() || slides.size() < 2) return false;
    // Its sections go on at the next slide, before that slide's own, which leaves them empty when
    // it starts some.
    std::vector<DeckSection> sections = std::move(slides[index].sections);
    // The reference has to be taken and filled before the erase below: at this point the next
    // slide is still at index + 1, and it carries the merged sections with it when it moves down
    // one place.
    std::vector<DeckSection>& next = index + 1 < slides.size() ? slides[index + 1].sections : trailing_sections;
    next.insert(next.begin(), std::make_move_iterator(sections.begin()), std::make_move_iterator(sections.end()));
    slides.erase(slides.begin() + static_cast<std::ptrdiff_t>(index));
    for (CustomShow& show : custom_shows) {
        // Repeated entries of the deleted slide all drop out, and later ones follow their slides
        // down. Deleting slide 2 turns 0, 2, 3, 2 into 0, 2. A show that named just this slide
        // stays in the list with no entries.
        std::vector<uint64_t> kept;
        kept.reserve(show.slide_indices.size());
        for (const uint64_t entry : show.slide_indices) {
            if (entry == index) continue;
            kept.push_back(entry > index ? entry - 1 : entry);
        }
        show.slide_indices = std::move(kept);
    }
    return true;
}

// Returns the index of the copy, or -1 when there is no such slide.
int64_t Presentation::duplicate_slide(uint64_t index) {
    if (index >= slides.size()) return -1;
    Slide copy = slides[index];
    copy.sections.clear();  // the copy goes on in the original's section
    slides.insert(slides.begin() + static_cast<std::ptrdiff_t>(index + 1), std::move(copy));
    // Shifting from index + 1 leaves entries for the original where they are, so the copy itself
    // joins no show.
    shift_shows_for_insert(index + 1, 1);
    return static_cast<int64_t>(index + 1);
}

// Returns the index where the slide ends up, which may be lower than the one asked for, or -1 for
// a bad `from`.
int64_t Presentation::move_slide(uint64_t from, uint64_t to) {
    if (from >= slides.size()) return -1;
    // The check above proves that the deck is not empty, so size - 1 cannot wrap around.
    to = std::min<uint64_t>(to, slides.size() - 1);
    if (from == to) return static_cast<int64_t>(from);
    Slide moving = std::move(slides[from]);
    slides.erase(slides.begin() + static_cast<std::ptrdiff_t>(from));
    // `to` is the final position, counted with the slide already taken out. The largest clamped
    // value equals the shortened vector's size, which makes this a valid insert at the end.
    slides.insert(slides.begin() + static_cast<std::ptrdiff_t>(to), std::move(moving));
    for (CustomShow& show : custom_shows)
        for (uint64_t& entry : show.slide_indices) {
            // The slides between the two positions close the gap by one step towards `from`.
            // Moving 1 to 3 maps entry 1 to 3, 2 to 1 and 3 to 2, while 0 and 4 stay.
            if (entry == from) entry = to;
            else if (from < to && entry > from && entry <= to) --entry;
            else if (to < from && entry >= to && entry < from) ++entry;
        }
    return static_cast<int64_t>(to);
}

namespace {

// The first body placeholder of a slide, or null.
template <typename SlideT>
auto first_body(SlideT& s) -> decltype(&s.boxes[0]) {
    // The pointer returned goes into the slide's own box vector, so it holds until that vector or
    // the slide's place in the deck changes.
    for (auto& box : s.boxes)
        if (box.is_placeholder && box.placeholder_kind == 2) return &box;
    return nullptr;
}

// The non-empty lines of a text, carriage returns dropped.
std::vector<std::string> body_lines(const std::string& text) {
    // "a\r\n\nb" gives "a" and "b". A line made of spaces is not empty here and counts.
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line.push_back(c);
        }
    }
    // The last line need not end in a newline.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

// Applies the same tests as expand_slide, so the number is how many slides that call would add.
// The first line stays on the slide, hence the minus one.
uint64_t Presentation::expandable_lines(uint64_t index) const {
    const Slide* s = slide(index);
    if (s == nullptr) return 0;
    const TextBox* body = first_body(*s);
    if (body == nullptr || body->text.empty()) return 0;
    const size_t lines = body_lines(body->text).size();
    return lines < 2 ? 0 : lines - 1;
}

uint64_t Presentation::expand_slide(uint64_t index) {
    Slide* s = slide(index);
    if (s == nullptr) return 0;
    TextBox* body = first_body(*s);
    if (body == nullptr || body->text.empty()) return 0;
    const std::vector<std::string> lines = body_lines(body->text);
    if (lines.size() < 2) return 0;
    // All changes to the original slide come before the first insert, because inserting into
    // `slides` can reallocate it and leave `s` and `body` dangling. The runs go together with the
    // text they belonged to.
    body->text = lines[0];
    body->runs.clear();
    for (size_t i = 1; i < lines.size(); ++i) {
        Slide fresh;
        fresh.layout = 1;
        apply_layout(&fresh);
        for (TextBox& box : fresh.boxes)
            if (box.placeholder_kind == 0) {
                box.text = lines[i];
                break;
            }
        const uint64_t at = index + i;
        slides.insert(slides.begin() + static_cast<std::ptrdiff_t>(at), std::move(fresh));
        shift_shows_for_insert(at, 1);
    }
    return lines.size() - 1;
}

namespace {

TextBox placeholder(int32_t kind, float x, float y, float w, float h, std::string text) {
    TextBox box;
    box.x = x;
    box.y = y;
    box.w = w;
    box.h = h;
    box.text = std::move(text);
    box.is_placeholder = true;
    box.placeholder_kind = kind;
    // Kind 0 is the title placeholder, and the flag is derived from it so that the two agree.
    box.is_title = kind == 0;
    return box;
}

Shape sample_shape(int32_t kind, float x, float y, float w, float h, uint32_t fill, uint32_t line) {
    Shape shape;
    shape.kind = kind;
    shape.x = x;
    shape.y = y;
    shape.w = w;
    shape.h = h;
    shape.fill = fill;
    shape.line = line;
    shape.line_width = 2;
    return shape;
}

}  // namespace

// Replaces the slides of the deck with three in the chosen language. Positions are fractions of
// the slide: a box at 0.12 that is 0.76 wide leaves 0.12 free on either side.
void Presentation::build_sample_deck(bool spanish) {
    const auto text = [spanish](const char* key) { return ui_text(spanish, key); };
    clear_slides();
    Slide first;
    first.layout = 0;
    first.boxes.push_back(placeholder(0, 0.12f, 0.34f, 0.76f, 0.18f, text("sample.title")));
    first.boxes.push_back(placeholder(1, 0.12f, 0.56f, 0.76f, 0.10f, text("sample.subtitle")));
    first.notes = text("sample.notes");
    slides.push_back(std::move(first));

    Slide second;
    second.layout = 1;
    second.boxes.push_back(placeholder(0, 0.08f, 0.08f, 0.84f, 0.14f, text("sample.goals_title")));
    second.boxes.push_back(placeholder(2, 0.10f, 0.28f, 0.80f, 0.60f, text("sample.goals_body")));
    slides.push_back(std::move(second));

    Slide third;
    third.layout = 1;
    third.boxes.push_back(placeholder(0, 0.08f, 0.08f, 0.84f, 0.14f, text("sample.next_title")));
    third.boxes.push_back(placeholder(2, 0.10f, 0.28f, 0.80f, 0.50f, text("sample.next_body")));
    third.shapes.push_back(sample_shape(1, 0.66f, 0.30f, 0.24f, 0.24f, 0x33D0843C, 0xFFD0843C));
    third.shapes.push_back(sample_shape(0, 0.70f, 0.62f, 0.20f, 0.12f, 0x224F81BD, 0xFF4F81BD));
    slides.push_back(std::move(third));
}

}  // namespace kestova::slides
