// The accessibility check: a missing document title, empty slides, slides without a title,
// pictures or media on slides without text, and text below the 4.5:1 contrast of WCAG 2.0 against
// the slide's background as the editor paints it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "presentation.hpp"

namespace kestova::slides {

// The issues of the deck in the order they are found, in Spanish or English ("Slide 3: no slide
// title."). `background` gives a slide's background colour (the view mode applied); comments,
// WordArt and embedded objects are not looked at, so a slide holding only those is empty.
std::vector<std::string> accessibility_issues(const Presentation& deck,
                                              const std::function<uint32_t(const Slide&)>& background, bool spanish);

}  // namespace kestova::slides
