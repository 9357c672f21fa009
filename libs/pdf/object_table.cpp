/*
 * Builds the table of a PDF's objects by scanning the file's bytes for "obj" and "endobj", then
 * adds the objects packed in object streams. scan_indirect_objects has to run first, since
 * expand_object_streams works on what the table already holds and stores members only under
 * numbers not yet taken. Bodies are views into the file or into decoded streams the table keeps,
 * so the file's bytes must outlive their use.
 */
#include "object_table.hpp"

#include <algorithm>

#include "scan_text.hpp"

namespace kstv::pdf {

// A repeated number keeps its place but takes the new body, so when the scan meets an object
// twice, the one later in the file wins.
void PdfObjectTable::store(std::int32_t number, std::string_view body) {
    const auto [it, inserted] = index_.try_emplace(number, entries_.size());
    if (inserted) entries_.push_back({number, body});
    else entries_[it->second].body = body;
}

bool PdfObjectTable::store_if_absent(std::int32_t number, std::string_view body) {
    const auto [it, inserted] = index_.try_emplace(number, entries_.size());
    if (inserted) entries_.push_back({number, body});
    return inserted;
}

const std::string_view* PdfObjectTable::find(std::int32_t number) const {
    const auto it = index_.find(number);
    return it == index_.end() ? nullptr : &entries_[it->second].body;
}

std::string_view PdfObjectTable::keep(std::string data) {
    storage_.push_back(std::move(data));
    return storage_.back();
}

void scan_indirect_objects(std::string_view file, PdfObjectTable& table) {
    std::size_t pos = 0;
    // The size test comes first because file.size() - 3 would wrap on a shorter file.
    while (file.size() >= 3 && pos <= file.size() - 3) {
        const std::size_t k = file.find("obj", pos);
        if (k == std::string_view::npos) return;
        pos = k + 3;
        // This also passes over the "obj" inside "endobj", which follows a "d".
        if (k == 0 || !is_space(file[k - 1])) continue;
        // Backwards: white space, the generation, white space, the object number.
        std::size_t i = k;
        while (i > 0 && is_space(file[i - 1])) --i;
        const std::size_t generation_end = i;
        while (i > 0 && is_digit(file[i - 1])) --i;
        if (i == generation_end) continue;
        while (i > 0 && is_space(file[i - 1])) --i;
        const std::size_t number_end = i;
        while (i > 0 && is_digit(file[i - 1])) --i;
        // In "12 0 obj" the generation is 0 and the number 12. In "12 obj" the 12 is taken as the
        // generation, no digits remain for the number and the match is skipped.
        const auto number = digits_value(file, i, number_end);
        if (!number) continue;

        const std::size_t body_start = k + 3;
        std::size_t end = std::string_view::npos;
        if (file.size() - body_start >= 6) end = file.find("endobj", body_start);
        // An object without "endobj" takes the rest of the file as its body, which ends the scan.
        if (end == std::string_view::npos) {
            table.store(*number, file.substr(body_start));
            return;
        }
        table.store(*number, file.substr(body_start, end - body_start));
        pos = end + 6;
    }
}

namespace {

// Reads the header of an object stream: up to `wanted` numbers, stopping at a missing or
// overflowing number or once a number reaches index `first`.
std::vector<std::int64_t> read_object_stream_header(std::string_view data, std::int64_t wanted,
                                                    std::size_t first) {
    std::vector<std::int64_t> values;
    // Each number takes at least two bytes, so the data length bounds what /N can ask for.
    values.reserve(static_cast<std::size_t>(
        std::min<std::int64_t>(wanted, static_cast<std::int64_t>(data.size() / 2 + 1))));
    std::size_t pos = 0;
    while (static_cast<std::int64_t>(values.size()) < wanted) {
        pos = skip_spaces(data, pos);
        if (pos >= data.size()) break;
        const std::size_t end = skip_digits(data, pos);
        const auto value = digits_value(data, pos, end);
        if (!value) break;
        values.push_back(*value);
        if (end >= first) break;
        pos = end;
    }
    return values;
}

void expand_one(PdfObjectTable& table, std::string_view body, StreamBudget& budget) {
    const std::int32_t n = dict_int_value(body, "/N");
    const std::int32_t first = dict_int_value(body, "/First");
    // A missing key reads as -1, so a body without /N or /First stops here before anything is
    // decoded.
    if (n <= 0 || first < 0) return;
    std::string decoded = extract_stream_data(body, budget);
    if (decoded.size() < static_cast<std::size_t>(first)) return;
    const std::int64_t wanted = 2 * static_cast<std::int64_t>(n);
    const std::vector<std::int64_t> header =
        read_object_stream_header(decoded, wanted, static_cast<std::size_t>(first));
    // The header is pairs of object number and offset; if any is missing, the whole stream is left
    // out.
    if (static_cast<std::int64_t>(header.size()) < wanted) return;

    // The members are views, so the decoded bytes move into the table before any member is stored.
    const std::string_view data = table.keep(std::move(decoded));
    const auto length = static_cast<std::int64_t>(data.size());
    // Members of a sound stream partition the data; offsets that jump back and forth could
    // otherwise hand out the same bytes many times over.
    std::int64_t handed_out = 0;
    for (std::int64_t j = 0; j < n; ++j) {
        const std::int64_t number = header[2 * j];
        // Offsets count from /First, and a member ends where the next begins: with /First 8 and
        // the header "5 0 6 4", object 5 is bytes 8 to 12 and object 6 runs from 12 to the end.
        const std::int64_t start = first + header[2 * j + 1];
        const std::int64_t end = j + 1 < n ? first + header[2 * j + 3] : length;
        if (start > length || end > length || start > end) continue;
        if (handed_out + (end - start) > length) continue;
        // A number already in the table keeps its body, and the skipped member's bytes are not
        // counted.
        if (table.store_if_absent(static_cast<std::int32_t>(number),
                                  data.substr(static_cast<std::size_t>(start),
                                              static_cast<std::size_t>(end - start))))
            handed_out += end - start;
    }
}

}  // namespace

void expand_object_streams(PdfObjectTable& table, StreamBudget& budget) {
    std::vector<std::int32_t> numbers;
    numbers.reserve(table.entries().size());
    // The numbers are copied first because expand_one adds entries while the second loop runs.
    // Objects that come out of a stream are therefore not examined for /ObjStm themselves.
    for (const auto& entry : table.entries()) numbers.push_back(entry.number);
    for (const std::int32_t number : numbers) {
        const std::string_view body = *table.find(number);
        if (body.size() < 7 || !contains(body, "/ObjStm")) continue;
        expand_one(table, body, budget);
    }
}

// "/ToUnicode 12 0 R" gives 12. The generation is passed over, and without the closing "R" the
// result is -1.
std::int32_t dict_ref_value(std::string_view text, std::string_view key) {
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return -1;
    std::size_t pos = skip_spaces(text, at + key.size());
    const std::size_t digits_end = skip_digits(text, pos);
    const auto candidate = digits_value(text, pos, digits_end);
    if (!candidate) return -1;
    pos = skip_spaces(text, digits_end);
    pos = skip_digits(text, pos);
    pos = skip_spaces(text, pos);
    return pos < text.size() && text[pos] == 'R' ? *candidate : -1;
}

// -1 means absent or unreadable as well as a written -1, so this suits keys whose valid values are
// not negative.
std::int32_t dict_int_value(std::string_view text, std::string_view key) {
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return -1;
    std::size_t pos = skip_spaces(text, at + key.size());
    if (pos >= text.size()) return -1;
    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        if (++pos >= text.size()) return -1;
    }
    const std::size_t end = skip_digits(text, pos);
    const auto value = digits_value(text, pos, end);
    if (!value) return -1;
    return negative ? -*value : *value;
}

}  // namespace kstv::pdf
