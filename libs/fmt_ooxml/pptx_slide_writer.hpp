// The XML of one slide and of what sits on it: shapes, text boxes, pictures, tables, the
// transition and the timing tree; also the notes slide, which shares the paragraph writer.
#pragma once

#include <string>
#include <vector>

#include "kstv_fmt_pptx.h"

namespace kestova::ooxml::pptx {

// The relationships part of one slide or notes slide under construction.
class RelationshipList {
public:
    explicit RelationshipList(int next_id) : next_id_(next_id) {}
    // `target` is written as given: callers pass escaped text.
    std::string add(const std::string& type, const std::string& target, bool external);
    // The slide form: the fixed layout relationship first, then the added ones.
    // The slide's relationships, the first to slideLayout`layout`.xml.
    std::string finish_slide(int layout = 1) const;
    // The relationships of layout art, the first to the master.
    std::string finish_layout() const;
    std::size_t size() const { return elements_.size(); }

private:
    std::string elements_;
    int next_id_;
};

struct MediaEntry {
    const kstv_pptx_picture* picture = nullptr;
    int number = 0;  // n of ppt/media/imagen.x
    std::string ext;
    bool background = false;  // the slide's picture background, not a picture on it
};

// A chart of the rich export and the part it is written to (or its stored chart part).
struct ChartEntry {
    const kstv_pptx_chart* chart = nullptr;
    std::string part;  // "ppt/charts/chart1.xml"
};

struct SlideContent {
    int slide = 0;
    std::vector<const ChartEntry*> charts;
    std::vector<const kstv_pptx_box*> boxes;
    std::vector<const kstv_pptx_shape*> shapes;
    std::vector<const kstv_pptx_table*> tables;
    std::vector<const MediaEntry*> media;
    const MediaEntry* background = nullptr;
    const kstv_pptx_slide* record = nullptr;  // the last one naming this slide
};

// Slide dimensions in force for the element writers, in EMU.
struct SlideSize {
    double cx = 9144000.0;
    double cy = 6858000.0;
};

// `pictures_base` is the request's picture array, which the rich order's picture entries index.
std::string write_slide(const SlideContent& content, const SlideSize& size, RelationshipList& rels,
                        const kstv_pptx_picture* pictures_base);
// Layout `number` holding the content's boxes, shapes and pictures (its art).
std::string write_layout_art(const SlideContent& content, int number, const SlideSize& size, RelationshipList& rels,
                             const kstv_pptx_picture* pictures_base);
std::string write_notes_slide(const char* notes);
// One a:p per line of `text` ("\r\n" counts as one break), with the given properties.
std::string write_paragraphs(const char* text, const std::string& paragraph_props, const std::string& run_props);
std::string write_transition(int kind, const kstv_pptx_transition* details);
// The timing tree of slide `slide`; `shape_ids` and `box_ids` give the element ids of the slide's
// shapes and text boxes in their order.
std::string write_timing(int slide, const std::vector<int>& shape_ids, const std::vector<int>& box_ids);

// The namespace declarations and compatibility note of a slide root, with a leading blank.
std::string slide_root_namespaces();

}  // namespace kestova::ooxml::pptx
