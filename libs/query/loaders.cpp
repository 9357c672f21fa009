/*
 * Fills a query's table from delimited text, from a JSON array of objects, from a URL fetched by
 * the host, or from several named texts combined. The loaders that parse build headers and rows in
 * local storage, check the size with loader_table_fits and only then hand both to replace_table.
 * load_url fetches a body and passes it to load_json or load_delimited. While the query is
 * recording, a load also stores its source and empties the list of steps; load_folder stores the
 * combined table as CSV in place of its separate texts.
 */
#include "loaders.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "delimited.hpp"
#include "fetchers.hpp"
#include "json_reader.hpp"
#include "numbers.hpp"
#include "source_text.hpp"
#include "text_helpers.hpp"

namespace kestova::query {
namespace {

// Numbered from one: index 0 gives "Column1".
std::string default_column_name(size_t index) { return "Column" + integer_text(static_cast<int64_t>(index) + 1); }

// Column names of a source whose first record is `first` (header flag set) and which has
// `count` columns.
std::vector<std::string> header_names(const std::vector<std::string>* first, size_t count) {
    std::vector<std::string> names;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Names that are blank after trimming, or lie beyond the end of the header record, get the
        // default. A header "a,,c" over four columns gives a, Column2, c, Column4; a null first
        // record gives defaults throughout.
        std::string name = first && i < first->size() ? trim_whitespace((*first)[i]) : std::string();
        names.push_back(name.empty() ? default_column_name(i) : std::move(name));
    }
    return names;
}

// Steps recorded so far applied to the earlier source, so a new source starts with an empty list.
// Without recording nothing is stored.
void remember_source(kstv_query& q, int32_t kind, const char* text, int32_t delimiter, int32_t has_header) {
    if (!q.recording) return;
    q.source_kind = kind;
    q.source_text = text;
    q.source_delimiter = delimiter;
    q.source_has_header = has_header;
    q.steps.clear();
}

// Records straight into cells: data fields become cells as they are split; with a header, the
// first record's fields are kept apart as texts.
struct CellSink {
    // Must be set before splitting starts, since it decides whether the first record goes to
    // header or to rows. end_record turns it off after that one record.
    bool header_pending = false;
    std::vector<std::string> header;
    std::vector<Row> rows;
    Row current;
    // Length of the previous data record, used to reserve the next row in one allocation, as
    // neighbouring records tend to have equal lengths.
    size_t width_hint = 0;
    // The largest field count so far, header included, so a header longer than its data still sets
    // the number of columns. Rows themselves may be shorter.
    size_t widest = 0;
    // Counts the header as well, so a source with nothing but a header still counts as having
    // records.
    size_t records = 0;
    void add_field(std::string&& field) {
        if (header_pending) {
            header.push_back(std::move(field));
            return;
        }
        if (current.empty() && width_hint) current.reserve(width_hint);
        QueryCell& cell = current.emplace_back();
        cell.text = std::move(field);
        read_number(cell);
    }
    void end_record() {
        ++records;
        if (header_pending) {
            header_pending = false;
            widest = header.size();
            return;
        }
        width_hint = current.size();
        if (current.size() > widest) widest = current.size();
        rows.push_back(std::move(current));
        // A moved-from row has no guaranteed content. The fresh one makes sure the next add_field
        // finds it empty and reserves.
        current = Row();
    }
};

}  // namespace

bool load_delimited(kstv_query& q, const char* text, int32_t delimiter, int32_t has_header) {
    if (!text) return fail(q, "null input");
    std::string repaired;
    const std::string_view input = loadable_text(text, true, repaired);
    // Only the low byte counts as the delimiter, and zero asks for it to be sniffed from the text.
    const int32_t low_byte = delimiter & 0xFF;
    const char delim = low_byte ? static_cast<char>(low_byte) : sniff_delimiter(input);
    CellSink sink;
    sink.header_pending = has_header != 0;
    // One reservation for the rows: growing the list by doubling leaves freed blocks that slow
    // down every later row allocation.
    sink.rows.reserve(static_cast<size_t>(std::count(input.begin(), input.end(), '\n')) + 1);
    // A quote that never closes would swallow the rest of the file into one cell: the load fails
    // before anything of the handle changes.
    const size_t open_quote = split_delimited(input, delim, sink);
    if (open_quote != kQuotesClosed) return fail(q, "load_delimited: " + unterminated_quote_reason(input, open_quote));
    // The split succeeded, so the old table goes now. A failure after this point does not bring it
    // back.
    q.headers.clear();
    q.rows.clear();
    // The requested byte is recorded rather than the sniffed one, so a zero stays zero.
    remember_source(q, kSourceDelimited, text, low_byte, has_header ? 1 : 0);
    if (sink.records == 0) return fail(q, "no rows");
    const size_t cols = sink.widest;
    if (!loader_table_fits(sink.rows.size(), cols, input.size())) return fail(q, "load_delimited: table too large");
    std::vector<std::string> headers = header_names(has_header ? &sink.header : nullptr, cols);
    replace_table(q, std::move(headers), std::move(sink.rows));
    return true;
}

