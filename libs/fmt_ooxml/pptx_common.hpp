// What the presentation reader and writer share: namespace and relationship identifiers, the
// project's own extension namespace, number parsing that never overflows, colours and the
// conversion between slide fractions and EMU.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace kestova::ooxml::pptx {

inline constexpr const char* kNsDrawing = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr const char* kNsRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kNsPresentation = "http://schemas.openxmlformats.org/presentationml/2006/main";
inline constexpr const char* kNsPackageRels = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char* kNsMarkupCompat = "http://schemas.openxmlformats.org/markup-compatibility/2006";
// Our own attributes on p:cNvPr and p:cTn live here; the slide root lists the prefix as ignorable,
// so a consumer that does not know it drops the attributes instead of rejecting the part.
inline constexpr const char* kNsKestova = "urn:kestova:presentation:2026";
inline constexpr const char* kKestovaPrefix = "kstv";

// The properties of a group's shape tree root (no offset, no extent).
inline constexpr const char* kGroupHeader =
    "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off "
    "x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" "
    "cy=\"0\"/></a:xfrm></p:grpSpPr>";

// An attribute value in decimal.
inline std::string num(int64_t value) { return std::to_string(value); }

// "…/officeDocument/2006/relationships/" + name.
std::string rel_type(std::string_view name);

// The three declarations every presentation part root carries (a, r, p), with a leading blank.
std::string root_namespaces();

// Slide size when the file or the caller gives none.
inline constexpr double kDefaultSlideCx = 9144000.0;
inline constexpr double kDefaultSlideCy = 6858000.0;

// Bounds of the schema's coordinate types (ST_Coordinate, ST_PositiveCoordinate).
inline constexpr int64_t kMaxCoordinate = 27273042316900LL;
inline constexpr int64_t kMinCoordinate = -27273042329600LL;

// Fraction of a slide dimension to EMU: non-finite counts as 0; positions may lie off the slide
// but within the coordinate range; sizes are at least 1.
int64_t fraction_to_emu(double fraction, double dimension);
int64_t fraction_to_emu_size(double fraction, double dimension);

// Leading decimal integer of `text` (blanks, sign, digits), saturated to the int32 range; 0 when
// there is none. `parsed` (optional) tells whether digits were found.
int32_t parse_int32(const char* text, bool* parsed = nullptr);
// The same in the 64-bit range.
int64_t parse_int64(const char* text, bool* parsed = nullptr);
// strtod of the leading part; 0 when nothing parses or the result is not finite.
double parse_double(const char* text);
// Hexadecimal digits (leading part), cut to 24 bits; 0 when there are none.
uint32_t parse_hex24(const char* text);

// Exactly six hexadecimal digits give 0xFF000000 | value; anything else 0.
uint32_t parse_hex_color(const char* text);
// Six upper-case hexadecimal digits of the low 24 bits.
std::string color_hex(uint32_t color);

// The lower-case text after the last '.' of a part name; "" when none.
std::string path_extension(const std::string& part_name);

// The first character is '1', or the value is exactly "true".
bool xml_true(const char* value);

// The element's qualified name is exactly `name`.
bool is(pugi::xml_node node, const char* name);
// One of our attributes: the namespaced form, else the unqualified form of older files.
pugi::xml_attribute kstv_attribute(pugi::xml_node node, const char* name);

}  // namespace kestova::ooxml::pptx
