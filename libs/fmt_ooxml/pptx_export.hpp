// Writing presentations: the export core behind every export entry point.
#pragma once

#include <string>

#include "kstv_fmt_pptx.h"

namespace kestova::ooxml::pptx {

struct ExportRequest {
    const char* path = nullptr;
    const kstv_pptx_box* boxes = nullptr;
    int box_count = 0;
    const kstv_pptx_shape* shapes = nullptr;
    int shape_count = 0;
    const kstv_pptx_picture* pictures = nullptr;
    int picture_count = 0;
    const kstv_pptx_slide* slides = nullptr;
    int slide_record_count = 0;
    int slide_count = 0;
    const kstv_pptx_meta_in* meta = nullptr;
    const kstv_pptx_notes_master* notes_master = nullptr;
};

// Decides, part by part, whether a part may be added; a refused part fails the export as a
// failed addition would. Lets tests break an export half-way.
class PartGate {
public:
    virtual ~PartGate() = default;
    virtual bool allow(const std::string& part_name) = 0;
};

// Builds every part in memory and adds them, in order, to an archive made beside the target; the
// finished archive replaces the target only when every part went in and the archive closed.
kstv_result export_core(const ExportRequest& request, kstv_error* error, PartGate* gate = nullptr);

}  // namespace kestova::ooxml::pptx
