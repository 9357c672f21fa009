// The drawing order of a slide's elements across their kinds: what a file or the inserts put in
// `order`, completed by the elements it does not name. Indices in `order` are positions in each
// kind's list; an entry past its list's end names nothing and is passed over.
#include <algorithm>

#include "presentation.hpp"

namespace kestova::slides {

namespace {

constexpr ElementKind kDefaultLayers[] = {ElementKind::picture, ElementKind::shape,    ElementKind::table,
                                          ElementKind::media,   ElementKind::object,   ElementKind::word_art,
                                          ElementKind::chart,   ElementKind::box};

}  // namespace

size_t Slide::element_count(ElementKind kind) const {
    switch (kind) {
    case ElementKind::box: return boxes.size();
    case ElementKind::shape: return shapes.size();
    case ElementKind::picture: return pictures.size();
    case ElementKind::table: return tables.size();
    case ElementKind::media: return media.size();
    case ElementKind::object: return objects.size();
    case ElementKind::word_art: return word_arts.size();
    case ElementKind::chart: return charts.size();
    }
    return 0;
}

std::vector<ElementRef> Slide::drawing_order() const {
    std::vector<std::vector<bool>> named(std::size(kDefaultLayers));
    for (const ElementKind kind : kDefaultLayers) named[static_cast<size_t>(kind)].assign(element_count(kind), false);
    std::vector<ElementRef> out;
    for (const ElementRef& ref : order) {
        const size_t k = static_cast<size_t>(ref.kind);
        if (k >= named.size() || ref.index >= named[k].size() || named[k][ref.index]) continue;
        named[k][ref.index] = true;
        out.push_back(ref);
    }
    for (const ElementKind kind : kDefaultLayers) {
        const std::vector<bool>& seen = named[static_cast<size_t>(kind)];
        for (size_t i = 0; i < seen.size(); ++i)
            if (!seen[i]) out.push_back({kind, static_cast<uint32_t>(i)});
    }
    return out;
}

void Slide::raise_to_top(ElementKind kind, size_t index) {
    if (index >= element_count(kind)) return;
    order = drawing_order();
    const ElementRef ref{kind, static_cast<uint32_t>(index)};
    order.erase(std::remove(order.begin(), order.end(), ref), order.end());
    order.push_back(ref);
}

void Slide::forget_element(ElementKind kind, size_t index) {
    if (order.empty()) return;
    std::vector<ElementRef> kept;
    kept.reserve(order.size());
    for (ElementRef ref : order) {
        if (ref.kind == kind) {
            if (ref.index == index) continue;
            if (ref.index > index) --ref.index;
        }
        kept.push_back(ref);
    }
    order = std::move(kept);
}

}  // namespace kestova::slides
