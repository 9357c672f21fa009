#include "format_undo.hpp"

#include <algorithm>
#include <functional>

namespace kestova::writer {

namespace {

size_t mix(size_t seed, size_t value) { return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2)); }

// Heap bytes of a string beyond the record that holds it.
size_t heap_of(const std::string& text) { return text.capacity() > 15 ? text.capacity() + 1 : 0; }

size_t record_heap(const records::CharFmt&) { return 0; }  // its texts are shared
size_t record_heap(const records::ParaFmt& f) {
    return heap_of(f.bullet) + f.tab_stops.capacity() * sizeof(records::TabStop);
}

}  // namespace

size_t FormatUndoStack::CharHash::operator()(const records::CharFmt& f) const {
    size_t h = std::hash<uint32_t>()(f.flags);
    h = mix(h, f.color);
    h = mix(h, f.highlight);
    h = mix(h, static_cast<size_t>(static_cast<uint8_t>(f.baseline)));
    h = mix(h, static_cast<size_t>(f.style));
    h = mix(h, std::hash<float>()(f.size));
    h = mix(h, f.font_family.hash());
    return mix(h, f.link.hash());
}

size_t FormatUndoStack::ParaHash::operator()(const records::ParaFmt& f) const {
    size_t h = std::hash<int32_t>()(f.style);
    h = mix(h, static_cast<size_t>(f.align));
    h = mix(h, static_cast<size_t>(f.list_kind));
    h = mix(h, static_cast<size_t>(f.indent_level));
    h = mix(h, std::hash<float>()(f.font_size));
    h = mix(h, std::hash<float>()(f.space_after));
    return mix(h, f.shading);
}

template <typename T, typename Hash>
uint32_t FormatUndoStack::Table<T, Hash>::id_of(const T& value, size_t& bytes) {
    const auto found = ids.find(value);
    if (found != ids.end()) return found->second;
    const auto id = static_cast<uint32_t>(values.size());
    values.push_back(value);
    ids.emplace(value, id);
    // The record in the list and in the map node, its heap parts twice, the node's links.
    bytes += 2 * (sizeof(T) + record_heap(value)) + 4 * sizeof(void*);
    return id;
}

void FormatUndoStack::push(const CharRows& chars, const ParaRows& paras, uint64_t text_step) {
    FormatSnapshot snap;
    snap.text_step = text_step;
    size_t table_growth = 0;

    // One pass over the bytes of every paragraph; a run may go on into the next paragraph.
    auto lengths = std::make_shared<std::vector<int32_t>>();
    lengths->reserve(chars.size());
    const records::CharFmt* last = nullptr;
    uint32_t count = 0, id = 0;
    for (const CharRuns& row : chars) {
        lengths->push_back(static_cast<int32_t>(row.size()));
        for (size_t r = 0; r < row.runs().size(); ++r) {
            const records::CharFmt* f = &row.runs()[r].fmt;
            const auto bytes = static_cast<uint32_t>(row.run_end(r) - row.runs()[r].start);
            if (last != nullptr && count <= UINT32_MAX - bytes && *f == *last) {
                count += bytes;
                continue;
            }
            if (last != nullptr) snap.char_runs.push_back({count, id});
            id = chars_.id_of(*f, table_growth);
            count = bytes;
            last = f;
        }
    }
    if (last != nullptr) snap.char_runs.push_back({count, id});
    const records::ParaFmt* last_para = nullptr;
    for (const records::ParaFmt& f : paras) {
        if (last_para != nullptr && *last_para == f && snap.para_runs.back().count < UINT32_MAX) {
            ++snap.para_runs.back().count;
            continue;
        }
        snap.para_runs.push_back({1, paras_.id_of(f, table_growth)});
        last_para = &f;
    }
    snap.char_runs.shrink_to_fit();
    snap.para_runs.shrink_to_fit();
    if (!steps_.empty() && steps_.back().lengths && *steps_.back().lengths == *lengths) snap.lengths = steps_.back().lengths;
    else snap.lengths = std::move(lengths);
    snap.bytes = sizeof(FormatSnapshot) + (snap.char_runs.capacity() + snap.para_runs.capacity()) * sizeof(FormatSnapshot::Run);

    table_bytes_ += table_growth;
    steps_.push_back(std::move(snap));
    bytes_ += table_growth + steps_.back().bytes + lengths_bytes(steps_.size() - 1);
    while (steps_.size() > kMaxSteps || (bytes_ > max_bytes_ && steps_.size() > 1)) drop_oldest();
    if (bytes_ > max_bytes_) {
        // The newest alone is too large: it stays as a step that restores nothing.
        FormatSnapshot& only = steps_.back();
        bytes_ -= only.bytes + lengths_bytes(0);
        only.char_runs = {};
        only.para_runs = {};
        only.lengths.reset();
        only.lost = true;
        only.bytes = sizeof(FormatSnapshot);
        bytes_ += only.bytes;
        if (steps_.size() == 1) {
            chars_ = {};
            paras_ = {};
            bytes_ -= table_bytes_;
            table_bytes_ = 0;
        }
    }
}

size_t FormatUndoStack::lengths_bytes(size_t index) const {
    const auto& lengths = steps_[index].lengths;
    if (!lengths) return 0;
    if (index > 0 && steps_[index - 1].lengths == lengths) return 0;
    return lengths->capacity() * sizeof(int32_t) + 4 * sizeof(void*);
}

void FormatUndoStack::drop_oldest() {
    // The next one counts the lengths it shared with the one dropped from now on.
    const size_t next_before = steps_.size() > 1 ? lengths_bytes(1) : 0;
    bytes_ -= steps_.front().bytes + lengths_bytes(0);
    steps_.pop_front();
    if (!steps_.empty()) bytes_ += lengths_bytes(0) - next_before;
}

bool FormatUndoStack::top_fits(const CharRows& chars) const {
    if (steps_.empty()) return false;
    const FormatSnapshot& top = steps_.back();
    if (top.lost) return true;
    if (!top.lengths || top.lengths->size() != chars.size()) return false;
    for (size_t p = 0; p < chars.size(); ++p)
        if (static_cast<size_t>((*top.lengths)[p]) != chars[p].size()) return false;
    return true;
}

bool FormatUndoStack::pop_into(CharRows& chars, ParaRows& paras) {
    if (steps_.empty()) return false;
    FormatSnapshot& top = steps_.back();
    if (!top.lost && top.lengths) {
        chars.assign(top.lengths->size(), {});
        size_t run = 0;
        uint32_t left = top.char_runs.empty() ? 0 : top.char_runs[0].count;
        for (size_t p = 0; p < chars.size(); ++p) {
            CharRuns& row = chars[p];
            const auto length = static_cast<size_t>((*top.lengths)[p]);
            while (row.size() < length && run < top.char_runs.size()) {
                const size_t take = std::min<size_t>(left, length - row.size());
                row.insert(row.size(), take, chars_.values[top.char_runs[run].id]);
                left -= static_cast<uint32_t>(take);
                if (left == 0 && ++run < top.char_runs.size()) left = top.char_runs[run].count;
            }
            row.resize(length);
        }
        paras.clear();
        for (const FormatSnapshot::Run& r : top.para_runs) paras.insert(paras.end(), r.count, paras_.values[r.id]);
    }
    bytes_ -= top.bytes + lengths_bytes(steps_.size() - 1);
    steps_.pop_back();
    if (steps_.empty()) clear();
    return true;
}

void FormatUndoStack::clear() {
    steps_.clear();
    chars_ = {};
    paras_ = {};
    bytes_ = 0;
    table_bytes_ = 0;
}

}  // namespace kestova::writer
