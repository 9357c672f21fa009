#include "xlsx_write_strings.hpp"

#include "part_writer.hpp"
#include "xlsx_write_text.hpp"

namespace kestova::ooxml {

std::size_t Fnv1aHash::operator()(std::string_view text) const noexcept {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return static_cast<std::size_t>(h);
}

int32_t SharedStringTable::intern_shared_string(std::string_view text) {
    const auto found = index_.find(text);
    if (found != index_.end()) return found->second;
    const auto index = static_cast<int32_t>(texts_.size());
    texts_.emplace_back(text);
    index_.emplace(texts_.back(), index);
    return index;
}

int32_t SharedStringTable::intern_shared_string(const char* text) {
    return intern_shared_string(text ? std::string_view(text) : std::string_view());
}

std::string build_shared_strings_xml(const SharedStringTable& table) {
    std::string x(kXmlDeclaration);
    x.reserve(table.size() * 24 + 128);
    x += "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"";
    append_int(x, static_cast<int64_t>(table.size()));
    x += "\" uniqueCount=\"";
    append_int(x, static_cast<int64_t>(table.size()));
    x += "\">";
    for (const std::string& text : table.texts()) {
        x += "<si><t xml:space=\"preserve\">";
        append_xml_escaped(x, text);
        x += "</t></si>";
    }
    x += "</sst>";
    return x;
}

}  // namespace kestova::ooxml
