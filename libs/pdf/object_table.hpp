// The indirect objects of a PDF file, found by scanning for "obj" rather than by parsing.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "stream_data.hpp"

namespace kstv::pdf {

// Object number to body text. A body is a view into the file bytes or into a decoded object
// stream that the table keeps. Entries are yielded in the order their numbers were first
// stored, so pages come out in file order.
class PdfObjectTable {
public:
    struct Entry {
        std::int32_t number;
        std::string_view body;
    };

    // Stores `body` under `number`, replacing an earlier body (the last definition wins).
    void store(std::int32_t number, std::string_view body);
    // Stores only when `number` is absent; true when stored.
    bool store_if_absent(std::int32_t number, std::string_view body);
    // The body of `number`, or null.
    const std::string_view* find(std::int32_t number) const;
    bool has(std::int32_t number) const { return find(number) != nullptr; }

    const std::vector<Entry>& entries() const { return entries_; }
    // Keeps decoded data alive for the table's lifetime; bodies may point into it.
    std::string_view keep(std::string data);

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::int32_t, std::size_t> index_;
    std::deque<std::string> storage_;
};

// Finds every "<number> <generation> obj" in `file` and stores the body up to "endobj" (or to
// the end of the file). The table's bodies point into `file`, which must outlive it.
void scan_indirect_objects(std::string_view file, PdfObjectTable& table);

// Adds the members of every object stream (/ObjStm) of the table that are not yet present.
void expand_object_streams(PdfObjectTable& table, StreamBudget& budget);

// The object number of the reference "N [G] R" after the first occurrence of `key`, or -1.
std::int32_t dict_ref_value(std::string_view text, std::string_view key);

// The signed integer after the first occurrence of `key`, or -1 (also for a value that does
// not fit in 32 bits).
std::int32_t dict_int_value(std::string_view text, std::string_view key);

}  // namespace kstv::pdf