bool load_json(kstv_query& q, const char* text) {
    if (!text) return fail(q, "null input");
    q.headers.clear();
    q.rows.clear();
    remember_source(q, kSourceJson, text, 0, 1);

    // Strings are read from the repaired text, so no malformed UTF-8 reaches a cell or a name.
    std::string repaired;
    const std::string_view input = loadable_text(text, false, repaired);
    // The reader looks for the terminating NUL itself, so the data behind the view has to end in
    // one.
    JsonReader reader(input.data());
    reader.skip_space();
    if (reader.at_end() || reader.peek() != '[') {
        // Not an array: the reader's verdict on the whole text comes first.
        JsonValue value;
        // Malformed text is reported with the reader's own message. Well-formed text such as
        // {"a":1} gets through here and meets the message below.
        if (!reader.parse_document(value)) return fail(q, "json: " + reader.error());
        return fail(q, "json: expected an array of objects");
    }

    // Rows are kept sparse until the column count is known, so that keys first met late cannot
    // pad earlier rows before the size check.
    std::vector<std::string> headers;
    // Maps a key to its index in headers, which grows in order of first appearance. For
    // [{"a":1},{"b":2,"a":3}] the headers are a, b and the second sparse row holds columns 1 and
    // 0.
    std::unordered_map<std::string, int32_t> column_of;
    std::vector<std::vector<std::pair<int32_t, QueryCell>>> sparse;
    // A non-object element does not stop the parse. A syntax error further on is thus reported
    // first, and this complaint follows only for text that is otherwise valid.
    bool element_not_object = false;
    std::string key;
    JsonValue value;
    auto on_member = [&](std::string& k, int32_t depth) {
        // The value is reused for each member, and parsing a scalar leaves items and members
        // alone, so the last member's nested values are dropped here.
        value.items.clear();
        value.members.clear();
        if (!reader.parse_value(value, depth)) return false;
        if (element_not_object) return true;
        // The size is read before the name is added, so a new key gets the index that push_back is
        // about to fill.
        auto [it, added] = column_of.try_emplace(k, static_cast<int32_t>(headers.size()));
        if (added) headers.push_back(k);
        sparse.back().emplace_back(it->second, json_value_to_cell(std::move(value)));
        return true;
    };
    auto on_element = [&](int32_t depth) {
        reader.skip_space();
        if (!reader.at_end() && reader.peek() == '{') {
            // The object is opened here without going through parse_value, so the depth check is
            // repeated.
            if (depth > JsonReader::kMaxDepth) return reader.fail("nesting too deep");
            // on_member writes to sparse.back(), so the row must exist first. Once a non-object
            // was seen, on_member returns before touching it and no more rows are needed.
            if (!element_not_object) sparse.emplace_back();
            return reader.parse_object_members(depth, key, on_member);
        }
        element_not_object = true;
        JsonValue discarded;
        return reader.parse_value(discarded, depth);
    };
    bool ok = reader.parse_array_items(0, on_element);
    if (ok) {
        reader.skip_space();
        if (!reader.at_end()) ok = reader.fail("trailing characters");
    }
    if (!ok) return fail(q, "json: " + reader.error());
    if (element_not_object) return fail(q, "json: array element is not an object");
    // The check comes before the full rows are allocated: 1000 objects with one distinct key each
    // are 1000 sparse cells but a million in the table.
    if (!loader_table_fits(sparse.size(), headers.size(), input.size())) return fail(q, "json: table too large");

    std::vector<Row> rows(sparse.size());
    for (size_t r = 0; r < sparse.size(); ++r) {
        rows[r].resize(headers.size());
        // Columns an object lacks keep their default cell. A key repeated within one object was
        // stored twice, and the later cell wins: {"a":1,"a":2} gives 2.
        for (auto& [column, cell] : sparse[r]) rows[r][static_cast<size_t>(column)] = std::move(cell);
    }
    replace_table(q, std::move(headers), std::move(rows));
    return true;
}

// Looks only at the first character after white space and checks no syntax. The text must not be
// null; an empty one gives false.
bool query_looks_like_json(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
    return *text == '[' || *text == '{';
}

