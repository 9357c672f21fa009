// Slide objects: adding shapes and pictures, the painting order of shapes, and shape groups.
#include <algorithm>

#include "presentation.hpp"

namespace kestova::slides {

// Returns the shape's index, or -1 without such a slide. The shape must be in the list before
// raise_to_top, which is given its index to place it above the slide's other objects.
int64_t Presentation::add_shape(uint64_t s, const Shape& shape) {
    Slide* target = slide(s);
    if (target == nullptr) return -1;
    target->shapes.push_back(shape);
    target->raise_to_top(ElementKind::shape, target->shapes.size() - 1);
    return static_cast<int64_t>(target->shapes.size() - 1);
}

// The index counts pictures only: the first picture gets 0 even on a slide that already has
// shapes.
int64_t Presentation::add_picture(uint64_t s, const Picture& picture) {
    Slide* target = slide(s);
    if (target == nullptr) return -1;
    target->pictures.push_back(picture);
    target->raise_to_top(ElementKind::picture, target->pictures.size() - 1);
    return static_cast<int64_t>(target->pictures.size() - 1);
}

bool Presentation::bring_shape_forward(uint64_t s, uint64_t i) {
    Slide* target = slide(s);
    // Writing i + 1 instead of size() - 1 keeps an empty list from wrapping to a huge number.
    // False also covers a shape already in front, so callers can tell that nothing changed.
    if (target == nullptr || i + 1 >= target->shapes.size()) return false;
    // Later shapes are painted over earlier ones. The moved shape now has index i + 1, so an index
    // held by the caller must follow it.
    std::swap(target->shapes[i], target->shapes[i + 1]);
    return true;
}

bool Presentation::bring_shape_to_front(uint64_t s, uint64_t i) {
    Slide* target = slide(s);
    if (target == nullptr || i + 1 >= target->shapes.size()) return false;
    auto& shapes = target->shapes;
    // A rotation keeps the other shapes in their order, which a swap with the last would not: A B
    // C D with i = 1 becomes A C D B.
    std::rotate(shapes.begin() + static_cast<std::ptrdiff_t>(i), shapes.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                shapes.end());
    return true;
}

bool Presentation::send_shape_backward(uint64_t s, uint64_t i) {
    Slide* target = slide(s);
    if (target == nullptr || i == 0 || i >= target->shapes.size()) return false;
    std::swap(target->shapes[i], target->shapes[i - 1]);
    return true;
}

bool Presentation::send_shape_to_back(uint64_t s, uint64_t i) {
    Slide* target = slide(s);
    if (target == nullptr || i == 0 || i >= target->shapes.size()) return false;
    auto& shapes = target->shapes;
    // Only the part up to i is rotated: A B C D with i = 2 becomes C A B D, and shapes above i
    // keep their place.
    std::rotate(shapes.begin(), shapes.begin() + static_cast<std::ptrdiff_t>(i),
                shapes.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return true;
}

// Group id 0 means ungrouped, so ids start at 1. They are unique within one slide only: shapes
// with ids 0, 2, 2 and 5 give 6.
int32_t Presentation::next_group_id(uint64_t s) const {
    const Slide* target = slide(s);
    if (target == nullptr) return 1;
    int32_t largest = 0;
    for (const Shape& shape : target->shapes) largest = std::max(largest, shape.group_id);
    return largest + 1;
}

int32_t Presentation::group_shapes(uint64_t s, const std::vector<int32_t>& indices) {
    Slide* target = slide(s);
    if (target == nullptr) return 0;
    const auto valid = [&](int32_t i) { return i >= 0 && static_cast<uint64_t>(i) < target->shapes.size(); };
    // Indices outside the list are passed over, not treated as an error: {0, 2, 9} on a slide of
    // four shapes groups 0 and 2. With fewer than two valid entries nothing changes and 0 is
    // returned.
    if (std::count_if(indices.begin(), indices.end(), valid) < 2) return 0;
    const int32_t id = next_group_id(s);
    for (const int32_t i : indices)
        if (valid(i)) target->shapes[static_cast<size_t>(i)].group_id = id;
    return id;
}

bool Presentation::ungroup_shapes(uint64_t s, uint64_t i) {
    Slide* target = slide(s);
    if (target == nullptr || i >= target->shapes.size()) return false;
    // The id is copied because the loop below also zeroes this shape; compared through a
    // reference, later members would no longer match.
    const int32_t id = target->shapes[i].group_id;
    if (id == 0) return false;
    for (Shape& shape : target->shapes)
        if (shape.group_id == id) shape.group_id = 0;
    return true;
}

}  // namespace kestova::slides
