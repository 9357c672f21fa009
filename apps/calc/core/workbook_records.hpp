// Workbook-wide records of the grid: the PivotTable definition and result, the document
// properties, the assistant's attachments, and the drawing objects that float over a sheet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assistant/attachments.hpp"

namespace kestova::calc {

// The window's one PivotTable: its source range, fields (sheet column indexes), aggregation and
// the block it last wrote. It names no sheet and lives in memory only.
struct PivotSpec {
    bool active = false;
    int32_t src_col0 = 0, src_row0 = 0, src_col1 = 0, src_row1 = 0;
    int32_t row_field = 0;
    int32_t col_field = -1;  // -1: none
    int32_t value_field = 0;
    int32_t aggregation = 0;  // 0 Sum, 1 Count, 2 Average, 3 Max, 4 Min
    int32_t dest_col = 0, dest_row = 0;
    int32_t out_rows = 0, out_cols = 0;
    std::string caption;     // the caption written with the last block ("Sum of Sales")
    std::string value_name;  // the value column's header as the fields form offered it
};

// The computed PivotTable handed to the commands that write it out. Without a column field the
// column keys are one empty key.
struct PivotResult {
    std::string row_label;  // the row field's header text, else its column letters
    std::string caption;    // aggregation " of " value name; set by the caller
    bool has_col_field = false;
    std::vector<std::string> row_keys, col_keys;  // display texts in order of first appearance
    std::vector<std::vector<double>> values;      // [row key][column key]
    std::vector<double> row_totals, col_totals;
    double grand_total = 0;
};

// Kept in "<workbook>.kstvprops.json" under "title", "author", "subject", "keywords", "comments",
// "sigSigner", "sigHash" and "sigWhen".
struct DocProperties {
    std::string title, author, subject, keywords, comments, sig_signer, sig_hash, sig_when;
};

// The assistant's attached files follow the rules the launcher's chat shares.
using Attachment = assistant::Attachment;
inline constexpr size_t kMaxAttachments = assistant::max_attachments;

namespace wmf {

// One drawing command of a decoded metafile picture. Positions are fractions 0..1 of the picture's
// box (x to the right, y downward); stroke widths and text sizes are fractions of its height.
struct DrawCmd {
    uint8_t kind = 0;                // 0 path, 1 text, 2 image, 3 clip
    std::vector<float> points;       // path: x, y pairs
    std::vector<int32_t> contours;   // path: points of each contour, in order
    bool closed = false;             // path: every contour is closed
    uint32_t fill = 0;               // path: 0 no fill
    uint32_t stroke = 0;             // path: 0 no outline
    float stroke_width = 0;
    int32_t winding = 0;             // path: 1 non-zero rule, 0 even-odd
    std::string text;
    std::string font_face;           // empty: the UI font
    float text_x = 0, text_y = 0;    // text: baseline start
    float text_size = 0;
    uint32_t text_color = 0;
    uint32_t text_style = 0;         // 1 bold, 2 italic, 4 underline, 8 strike-out
    float text_angle = 0;            // degrees
    int32_t text_align = 0;
    std::shared_ptr<const std::vector<uint32_t>> pixels;  // image: 0xAARRGGBB, rows top to bottom
    int32_t image_width = 0, image_height = 0;
    float image_x = 0, image_y = 0, image_w = 0, image_h = 0;  // image: destination box
    float clip_x0 = 0, clip_y0 = 0, clip_x1 = 1, clip_y1 = 1;  // clip: corners
};

}  // namespace wmf

// A drawing object over the sheet (shape, text box, WordArt, picture, placeholder), anchored to a
// cell. Offsets and sizes are logical pixels: the scale applies on screen, the sheet zoom does not.
// Copies share the picture and the command list, which are never changed in place.
struct DrawObject {
    int32_t col = 0, row = 0;           // anchor cell
    float x = 0, y = 0;                 // offset from the anchor cell's top-left corner, may be negative
    float width = 0, height = 0;        // displayed size
    int32_t pixel_width = 0, pixel_height = 0;
    std::shared_ptr<const std::vector<uint32_t>> pixels;  // 0xAARRGGBB, rows top to bottom
    std::string uri;                    // what the object is: "shape://", "text://...", "wordart://...", a path
    bool framed = false;                // a thin grey frame round the object
    std::shared_ptr<const std::vector<wmf::DrawCmd>> metafile;  // null or empty for raster objects
    int32_t group = 0;                  // 0: not grouped
};

}  // namespace kestova::calc
