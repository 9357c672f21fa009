// Finding installed font files through fontconfig: a family in a style, the face that holds a
// character the family lacks, and the families tried for the interface face. The screen's
// typefaces and the PDF writer's embedded fonts both resolve through these rules, so a document
// prints in the faces it shows. Its own static target, kstv_platform_fonts, so that only the
// libraries that draw text link fontconfig. Safe to call from any thread.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace kstv::platform {

// One face of an installed font file.
struct FontFile {
    std::string path;
    int index = 0;       // face index within the file (collections hold several)
    std::string family;  // the family name fontconfig gives first for it
};

// The family in the style (bold, italic), or nothing when fontconfig's best match is another
// family: a family resolves only to itself or to an alias the font configuration binds as
// strongly as the name (its metric-compatible aliases, "Arial" to "Liberation Sans"); the weak
// generic fallbacks after them would change a document's widths. Only scalable faces.
std::optional<FontFile> match_font_family(const char* family, bool bold, bool italic);

// An installed scalable face in the style whose character set holds `code`, as fontconfig ranks
// them; nothing when no installed face has it.
std::optional<FontFile> match_font_character(char32_t code, bool bold, bool italic);

// The alphabetically first installed scalable family, the last resort of the interface face, in
// an order that does not depend on the font folders' listing order; "" when there is none.
std::string first_installed_font_family();

// The families tried in this order for the interface face before the first installed one.
std::span<const char* const> ui_font_families();

}  // namespace kstv::platform