bool load_url(kstv_query& q, const char* url, const char* format, int32_t delimiter, int32_t has_header) {
    if (!url || !*url) return fail(q, "load_url: empty url");
    const std::optional<Fetcher> fetcher = find_url_fetcher(&q);
    if (!fetcher || !fetcher->callback) return fail(q, "load_url: no fetch callback set (host must register one)");
    const std::string given = format ? format : "";
    // A null or empty format means auto, and case is ignored. The name is checked before the
    // callback runs, so an unknown one never causes a fetch.
    const std::string kind = given.empty() ? "auto" : to_lower(given);
    static const char* const kFormats[] = {"auto", "json", "csv", "tsv", "delimited", "text"};
    bool known = false;
    for (const char* f : kFormats) known = known || kind == f;
    if (!known) return fail(q, "load_url: unknown format '" + given + "' (use auto/csv/tsv/json/delimited)");

    const char* body = nullptr;
    const char* error = nullptr;
    const int32_t fetched = fetcher->callback(url, fetcher->user, &body, &error);
    if (!fetched) return fail(q, std::string("load_url: ") + (error ? error : "host fetch failed"));
    // The host owns the body only until the callback has returned: copy it now.
    const std::string text = body ? body : "";

    if (kind == "json" || (kind == "auto" && query_looks_like_json(text.c_str()))) return load_json(q, text.c_str());
    if (kind == "tsv") return load_delimited(q, text.c_str(), '\t', has_header);
    // The same low byte is tested that load_delimited uses. Zero is turned into a comma here,
    // because passing it on would start sniffing; the formats handled by the last line do pass it
    // on.
    if (kind == "csv") return load_delimited(q, text.c_str(), (delimiter & 0xFF) ? delimiter : ',', has_header);
    return load_delimited(q, text.c_str(), delimiter, has_header);
}

// Works in two passes: the first parses every source and gathers the combined headers, the second
// builds rows at their final width. The query's table is replaced only at the end, so a failing
// source leaves the earlier rows in place.
bool load_folder(kstv_query& q, const char* const* names, const char* const* texts, int32_t count,
                 int32_t delimiter, int32_t has_header, const char* source_column) {
    if (!names || !texts || count < 1) return fail(q, "load_folder: no sources");
    for (int32_t i = 0; i < count; ++i)
        if (!names[i] || !texts[i]) return fail(q, "load_folder: null source");

    struct Source {
        std::vector<std::vector<std::string>> records;
        std::vector<size_t> column_map;  // source column -> combined column
    };
    std::vector<Source> sources(static_cast<size_t>(count));
    // File names are bytes to the host; in cells they are repaired like the texts.
    std::vector<std::string> source_names;
    for (int32_t i = 0; i < count; ++i) source_names.push_back(repair_utf8(names[i]));
    // Column 0 of the combined table holds the name of the source each row came from.
    std::vector<std::string> headers{source_column && *source_column ? source_column : "Source.Name"};
    std::unordered_map<std::string, size_t> combined_index{{headers.front(), 0}};
    uint64_t input_bytes = 0, data_rows = 0;
    for (int32_t i = 0; i < count; ++i) {
        Source& source = sources[static_cast<size_t>(i)];
        std::string repaired;
        const std::string_view text = loadable_text(texts[i], true, repaired);
        input_bytes += text.size();
        const int32_t low_byte = delimiter & 0xFF;
        size_t open_quote = kQuotesClosed;
        source.records =
            parse_delimited_text(text, low_byte ? static_cast<char>(low_byte) : sniff_delimiter(text), &open_quote);
        if (open_quote != kQuotesClosed)
            return fail(q, "load_folder: " + unterminated_quote_reason(text, open_quote) + " of '" + source_names[static_cast<size_t>(i)] + "'");
        // An empty source adds neither columns nor rows. Leaving here also keeps front() and the
        // header subtraction below valid.
        if (source.records.empty()) continue;
        size_t cols = 0;
        for (const auto& record : source.records) cols = std::max(cols, record.size());
        const std::vector<std::string> own = header_names(has_header ? &source.records.front() : nullptr, cols);
        for (const std::string& name : own) {
            // Combined names are distinct, so the first column of a name is the only one.
            const auto [it, added] = combined_index.try_emplace(name, headers.size());
            // With columns a, b in one source and b, c in the next, the headers become the source
            // column, a, b, c and the maps are {1, 2} and {2, 3}.
            if (added) headers.push_back(name);
            source.column_map.push_back(it->second);
        }
        data_rows += source.records.size() - (has_header ? 1 : 0);
    }
    if (!loader_table_fits(data_rows, headers.size(), input_bytes)) return fail(q, "load_folder: table too large");

    std::vector<Row> rows;
    rows.reserve(data_rows);
    for (int32_t i = 0; i < count; ++i) {
        Source& source = sources[static_cast<size_t>(i)];
        for (size_t r = has_header ? 1 : 0; r < source.records.size(); ++r) {
            Row row(headers.size());
            row[0] = make_cell(source_names[static_cast<size_t>(i)]);
            auto& fields = source.records[r];
            // column_map has an entry for each column of the source's widest record, so k is
            // always in range. Combined columns the source lacks keep their default cell.
            for (size_t k = 0; k < fields.size(); ++k) row[source.column_map[k]] = make_cell(std::move(fields[k]));
            rows.push_back(std::move(row));
        }
        // The fields have been moved into rows, so each source's records are released before the
        // next source is expanded.
        source.records.clear();
    }
    replace_table(q, std::move(headers), std::move(rows));
    // Has to follow replace_table, since the CSV text is made from the new table. The recorded
    // source is then one comma-separated text with a header, whatever delimiter the inputs used.
    if (q.recording) {
        q.source_kind = kSourceDelimited;
        q.source_text = table_to_csv_text(q);
        q.source_delimiter = ',';
        q.source_has_header = 1;
        q.steps.clear();
    }
    return true;
}

}  // namespace kestova::query
