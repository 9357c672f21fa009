/*
 * Numbers the distinct texts of an export and writes them out as the shared-string part. A deque
 * keeps the texts in order of first use, and a slot array finds them by hash, a slot holding just
 * an index into the deque. Interning has to be finished before build_shared_strings_xml runs,
 * since a text's place in that list is its number.
 */
#include "xlsx_write_strings.hpp"

#include <algorithm>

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
    // Growing before the probe keeps at least half the slots free, so the loop below is sure to
    // meet a free one and end. With 64 slots the 32nd text still fits (32 * 2 is not above 64),
    // and the call after it doubles the array.
    if ((texts_.size() + 1) * 2 > slots_.size()) grow();
    const uint64_t hash = Fnv1aHash{}(text);
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.index < 0) {
            slot.hash = hash;
            slot.index = static_cast<int32_t>(texts_.size());
            texts_.emplace_back(text);
            return slot.index;
        }
        if (slot.hash == hash && texts_[static_cast<size_t>(slot.index)] == text) return slot.index;
    }
}

void SharedStringTable::grow() {
    // Sizes are 64 doubled some number of times, so size - 1 works as a bit mask.
    std::vector<Slot> bigger(std::max<size_t>(64, slots_.size() * 2));
    const size_t mask = bigger.size() - 1;
    for (const Slot& slot : slots_) {
        if (slot.index < 0) continue;
        size_t i = static_cast<size_t>(slot.hash) & mask;
        while (bigger[i].index >= 0) i = (i + 1) & mask;
        bigger[i] = slot;
    }
    slots_.swap(bigger);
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
