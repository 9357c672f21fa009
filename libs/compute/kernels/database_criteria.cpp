// Header map, criteria columns and the row test of the database functions.
#include "kernels/database_criteria.hpp"

#include "kernels/criteria.hpp"

namespace kestova::compute::internal {

bool reference_rect(const Engine& e, const TokenVector& arg, SheetRect& out) {
    if (!ref_bounds(e, arg, out.c1, out.r1, out.c2, out.r2)) return false;
    out.sheet = token_sheet(arg);
    return true;
}

std::string label_text(const Value& v) { return to_lower(v.to_text()); }

std::map<std::string, int32_t> database_header_map(Engine& e, const SheetRect& db) {
    std::map<std::string, int32_t> header;
    // Offsets count from the database's first column, so a label in the third column of the range
    // maps to 2 wherever the range starts.
    for (int32_t c = db.c1; c <= db.c2; ++c)
        header[label_text(e.ref_value(db.sheet, c, db.r1))] = c - db.c1;
    return header;
}

// The engine and both rectangles are kept by reference and must outlive this object; header is
// needed only during construction. Two criteria columns with the same label both get an entry, so
// one row can hold ">5" and "<10" for the same database column.
DatabaseCriteria::DatabaseCriteria(Engine& e, const SheetRect& crit, const SheetRect& db,
                                   const std::map<std::string, int32_t>& header)
    : engine(e), criteria(crit), database(db) {
    for (int32_t c = crit.c1; c <= crit.c2; ++c) {
        auto it = header.find(label_text(e.ref_value(crit.sheet, c, crit.r1)));
        if (it != header.end()) columns.emplace_back(c, it->second);
    }
}

bool database_row_matches(const DatabaseCriteria& dc, int32_t row) {
    if (dc.criteria.r2 <= dc.criteria.r1) return true;
    for (int32_t cr = dc.criteria.r1 + 1; cr <= dc.criteria.r2; ++cr) {
        if (dc.columns.empty()) return true;
        bool passed = true;
        for (const auto& [col, offset] : dc.columns) {
            const Value k = dc.engine.ref_value(dc.criteria.sheet, col, cr);
            // A blank criteria cell sets no condition and leaves passed as it was.
            if (k.is_empty()) continue;
            const Value v = dc.engine.ref_value(dc.database.sheet, dc.database.c1 + offset, row);
            if (!criteria_match(v, k)) {
                passed = false;
                break;
            }
        }
        // The first criteria row whose conditions all hold settles the answer, and later rows are
        // not read.
        if (passed) return true;
    }
    return false;
}

}  // namespace kestova::compute::internal
