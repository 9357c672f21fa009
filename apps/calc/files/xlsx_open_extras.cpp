// The staging of what a sheet holds beside its cells, and the callbacks record of an open.
#include "xlsx_staging.hpp"

namespace kestova::calc {

kstv_xlsx_read_callbacks open_xlsx_callbacks() {
    kstv_xlsx_read_callbacks cb{};
    cb.size = sizeof cb;
    cb.sheet = open_xlsx_on_sheet;
    cb.cell = open_xlsx_on_cell;
    cb.cols = open_xlsx_on_columns;
    cb.merges = open_xlsx_on_merges;
    cb.rows = open_xlsx_on_rows;
    cb.page_setup = open_xlsx_on_page_setup;
    cb.cf_rule = open_xlsx_on_cf_rule;
    cb.book = open_xlsx_on_book;
    return cb;
}

}  // namespace kestova::calc
