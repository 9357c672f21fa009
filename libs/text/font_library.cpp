#include "font_library.hpp"

#include <memory>

namespace kestova::text::internal {

FontLibrary* FontLibrary::get() {
    // A function-local static is initialised exactly once even under concurrent first calls.
    static const std::unique_ptr<FontLibrary> library = [] {
        std::unique_ptr<FontLibrary> made(new FontLibrary());
        if (FT_Init_FreeType(&made->ft_) != 0) made.reset();
        return made;
    }();
    return library.get();
}

FontLibrary::~FontLibrary() {
    if (ft_ != nullptr) FT_Done_FreeType(ft_);
}

}  // namespace kestova::text::internal
