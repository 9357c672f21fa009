// Cell metadata of a workbook (xl/metadata.xml): which formulas are dynamic arrays. A dynamic-array
// formula is an array formula over its spill range whose cell's `cm` attribute points at metadata
// of the dynamic-array type; the cells of that range are the values it spilled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package_reader.hpp"

namespace kestova::ooxml {

// The `cm` values (from 1) that mark a dynamic-array formula.
class DynamicArrayMarks {
public:
    bool marks(int64_t cm) const { return cm >= 1 && static_cast<uint64_t>(cm) <= dynamic_.size() && dynamic_[cm - 1]; }
    bool empty() const { return dynamic_.empty(); }
    void set(std::vector<bool> dynamic) { dynamic_ = std::move(dynamic); }

private:
    std::vector<bool> dynamic_;
};

// From the workbook's metadata part; none when it is missing or not well-formed (noted then).
DynamicArrayMarks read_dynamic_array_marks(Package& package);

// The metadata part a writer adds when a worksheet holds dynamic arrays: one cell-metadata entry,
// `cm` 1, that marks a formula as one.
std::string build_dynamic_array_metadata();
inline constexpr const char* kDynamicArrayCellMetadata = "1";
inline constexpr const char* kMetadataPart = "xl/metadata.xml";
inline constexpr const char* kMetadataContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheetMetadata+xml";
inline constexpr const char* kMetadataRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sheetMetadata";

}  // namespace kestova::ooxml
