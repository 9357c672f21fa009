// The cells of one worksheet, walked in document order and handed to a sink one by one. Two
// front ends feed one set of cell rules: a DOM walk (any encoding) and the streaming scan of
// UTF-8 parts (the common, large case).
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx_metadata.hpp"
#include "xml_scanner.hpp"

namespace kestova::ooxml {

struct SheetCell {
    int32_t row = 0;
    int32_t col = 0;
    int32_t type = 0;            // 0 text, 1 number, 2 logical
    double number = 0;           // type 1, and 1 or 0 for type 2
    const char* text = nullptr;  // type 0: the text, or the formula with its "="; type 2: TRUE or FALSE
    bool formula = false;        // the text is a formula the file stores in <f>
    int64_t style = -1;          // the `s` attribute, -1 when absent or negative
    int32_t spill = 0;           // 1 dynamic-array anchor, 2 a value of its spill range
    int32_t spill_rows = 0, spill_cols = 0;  // an anchor's range, from its own cell
};

class CellSink {
public:
    virtual ~CellSink() = default;
    // `cell.text` is valid only during the call.
    virtual void cell(const SheetCell& cell) = 0;
    // A cell with a style index above 0 and nothing to deliver; not counted as delivered.
    virtual void blank(const SheetCell&) {}
};

// Delivers every cell of `worksheet` (the root element of a worksheet part) that holds a value
// or a formula; returns the number delivered. Shared-formula masters are kept for this call only.
// With `marks`, array formulas that they mark as dynamic arrays come as spill anchors and the
// values of their ranges as members.
int64_t read_sheet_cells(pugi::xml_node worksheet, const std::vector<std::string>& shared_strings, CellSink& sink,
                         const DynamicArrayMarks* marks = nullptr);

// The cells of the first <sheetData> of a UTF-8 worksheet, read from the events of the one scan
// of its part and kept until the whole part has been found well-formed, then handed on in
// document order. Shared-formula masters are kept for this sheet only.
class SheetDataCells {
public:
    explicit SheetDataCells(const std::vector<std::string>& shared_strings, const DynamicArrayMarks* marks = nullptr);
    ~SheetDataCells();
    SheetDataCells(const SheetDataCells&) = delete;
    SheetDataCells& operator=(const SheetDataCells&) = delete;

    // Told of each <row> start tag on the way.
    class RowHook {
    public:
        virtual ~RowHook() = default;
        virtual void row(const XmlScanner& scanner) = 0;
    };
    // Scans on from just after the element's start tag (at `depth`) up to and including its end
    // tag; false when the scan fails on the way.
    bool read(XmlScanner& scanner, std::size_t depth, RowHook* rows);
    // Hands the kept cells to `sink`, once; returns the number delivered.
    int64_t deliver(CellSink& sink);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kestova::ooxml
