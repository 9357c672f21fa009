/*
 * Packs the character and paragraph formats of a stretch of paragraphs into runs of small ids and
 * unpacks them again, so that history steps need not hold full copies of the records. Each
 * distinct record is stored once in a table, and its id is its index there. Encoding adds records
 * as it meets them and counts their estimated size in bytes_; decoding only looks them up. The
 * tables grow until clear(), so an encoded stretch can be decoded only while the table that made
 * it has not been cleared.
 */
#include "format_undo.hpp"

#include <algorithm>
#include <functional>

namespace kestova::writer {

namespace {

// The shifted seed makes the order count: the same two values in swapped fields normally give
// different hashes.
size_t mix(size_t seed, size_t value) { return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2)); }

// Heap bytes of a string beyond the record that holds it.
size_t heap_of(const std::string& text) { return text.capacity() > 15 ? text.capacity() + 1 : 0; }

size_t record_heap(const records::CharFmt&) { return 0; }  // its texts are shared
size_t record_heap(const records::ParaFmt& f) {
    // Capacity is counted, not length: a bullet string with room for 30 bytes adds 31, and one
    // with room for 15 or fewer adds nothing.
    return heap_of(f.bullet) + heap_of(f.chapter_number) +
           f.tab_stops.capacity() * sizeof(records::TabStop);
}

}  // namespace

size_t FormatTable::CharHash::operator()(const records::CharFmt& f) const {
    size_t h = std::hash<uint32_t>()(f.flags);
    h = mix(h, f.color);
    h = mix(h, f.highlight);
    // Through uint8_t a baseline of -1 enters as 255 instead of being sign-extended to the full
    // width.
    h = mix(h, static_cast<size_t>(static_cast<uint8_t>(f.baseline)));
    h = mix(h, static_cast<size_t>(f.style));
    h = mix(h, std::hash<float>()(f.size));
    h = mix(h, f.font_family.hash());
    return mix(h, f.link.hash());
}

// Only some fields take part; the bullet, the chapter number and the tab stops do not. Records
// that differ only there share a hash, and telling them apart is left to the equality comparison.
// Equal records must still hash equally.
size_t FormatTable::ParaHash::operator()(const records::ParaFmt& f) const {
    size_t h = std::hash<int32_t>()(f.style);
    h = mix(h, static_cast<size_t>(f.align));
    h = mix(h, static_cast<size_t>(f.list_kind));
    h = mix(h, static_cast<size_t>(f.indent_level));
    h = mix(h, std::hash<float>()(f.font_size));
    h = mix(h, std::hash<float>()(f.space_after));
    return mix(h, f.shading);
}

// Looks at the four ids used last, then in the map, and only then appends a new record. Records
// are never moved or removed here, so an id handed out earlier stays valid.
template <typename T, typename Hash>
uint32_t FormatTable::Table<T, Hash>::id_of(const T& value, size_t& bytes) {
    // The size test guards slots that name no record yet, as in an empty table.
    for (const uint32_t id : recent)
        if (id < values.size() && values[id] == value) return id;
    const auto remember = [&](uint32_t id) {
        recent[3] = recent[2];
        recent[2] = recent[1];
        recent[1] = recent[0];
        recent[0] = id;
        return id;
    };
    const auto found = ids.find(value);
    if (found != ids.end()) return remember(found->second);
    const auto id = static_cast<uint32_t>(values.size());
    values.push_back(value);
    ids.emplace(value, id);
    // The record in the list and in the map node, its heap parts twice, the node's links.
    bytes += 2 * (sizeof(T) + record_heap(value)) + 4 * sizeof(void*);
    return remember(id);
}

