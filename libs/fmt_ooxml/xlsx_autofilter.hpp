// A worksheet's AutoFilter: read from its <autoFilter> element into the record the callbacks
// take, and written back from one, with the hidden name that gives the filter's range.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"

namespace kestova::ooxml {

// An AutoFilter as read, owning the texts its record points at.
class AutoFilterRead {
public:
    // False when the element has no range that reads: there is then no filter.
    bool present() const { return present_; }
    // Something of the filter was left out (see kstv_xlsx_autofilter).
    bool left_out() const { return left_out_; }
    // Whether a column's condition was read.
    bool has_conditions() const { return !columns_.empty(); }
    // The record, valid while this object lives and is not changed.
    const kstv_xlsx_autofilter& record(int32_t sheet);
    // Moves the range to the one given; conditions of columns outside it are left out.
    void confine_to(int32_t first_row, int32_t first_col, int32_t last_row, int32_t last_col);

    friend AutoFilterRead read_autofilter(pugi::xml_node element);

private:
    struct Column {
        kstv_xlsx_filter_column record{};
        std::vector<std::string> values;
        std::string value1, value2;
    };
    bool present_ = false, left_out_ = false;
    kstv_xlsx_autofilter filter_{};
    std::vector<Column> columns_;
    std::vector<std::vector<const char*>> value_pointers_;
    std::vector<kstv_xlsx_filter_column> records_;
};

// The <autoFilter> element of a worksheet (null: none).
AutoFilterRead read_autofilter(pugi::xml_node element);

// Whether a filter's range lies inside the sheet, first corner before the last.
bool autofilter_range_valid(const kstv_xlsx_autofilter& filter);

// The <autoFilter> element of a valid filter, its columns in column order.
void append_autofilter(std::string& x, const kstv_xlsx_autofilter& filter);
// Whether append_autofilter writes a condition for any column.
bool autofilter_has_conditions(const kstv_xlsx_autofilter& filter);

// The hidden _xlnm._FilterDatabase name of each sheet's filter, under the sheet names as written.
// `filters` holds one entry per sheet, null where it has none.
std::string filter_database_names(const std::vector<std::string>& sheet_names,
                                  const std::vector<const kstv_xlsx_autofilter*>& filters);

}  // namespace kestova::ooxml
