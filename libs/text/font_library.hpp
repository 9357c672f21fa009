// The process-wide FreeType library and the lock that serialises face creation and destruction.
#pragma once

#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace kestova::text::internal {

class FontLibrary {
public:
    // The shared library, started on first use (once, whichever thread comes first); null when
    // FreeType cannot be started.
    static FontLibrary* get();

    FT_Library ft() const { return ft_; }
    // Held while a FreeType face or its HarfBuzz font is created or destroyed.
    std::mutex& lock() { return lock_; }

    ~FontLibrary();

private:
    FontLibrary() = default;
    FT_Library ft_ = nullptr;
    std::mutex lock_;
};

}  // namespace kestova::text::internal
