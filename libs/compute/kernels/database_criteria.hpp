// Row selection of the database functions: a labelled range, a criteria range laid out the
// same way, AND within a criteria row and OR across rows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine.hpp"

namespace kestova::compute::internal {

// A rectangle on a sheet (empty: the formula's own).
struct SheetRect {
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    std::string sheet;
};

// Bounds and sheet of a reference argument; false for anything else.
bool reference_rect(const Engine& e, const TokenVector& arg, SheetRect& out);

// The lower-cased label text of a cell (to_text, nothing trimmed).
std::string label_text(const Value& v);

// Label to column offset, filled left to right so the rightmost of equal labels wins.
std::map<std::string, int32_t> database_header_map(Engine& e, const SheetRect& db);

// The context of one call's row tests; the criteria columns pair a criteria-range column with
// a database column offset, labels naming no database column left out.
struct DatabaseCriteria {
    Engine& engine;
    const SheetRect& criteria;
    const SheetRect& database;
    std::vector<std::pair<int32_t, int32_t>> columns;

    DatabaseCriteria(Engine& e, const SheetRect& crit, const SheetRect& db,
                     const std::map<std::string, int32_t>& header);
};

// True when the sheet row `row` of the database is selected: a labels-only criteria range, an
// empty column list or an all-blank criteria row select everything.
bool database_row_matches(const DatabaseCriteria& dc, int32_t row);

}  // namespace kestova::compute::internal
