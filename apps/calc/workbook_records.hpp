// Workbook-wide records of the grid: the PivotTable definition and result, the document
// properties and the assistant's attachments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestova::calc {

struct PivotSpec {
    bool active = false;
    int32_t src_col0 = 0, src_row0 = 0, src_col1 = 0, src_row1 = 0;
    int32_t row_field = 0;
    int32_t col_field = -1;  // -1: none
    int32_t value_field = 0;
    int32_t aggregation = 0;  // 0 Sum, 1 Count, 2 Average, 3 Max, 4 Min
    int32_t dest_col = 0, dest_row = 0;
    int32_t out_rows = 0, out_cols = 0;
    std::string caption;
};

// The computed PivotTable handed to the commands that write it out.
struct PivotResult {
    std::string row_label, col_label, value_label;
    std::vector<std::string> row_keys, col_keys;
    std::vector<std::vector<double>> values;
    std::vector<double> row_totals, col_totals;
    std::vector<std::vector<int64_t>> counts;
};

// Kept in "<workbook>.kstvprops.json" under "title", "author", "subject", "keywords", "comments",
// "sigSigner", "sigHash" and "sigWhen".
struct DocProperties {
    std::string title, author, subject, keywords, comments, sig_signer, sig_hash, sig_when;
};

struct Attachment {
    std::string path;
    std::string name;  // the file-name part of the path
    std::string text;  // the image description or the document's text
    bool is_image = false;
};

inline constexpr size_t kMaxAttachments = 6;

}  // namespace kestova::calc
