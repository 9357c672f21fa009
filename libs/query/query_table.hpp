// The query table behind a kstv_query handle: its cells, its remembered source and its step list,
// and the few rules every operation shares (how a cell is made from a text, how rows are evened,
// how a new column gets a free name, how a failure is reported).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestova::query {

// One cell: its text exactly as loaded or computed, and whether that text reads as a number.
struct QueryCell {
    std::string text;
    bool is_number = false;
    double number = 0;
};

using Row = std::vector<QueryCell>;

// Whole-text markers of null and error cells; the byte 0x1F keeps them apart from any typed text.
inline constexpr std::string_view kNullMarker{"\x1FKSTVQ_NULL", 11};
inline constexpr std::string_view kErrorMarker{"\x1FKSTVQ_ERR", 10};

// Cell states reported by kstv_query_cell_state.
enum CellState : int32_t { kStateValue = 0, kStateEmpty = 1, kStateNull = 2, kStateError = 3 };

// Remembered source kinds.
enum SourceKind : int32_t { kSourceNone = 0, kSourceDelimited = 1, kSourceJson = 2 };

// One recorded step: which export ran and with what arguments (see step_list.cpp for the kinds).
struct QueryStep {
    int32_t kind = 0;
    int32_t int_a = 0;
    int32_t int_b = 0;
    int32_t int_c = 0;
    std::vector<int32_t> int_list;
    std::string text_a;
    std::string text_b;
    std::string text_c;
    std::string text_d;
    std::string table_text;
    int32_t table_delimiter = 0;
    int32_t table_header = 1;
};

QueryCell make_cell(std::string text);
// Sets the cell's number flag and number from its text, as make_cell does.
void read_number(QueryCell& cell);
QueryCell make_cell(std::string_view text);
QueryCell make_cell(const char* text);
// A cell that holds `text` and is never a number.
QueryCell text_cell(std::string text);
// The cell of a computed number: its query_number_text, as make_cell would read it (without
// reading integral values back).
QueryCell number_cell(double value);

int32_t cell_state(const QueryCell& cell);

}  // namespace kestova::query

// The handle of the C interface is the table itself.
struct kstv_query {
    std::vector<std::string> headers;
    std::vector<kestova::query::Row> rows;
    std::string last_error;
    // What the last export would have the user know although it succeeded (cells a type step could
    // not read); emptied with the last error.
    std::string notice;
    std::string scratch;
    int32_t source_kind = kestova::query::kSourceNone;
    std::string source_text;
    int32_t source_delimiter = 0;
    int32_t source_has_header = 1;
    std::vector<kestova::query::QueryStep> steps;
    bool recording = true;
};

namespace kestova::query {

// Stores `message` as the handle's last error and answers false, so checks read
// `if (bad) return fail(q, "sort: bad column");`.
bool fail(kstv_query& q, std::string message);

// Adds a line to the handle's notice.
void add_notice(kstv_query& q, const std::string& line);

// Appends a copy of the step while the handle records.
void record_step(kstv_query& q, const QueryStep& step);

// Pads every row with empty cells, or cuts it, to the number of headers.
void normalize_row_widths(kstv_query& q);

// `name` when no header equals it, else the first free "name_2", "name_3", ...
std::string unique_column_name(const std::vector<std::string>& headers, const std::string& name);

// The cell at (row, column), or null when the row is too short.
inline const QueryCell* cell_at(const Row& row, int32_t column) {
    return column >= 0 && static_cast<size_t>(column) < row.size() ? &row[static_cast<size_t>(column)] : nullptr;
}

// The cell at (row, column), or an empty cell when the row is too short.
inline const QueryCell& cell_or_empty(const Row& row, int32_t column) {
    static const QueryCell empty;
    const QueryCell* cell = cell_at(row, column);
    return cell ? *cell : empty;
}

inline bool valid_column(const kstv_query& q, int32_t column) {
    return column >= 0 && static_cast<size_t>(column) < q.headers.size();
}

// Table size guards. Padding and joins can multiply a few bytes of input into billions of cells,
// so loaders refuse tables above kCellsPerInputByte cells per input byte plus kCellAllowance,
// and the steps that multiply rows or columns refuse results above kStepCellLimit cells (or four
// times the cells they start from, when that is more).
inline constexpr uint64_t kCellsPerInputByte = 8;
inline constexpr uint64_t kCellAllowance = uint64_t{1} << 20;
inline constexpr uint64_t kStepCellLimit = uint64_t{1} << 26;

bool loader_table_fits(uint64_t rows, uint64_t cols, uint64_t input_bytes);
bool step_result_fits(const kstv_query& q, uint64_t rows, uint64_t cols);

// Keeps the rows whose flag is set, in order (moves only, so it cannot fail halfway).
void keep_flagged_rows(kstv_query& q, const std::vector<char>& keep);

// Replaces the table as a whole; the headers and rows passed in are moved from.
void replace_table(kstv_query& q, std::vector<std::string>&& headers, std::vector<Row>&& rows);

// Turns recording off for a scope and puts the earlier value back on every path.
class RecordingOff {
public:
    explicit RecordingOff(kstv_query& q) : q_(q), saved_(q.recording) { q.recording = false; }
    ~RecordingOff() { q_.recording = saved_; }
    RecordingOff(const RecordingOff&) = delete;
    RecordingOff& operator=(const RecordingOff&) = delete;

private:
    kstv_query& q_;
    bool saved_;
};

}  // namespace kestova::query
