/*
 * Finds elements and attributes of a pugixml tree by namespace and local name. A qualified name is
 * split at its first colon, and its prefix is resolved by walking from the node up through its
 * ancestors. The child, sibling and path lookups all rest on is_element, and a lookup that finds
 * nothing gives a null node or attribute, which tests false.
 */
#include "xml_namespaces.hpp"

#include <string>

namespace kestova::ooxml {

namespace {

std::string_view prefix_of(std::string_view qualified) {
    const std::size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
}

// The declaration of `prefix` ("" for the default namespace) in scope at `node`.
std::string_view declared(pugi::xml_node node, std::string_view prefix) {
    std::string name = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    // The nearest declaration wins. An empty xmlns="" counts as found too, so an inner element can
    // undo an outer default namespace.
    for (; node && node.type() == pugi::node_element; node = node.parent())
        if (const pugi::xml_attribute a = node.attribute(name.c_str())) return a.value();
    // The one prefix bound by definition.
    if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
    return {};
}

}  // namespace

std::string_view local_name(std::string_view qualified) {
    const std::size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::string_view namespace_of(pugi::xml_node element) { return declared(element, prefix_of(element.name())); }

bool is_element(pugi::xml_node node, std::string_view ns, std::string_view local) {
    // The namespace is compared last because it takes a walk up the ancestors.
    return node.type() == pugi::node_element && local_name(node.name()) == local && namespace_of(node) == ns;
}

pugi::xml_node child_element(pugi::xml_node parent, std::string_view ns, std::string_view local) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (is_element(c, ns, local)) return c;
    return {};
}

pugi::xml_node next_element(pugi::xml_node after, std::string_view ns, std::string_view local) {
    for (pugi::xml_node c = after.next_sibling(); c; c = c.next_sibling())
        if (is_element(c, ns, local)) return c;
    return {};
}

pugi::xml_node descend(pugi::xml_node from, std::string_view ns, std::initializer_list<std::string_view> path) {
    for (const std::string_view step : path) {
        // A step without a match leaves a null node, which is returned as the result; an empty
        // path returns `from` itself.
        if (!from) break;
        from = child_element(from, ns, step);
    }
    return from;
}

pugi::xml_attribute attribute_ns(pugi::xml_node element, std::string_view ns, std::string_view local) {
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        if (local_name(name) != local) continue;
        const std::string_view prefix = prefix_of(name);
        // A declaration such as xmlns:r has the local name r, and its own prefix is declared
        // nowhere, so a query for r in no namespace would otherwise match it.
        if (prefix == "xmlns" || name == "xmlns") continue;
        if (prefix.empty() ? ns.empty() : declared(element, prefix) == ns) return a;
    }
    return {};
}

}  // namespace kestova::ooxml
