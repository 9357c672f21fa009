/*
 * Names a column's type in one pass over its cells. One non-blank cell that is not a number
 * settles on text at once; otherwise the temporal kinds of the number cells must agree.
 */
#include "column_type.hpp"

#include "dates.hpp"

namespace kestova::query {
namespace {

bool blank_text(const std::string& text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

}  // namespace

const char* column_type_name(const kstv_query& q, int32_t column) {
    bool looked = false;
    int32_t running = kTemporalNone;
    for (const Row& row : q.rows) {
        const QueryCell* cell = cell_at(row, column);
        if (!cell || blank_text(cell->text)) continue;
        if (!cell->is_number) return "text";
        const int32_t kind = classify_temporal_text(cell->text, false);
        // A date followed by a time gives kTemporalNone, and later cells cannot undo that, so the
        // answer is "number".
        if (!looked) running = kind;
        else if (kind != running) running = kTemporalNone;
        looked = true;
    }
    if (!looked) return "text";
    switch (running) {
        case kTemporalDate: return "date";
        case kTemporalTime: return "time";
        case kTemporalDateTime: return "datetime";
        case kTemporalDuration: return "duration";
        default: return "number";
    }
}

}  // namespace kestova::query
