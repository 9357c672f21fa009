// The per-thread extension slots of the presentation reader and writer. Each thread has its own
// set, empty until armed; nothing here is shared between threads, so nothing takes a lock.
#pragma once

#include <cstddef>

#include "kstv_fmt_pptx.h"

namespace kestova::ooxml::pptx {

struct ImportSlots {
    // Set by the fx and geom entry points for the length of their call.
    kstv_pptx_box_fx_fn box_fx = nullptr;
    void* box_fx_user = nullptr;
    kstv_pptx_shape_geom_fn shape_geom = nullptr;
    kstv_pptx_picture_crop_fn picture_crop = nullptr;
    void* geom_user = nullptr;
    // Armed by the caller.
    kstv_pptx_box_body_fn box_body = nullptr;
    kstv_pptx_table_fn table = nullptr;
    kstv_pptx_reserved_fn reserved1 = nullptr;
    kstv_pptx_reserved_fn reserved2 = nullptr;
    void* features_user = nullptr;
    kstv_pptx_transition_fn transition = nullptr;
    kstv_pptx_anim_fn anim = nullptr;
    kstv_pptx_custom_show_fn custom_show = nullptr;
    void* motion_user = nullptr;
    kstv_pptx_shape_ext_fn shape_ext = nullptr;
    void* shape_ext_user = nullptr;
    kstv_pptx_rich_import rich{};
};

// A companion array matched to its element array by position.
template <class Element, class Companion>
struct Companions {
    const Element* elements = nullptr;
    int element_count = 0;
    const Companion* records = nullptr;
    int record_count = 0;  // for arguments: the element count

    const Companion* find(const Element* element) const {
        if (elements == nullptr || records == nullptr || element == nullptr) return nullptr;
        const std::ptrdiff_t k = element - elements;
        if (k < 0 || k >= element_count || k >= record_count) return nullptr;
        return records + k;
    }
};

struct ExportSlots {
    // Armed by the caller.
    const kstv_pptx_box_body* bodies = nullptr;
    int body_count = 0;
    const kstv_pptx_table* tables = nullptr;
    int table_count = 0;
    const void* reserved[3] = {nullptr, nullptr, nullptr};
    int reserved_count[3] = {0, 0, 0};
    const kstv_pptx_transition* transitions = nullptr;
    int transition_count = 0;
    const kstv_pptx_anim* anims = nullptr;
    int anim_count = 0;
    const kstv_pptx_custom_show* shows = nullptr;
    int show_count = 0;
    const kstv_pptx_shape_ext* exts = nullptr;
    int ext_count = 0;
    // Set by meta_fx and geom for the length of their call.
    Companions<kstv_pptx_box, kstv_pptx_box_fx> box_fx;
    Companions<kstv_pptx_shape, kstv_pptx_shape_geom> shape_geom;
    Companions<kstv_pptx_picture, kstv_pptx_picture_crop> crops;
    const kstv_pptx_box* body_elements = nullptr;  // the boxes the armed bodies belong to (geom only)
    int body_element_count = 0;
    const kstv_pptx_shape* ext_elements = nullptr;  // the shapes the armed extensions belong to (geom only)
    int ext_element_count = 0;
    int64_t slide_cx = 0;
    int64_t slide_cy = 0;
    // Armed by the caller (geom only).
    kstv_pptx_rich_export rich{};
    bool rich_in_force = false;  // set by geom for the length of its call
    // The rich record of one element by its position among the request's elements of that kind.
    template <class Record>
    static const Record* at(const Record* records, int32_t count, std::ptrdiff_t k) {
        return records != nullptr && k >= 0 && k < count ? records + k : nullptr;
    }
};

ImportSlots& import_slots();
ExportSlots& export_slots();

}  // namespace kestova::ooxml::pptx
