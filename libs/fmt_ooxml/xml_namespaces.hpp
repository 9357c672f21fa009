// Elements and attributes found by namespace and local name, whatever prefix a part gives them:
// producers differ (one writes <xdr:wsDr>, another a default namespace), and a prefix means
// nothing until its declaration is looked up.
#pragma once

#include <pugixml.hpp>

#include <initializer_list>
#include <string_view>

namespace kestova::ooxml {

inline constexpr std::string_view kNsSpreadsheet = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kNsRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kNsPackageRelationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view kNsDrawingMain = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view kNsSheetDrawing =
    "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
inline constexpr std::string_view kNsChart = "http://schemas.openxmlformats.org/drawingml/2006/chart";
inline constexpr std::string_view kNsContentTypes = "http://schemas.openxmlformats.org/package/2006/content-types";

// The text after the prefix's colon, or the whole name.
std::string_view local_name(std::string_view qualified);
// The namespace of an element: its prefix's (or the default) declaration on it or an ancestor; ""
// when none is declared.
std::string_view namespace_of(pugi::xml_node element);
bool is_element(pugi::xml_node node, std::string_view ns, std::string_view local);
// The first child element, or the next sibling element after `after`, with that name.
pugi::xml_node child_element(pugi::xml_node parent, std::string_view ns, std::string_view local);
pugi::xml_node next_element(pugi::xml_node after, std::string_view ns, std::string_view local);
// A path of children in one namespace ("graphic", "graphicData"), each the first of its name.
pugi::xml_node descend(pugi::xml_node from, std::string_view ns, std::initializer_list<std::string_view> path);
// An attribute in a namespace (unprefixed attributes are in none: ask with "").
pugi::xml_attribute attribute_ns(pugi::xml_node element, std::string_view ns, std::string_view local);

// Every child element with that name, in document order.
class ElementRange {
public:
    ElementRange(pugi::xml_node parent, std::string_view ns, std::string_view local)
        : first_(child_element(parent, ns, local)), ns_(ns), local_(local) {}
    class iterator {
    public:
        iterator(pugi::xml_node at, std::string_view ns, std::string_view local) : at_(at), ns_(ns), local_(local) {}
        pugi::xml_node operator*() const { return at_; }
        iterator& operator++() {
            at_ = next_element(at_, ns_, local_);
            return *this;
        }
        bool operator!=(const iterator& other) const { return at_ != other.at_; }

    private:
        pugi::xml_node at_;
        std::string_view ns_, local_;
    };
    iterator begin() const { return {first_, ns_, local_}; }
    iterator end() const { return {pugi::xml_node(), ns_, local_}; }

private:
    pugi::xml_node first_;
    std::string_view ns_, local_;
};

inline ElementRange elements(pugi::xml_node parent, std::string_view ns, std::string_view local) {
    return {parent, ns, local};
}

}  // namespace kestova::ooxml