// Paragraph boundaries are kept in lengths alone, so a run may cross them: rows of 5 and 7 bytes
// in one format give lengths 5 and 7 and a single run of 12. Rows past the end of the list are
// left out.
EncodedFormats FormatTable::encode(const std::vector<CharRuns>& chars, const std::vector<records::ParaFmt>& paras,
                                   size_t first, size_t count, bool with_paras) {
    EncodedFormats out;
    out.with_paras = with_paras;
    const size_t end = std::min(first + count, chars.size());
    out.lengths.reserve(end > first ? end - first : 0);
    size_t runs = 0;
    for (size_t p = first; p < end; ++p) runs += chars[p].runs().size();
    out.char_runs.reserve(runs);
    // One pass over the runs of every row; a run may go on into the next paragraph.
    const records::CharFmt* last = nullptr;
    uint32_t run_count = 0, id = 0;
    for (size_t p = first; p < end; ++p) {
        const CharRuns& row = chars[p];
        out.lengths.push_back(static_cast<int32_t>(row.size()));
        for (size_t r = 0; r < row.runs().size(); ++r) {
            const records::CharFmt* f = &row.runs()[r].fmt;
            const auto bytes = static_cast<uint32_t>(row.run_end(r) - row.runs()[r].start);
            // Equal neighbours are joined unless the sum would overflow 32 bits; in that case a
            // second run with the same id begins.
            if (last != nullptr && run_count <= UINT32_MAX - bytes && *f == *last) {
                run_count += bytes;
                continue;
            }
            // A run is written when its successor turns up, before id is replaced, and the last
            // one is written after the loop.
            if (last != nullptr) out.char_runs.push_back({run_count, id});
            id = chars_.id_of(*f, bytes_);
            run_count = bytes;
            last = f;
        }
    }
    if (last != nullptr) out.char_runs.push_back({run_count, id});
    if (with_paras) {
        const records::ParaFmt* last_para = nullptr;
        for (size_t p = first; p < std::min(first + count, paras.size()); ++p) {
            const records::ParaFmt& f = paras[p];
            if (last_para != nullptr && *last_para == f && out.para_runs.back().count < UINT32_MAX) {
                ++out.para_runs.back().count;
                continue;
            }
            out.para_runs.push_back({1, paras_.id_of(f, bytes_)});
            last_para = &f;
        }
    }
    // The reserve counted runs before joining. With 100 reserved, 30 in use are shrunk (100 is
    // over 76), while 50 are left alone (100 is under 116).
    if (out.char_runs.capacity() > 2 * out.char_runs.size() + 16) out.char_runs.shrink_to_fit();
    out.para_runs.shrink_to_fit();
    return out;
}

void FormatTable::decode(const EncodedFormats& formats, size_t first, std::vector<CharRuns>& chars,
                         std::vector<records::ParaFmt>& paras) const {
    size_t run = 0;
    uint32_t left = formats.char_runs.empty() ? 0 : formats.char_runs[0].count;
    for (size_t i = 0; i < formats.lengths.size(); ++i) {
        const auto length = static_cast<size_t>(formats.lengths[i]);
        CharRuns row;
        // Takes from the current run until the row is full and keeps the rest for the next row: a
        // run of 12 gives 5 to the first row and 7 to the second.
        while (row.size() < length && run < formats.char_runs.size()) {
            const size_t take = std::min<size_t>(left, length - row.size());
            row.insert(row.size(), take, chars_.values[formats.char_runs[run].id]);
            left -= static_cast<uint32_t>(take);
            if (left == 0 && ++run < formats.char_runs.size()) left = formats.char_runs[run].count;
        }
        // Fills up with default formats if the runs end early; otherwise the length is already
        // right.
        row.resize(length);
        // A row without a place in the list is still unpacked, because that keeps the run position
        // right for the rows after it.
        if (first + i < chars.size()) chars[first + i] = std::move(row);
    }
    if (!formats.with_paras) return;
    size_t p = first;
    for (const EncodedFormats::Run& r : formats.para_runs)
        for (uint32_t k = 0; k < r.count; ++k, ++p)
            if (p < paras.size()) paras[p] = paras_.values[r.id];
}

// Ids handed out before this no longer name a record, so encoded formats that hold them must be
// dropped along with the tables.
void FormatTable::clear() {
    chars_ = {};
    paras_ = {};
    bytes_ = 0;
}

}  // namespace kestova::writer
