// The exported presentation entry points: argument checks, the per-thread slots, and no exception
// let through.
#include <cstddef>
#include <exception>
#include <memory>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "kstv_platform/error.hpp"
#include "pptx_export.hpp"
#include "pptx_import.hpp"
#include "pptx_slots.hpp"

namespace pptx = kestova::ooxml::pptx;
using kstv::platform::set_error;
using kstv::platform::set_ok;

// Layouts the callers rely on.
static_assert(sizeof(kstv_pptx_anim) == 292, "animation step");
static_assert(sizeof(kstv_pptx_notes_master_info) == 1032, "notes-master buffer");
static_assert(sizeof(kstv_pptx_meta) == 2880, "meta buffer");
static_assert(sizeof(kstv_pptx_transition) == 32, "transition");
// The total size would not reveal members that changed places, so the start of the path is pinned
// as well.
static_assert(offsetof(kstv_pptx_anim, path) == 36, "animation path");

namespace {

// Passes the body's result through unchanged; the body has to fill the error record itself. Only
// exceptions are translated here, because none may unwind into a C caller.
template <class Body>
kstv_result guarded_pptx(kstv_error* error, Body&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        return set_error(error, KSTV_ERR_FAILURE, e.what());
    } catch (...) {
        return set_error(error, KSTV_ERR_FAILURE, "unknown failure");
    }
}

// Writes an import result into the error record. A KSTV_OK result with a message goes through
// set_error too, so the note on skipped parts is kept next to the success code.
kstv_result finish(kstv_error* error, const pptx::ImportResult& result) {
    if (result.code == KSTV_OK && result.message.empty()) return set_ok(error);
    return set_error(error, result.code, result.message);
}

// Carries the old-style callback together with its caller's user pointer through the single user
// pointer that the core offers.
struct V1Adapter {
    kstv_pptx_box_v1_fn callback;
    void* user;
};

// Hands on the seven arguments of the old signature and drops whatever else the box record holds.
// The user pointer received here is the adapter, and the caller's own pointer is taken from inside
// it.
void adapt_box_v1(const kstv_pptx_box* box, void* user) {
    const auto* adapter = static_cast<const V1Adapter*>(user);
    adapter->callback(box->slide, box->x, box->y, box->cx, box->cy, box->text, adapter->user);
}

// These three do nothing. They fill a core callback when the caller asked only for the extended
// form that travels through the slots, so that the core does not see a null callback for that kind
// of element.
void ignore_box(const kstv_pptx_box*, void*) {}
void ignore_shape(const kstv_pptx_shape*, void*) {}
void ignore_picture(const kstv_pptx_picture*, void*) {}

// Clears call-scoped slots on every way out.
template <class Clear>
struct ScopeExit {
    Clear clear;
    // Also runs while an exception unwinds, so the clearing code must not throw.
    ~ScopeExit() { clear(); }
};
// Lets ScopeExit be written with a bare lambda, whose type cannot be named; C++17 does not deduce
// the argument of an aggregate without this guide.
template <class Clear>
ScopeExit(Clear) -> ScopeExit<Clear>;

}  // namespace

// Forwards to v2 without a shape callback.
KSTV_API kstv_result kstv_fmt_import_pptx(const char* path, kstv_pptx_box_v1_fn box, void* user, int* slide_count,
                                          kstv_error* error) {
    return kstv_fmt_import_pptx_v2(path, box, nullptr, user, slide_count, error);
}

// Serves the old box signature on top of the current core by wrapping the box callback in an
// adapter. Shapes need no wrapping and get the caller's user pointer directly.
KSTV_API kstv_result kstv_fmt_import_pptx_v2(const char* path, kstv_pptx_box_v1_fn box, kstv_pptx_shape_fn shape,
                                             void* user, int* slide_count, kstv_error* error) {
    // Lives in this frame, which is enough because the import has finished by the time the
    // function returns.
    V1Adapter adapter{box, user};
    pptx::CoreCallbacks callbacks;
    // Without a box callback the core's own is left unset, so the adapter never calls a null
    // pointer.
    if (box != nullptr) {
        callbacks.box = adapt_box_v1;
        callbacks.box_user = &adapter;
    }
    callbacks.shape = shape;
    callbacks.shape_user = user;
    kestova::ooxml::ImportReport report;
    return guarded_pptx(error, [&] { return finish(error, pptx::import_core(path, callbacks, slide_count, report)); });
}

KSTV_API kstv_result kstv_fmt_import_pptx_v3(const char* path, kstv_pptx_box_fn box, kstv_pptx_shape_fn shape,
                                             void* user, int* slide_count, kstv_error* error) {
    return kstv_fmt_import_pptx_v4(path, box, shape, nullptr, nullptr, user, slide_count, error);
}

KSTV_API kstv_result kstv_fmt_import_pptx_v4(const char* path, kstv_pptx_box_fn box, kstv_pptx_shape_fn shape,
                                             kstv_pptx_picture_fn picture, kstv_pptx_slide_fn slide, void* user,
                                             int* slide_count, kstv_error* error) {
    // Filled by position as four pairs of callback and user pointer, so the order has to match the
    // member order of CoreCallbacks.
    const pptx::CoreCallbacks callbacks{box, user, shape, user, picture, user, slide, user};
    // A new report for this call, so its byte budget starts at zero and its notes do not mix with
    // those of another import.
    kestova::ooxml::ImportReport report;
    return guarded_pptx(error, [&] { return finish(error, pptx::import_core(path, callbacks, slide_count, report)); });
}

// Delivers boxes with effects through a slot instead of a core callback. The slot is filled just
// before the import and emptied on return, so a later import does not reach a callback whose user
// data may be gone.
KSTV_API kstv_result kstv_fmt_import_pptx_fx(const char* path, kstv_pptx_box_fx_fn box_fx, kstv_pptx_shape_fn shape,
                                             void* user, kstv_error* error) {
    pptx::ImportSlots& slots = pptx::import_slots();
    slots.box_fx = box_fx;
    slots.box_fx_user = user;
    ScopeExit clear{[&slots] {
        slots.box_fx = nullptr;
        slots.box_fx_user = nullptr;
    }};
    pptx::CoreCallbacks callbacks;
    // The plain box callback is set to the empty one only when effects were requested; otherwise
    // boxes stay unrequested.
    if (box_fx != nullptr) callbacks.box = ignore_box;
    callbacks.shape = shape;
    callbacks.shape_user = user;
    kestova::ooxml::ImportReport report;
    // This entry point has no slide count to return, hence the null.
    return guarded_pptx(error, [&] { return finish(error, pptx::import_core(path, callbacks, nullptr, report)); });
}

// Runs two passes over the same file: the first fills the slide size and the notes-master record,
// the second delivers the elements. Cropped pictures and shapes with geometry go through slots,
// boxes and slides through core callbacks.
KSTV_API kstv_result kstv_fmt_import_pptx_geom(const char* path, kstv_pptx_box_fn box,
                                               kstv_pptx_shape_geom_fn shape_geom,
                                               kstv_pptx_picture_crop_fn picture_crop, kstv_pptx_slide_fn slide,
                                               void* user, int* slide_count, int64_t* slide_cx, int64_t* slide_cy,
                                               kstv_pptx_notes_master_info* notes_master, kstv_error* error) {
    return guarded_pptx(error, [&] {
        // Shared by both passes, so the bytes read by the first count against the budget of the
        // second, and notes from either end up in one message.
        kestova::ooxml::ImportReport report;
        pptx::geom_prepass(path, slide_cx, slide_cy, notes_master, report);
        pptx::ImportSlots& slots = pptx::import_slots();
        // Set only after the first pass, so nothing is left behind in the slots if that pass
        // throws.
        slots.shape_geom = shape_geom;
        slots.picture_crop = picture_crop;
        slots.geom_user = user;
        // Declared inside the guarded body, so the slots are emptied before the exception handlers
        // run.
        ScopeExit clear{[&slots] {
            slots.shape_geom = nullptr;
            slots.picture_crop = nullptr;
            slots.geom_user = nullptr;
        }};
        pptx::CoreCallbacks callbacks;
        callbacks.box = box;
        callbacks.box_user = user;
        callbacks.slide = slide;
        callbacks.slide_user = user;
        if (shape_geom != nullptr) callbacks.shape = ignore_shape;
        if (picture_crop != nullptr) callbacks.picture = ignore_picture;
        return finish(error, pptx::import_core(path, callbacks, slide_count, report));
    });
}

// No argument is checked here; path and out go to import_meta as given, and no report is passed
// along.
KSTV_API kstv_result kstv_fmt_import_pptx_meta(const char* path, kstv_pptx_meta* out, kstv_error* error) {
    return guarded_pptx(error, [&] { return finish(error, pptx::import_meta(path, out)); });
}

// Stores callbacks that the imports themselves do not clear. They stay until the matching disarm
// call or the next arm call, so the user data has to remain valid that long, and the import has to
// run on the thread that armed them. A second call replaces all five values; it does not add to
// them.
KSTV_API void kstv_pptx_import_features_arm(kstv_pptx_box_body_fn body, kstv_pptx_table_fn table,
                                            kstv_pptx_reserved_fn reserved1, kstv_pptx_reserved_fn reserved2,
                                            void* user) {
    pptx::ImportSlots& slots = pptx::import_slots();
    slots.box_body = body;
    slots.table = table;
    slots.reserved1 = reserved1;
    slots.reserved2 = reserved2;
    slots.features_user = user;
}

// Arming with nulls overwrites the user pointer too, so no stale pointer is kept.
KSTV_API void kstv_pptx_import_features_disarm(void) { kstv_pptx_import_features_arm(nullptr, nullptr, nullptr, nullptr, nullptr); }

// Has its own user pointer, separate from that of the features, so the two groups can be armed and
// disarmed independently.
KSTV_API void kstv_pptx_import_motion_arm(kstv_pptx_transition_fn transition, kstv_pptx_anim_fn anim,
                                          kstv_pptx_custom_show_fn custom_show, void* user) {
    pptx::ImportSlots& slots = pptx::import_slots();
    slots.transition = transition;
    slots.anim = anim;
    slots.custom_show = custom_show;
    slots.motion_user = user;
}

KSTV_API void kstv_pptx_import_motion_disarm(void) { kstv_pptx_import_motion_arm(nullptr, nullptr, nullptr, nullptr); }

KSTV_API void kstv_pptx_import_shape_ext_arm(kstv_pptx_shape_ext_fn shape_ext, void* user) {
    pptx::ImportSlots& slots = pptx::import_slots();
    slots.shape_ext = shape_ext;
    slots.shape_ext_user = user;
}

KSTV_API void kstv_pptx_import_shape_ext_disarm(void) { kstv_pptx_import_shape_ext_arm(nullptr, nullptr); }

// Copies the record, so the caller may discard its own afterwards. A null pointer stores an empty
// record, which is how disarming works.
KSTV_API void kstv_pptx_import_rich_arm(const kstv_pptx_rich_import* callbacks) {
    pptx::import_slots().rich = callbacks != nullptr ? *callbacks : kstv_pptx_rich_import{};
}

KSTV_API void kstv_pptx_import_rich_disarm(void) { kstv_pptx_import_rich_arm(nullptr); }

// ---- Export ----------------------------------------------------------------------------------------

namespace {

// export_core writes to the error record itself, so its code is returned without the finish step
// that imports need.
kstv_result run_export(const pptx::ExportRequest& request, kstv_error* error) {
    return guarded_pptx(error, [&] { return pptx::export_core(request, error); });
}

// Gathers the arguments into one request without checking or copying the arrays; they must stay
// valid until the export returns. The notes master is not among the parameters and is added by the
// one caller that has it.
pptx::ExportRequest make_request(const char* path, const kstv_pptx_box* boxes, int box_count,
                                 const kstv_pptx_shape* shapes, int shape_count, const kstv_pptx_picture* pictures,
                                 int picture_count, const kstv_pptx_slide* slides, int slide_record_count,
                                 int slide_count, const kstv_pptx_meta_in* meta) {
    pptx::ExportRequest r;
    r.path = path;
    r.boxes = boxes;
    r.box_count = box_count;
    r.shapes = shapes;
    r.shape_count = shape_count;
    r.pictures = pictures;
    r.picture_count = picture_count;
    r.slides = slides;
    r.slide_record_count = slide_record_count;
    r.slide_count = slide_count;
    r.meta = meta;
    return r;
}

// Registers the effects as an array parallel to the boxes, entry i belonging to box i. Without
// effects both pointers become null and both counts 0, so no box array is registered that has no
// partner.
void set_box_fx(pptx::ExportSlots& slots, const kstv_pptx_box* boxes, const kstv_pptx_box_fx* box_fx, int box_count) {
    slots.box_fx = {box_fx ? boxes : nullptr, box_fx ? box_count : 0, box_fx, box_fx ? box_count : 0};
}

}  // namespace

KSTV_API kstv_result kstv_fmt_export_pptx(const char* path, const kstv_pptx_box_v1* boxes, int box_count,
                                          int slide_count, kstv_error* error) {
    return kstv_fmt_export_pptx_v2(path, boxes, box_count, nullptr, 0, slide_count, error);
}

// Converts old box records to the current layout before exporting, as the core takes only the
// latter.
KSTV_API kstv_result kstv_fmt_export_pptx_v2(const char* path, const kstv_pptx_box_v1* boxes, int box_count,
                                             const kstv_pptx_shape* shapes, int shape_count, int slide_count,
                                             kstv_error* error) {
    // Checked before the conversion because a negative count would turn into a huge vector size,
    // and a null array with a positive count would be read. A null array with a count of 0 is
    // accepted.
    if (box_count < 0 || (boxes == nullptr && box_count > 0)) return set_error(error, KSTV_ERR_INVALID_ARG, "null arg");
    return guarded_pptx(error, [&] {
        // Allocated inside the guard, since running out of memory throws. The vector has to
        // outlive the export, as the request only points into it.
        std::vector<kstv_pptx_box> converted(static_cast<std::size_t>(box_count));
        for (int i = 0; i < box_count; ++i) {
            kstv_pptx_box& b = converted[static_cast<std::size_t>(i)];
            // Fields that the old record does not have are set to zero.
            b = kstv_pptx_box{};
            b.slide = boxes[i].slide;
            b.x = boxes[i].x;
            b.y = boxes[i].y;
            b.cx = boxes[i].cx;
            b.cy = boxes[i].cy;
            // Only the pointer is copied, so the text still belongs to the caller.
            b.text = boxes[i].text;
        }
        return pptx::export_core(make_request(path, box_count > 0 ? converted.data() : nullptr, box_count, shapes,
                                              shape_count, nullptr, 0, nullptr, 0, slide_count, nullptr),
                                 error);
    });
}

// Takes boxes already in the current layout, so unlike v2 it needs no conversion; pictures, slide
// records and document properties are left out.
KSTV_API kstv_result kstv_fmt_export_pptx_v3(const char* path, const kstv_pptx_box* boxes, int box_count,
                                             const kstv_pptx_shape* shapes, int shape_count, int slide_count,
                                             kstv_error* error) {
    return run_export(make_request(path, boxes, box_count, shapes, shape_count, nullptr, 0, nullptr, 0, slide_count,
                                   nullptr),
                      error);
}

KSTV_API kstv_result kstv_fmt_export_pptx_v4(const char* path, const kstv_pptx_box* boxes, int box_count,
                                             const kstv_pptx_shape* shapes, int shape_count,
                                             const kstv_pptx_picture* pictures, int picture_count,
                                             const kstv_pptx_slide* slides, int slide_record_count, int slide_count,
                                             kstv_error* error) {
    return run_export(make_request(path, boxes, box_count, shapes, shape_count, pictures, picture_count, slides,
                                   slide_record_count, slide_count, nullptr),
                      error);
}

// Same as v4 with document properties added; v4 passes null for them.
KSTV_API kstv_result kstv_fmt_export_pptx_meta(const char* path, const kstv_pptx_box* boxes, int box_count,
                                               const kstv_pptx_shape* shapes, int shape_count,
                                               const kstv_pptx_picture* pictures, int picture_count,
                                               const kstv_pptx_slide* slides, int slide_record_count,
                                               int slide_count, const kstv_pptx_meta_in* meta, kstv_error* error) {
    return run_export(make_request(path, boxes, box_count, shapes, shape_count, pictures, picture_count, slides,
                                   slide_record_count, slide_count, meta),
                      error);
}

// Effects have no place in the request, so they reach the core through the export slots for the
// length of this call.
KSTV_API kstv_result kstv_fmt_export_pptx_meta_fx(const char* path, const kstv_pptx_box* boxes,
                                                  const kstv_pptx_box_fx* box_fx, int box_count,
                                                  const kstv_pptx_shape* shapes, int shape_count,
                                                  const kstv_pptx_picture* pictures, int picture_count,
                                                  const kstv_pptx_slide* slides, int slide_record_count,
                                                  int slide_count, const kstv_pptx_meta_in* meta, kstv_error* error) {
    pptx::ExportSlots& slots = pptx::export_slots();
    set_box_fx(slots, boxes, box_fx, box_count);
    // Runs after the result has been computed, so the slots are still filled while the export
    // works.
    ScopeExit clear{[&slots] { slots.box_fx = {}; }};
    return run_export(make_request(path, boxes, box_count, shapes, shape_count, pictures, picture_count, slides,
                                   slide_record_count, slide_count, meta),
                      error);
}

// The fullest export: it adds geometry, crops, slide size and notes master to what the other
// exports take. The additions travel in the slots, except the notes master, which is part of the
// request.
KSTV_API kstv_result kstv_fmt_export_pptx_geom(
    const char* path, const kstv_pptx_box* boxes, const kstv_pptx_box_fx* box_fx, int box_count,
    const kstv_pptx_shape* shapes, const kstv_pptx_shape_geom* shape_geom, int shape_count,
    const kstv_pptx_picture* pictures, const kstv_pptx_picture_crop* crops, int picture_count,
    const kstv_pptx_slide* slides, int slide_record_count, int slide_count, const kstv_pptx_slide_size* slide_size,
    const kstv_pptx_notes_master* notes_master, const kstv_pptx_meta_in* meta, kstv_error* error) {
    pptx::ExportSlots& slots = pptx::export_slots();
    set_box_fx(slots, boxes, box_fx, box_count);
    // Follows the pattern of set_box_fx: the geometry array runs parallel to the shapes and is
    // registered together with them or not at all. With shape_geom null and 5 shapes, the slot
    // holds null and 0 twice.
    slots.shape_geom = {shape_geom ? shapes : nullptr, shape_geom ? shape_count : 0, shape_geom,
                        shape_geom ? shape_count : 0};
    slots.crops = {crops ? pictures : nullptr, crops ? picture_count : 0, crops, crops ? picture_count : 0};
    // The shapes and boxes of this call are recorded whether or not anything is armed; the
    // extensions and bodies themselves come from the arm calls.
    slots.ext_elements = shapes;
    slots.ext_element_count = shape_count;
    slots.body_elements = boxes;
    slots.body_element_count = box_count;
    // Without a slide size both measures are passed as 0.
    slots.slide_cx = slide_size ? slide_size->cx : 0;
    slots.slide_cy = slide_size ? slide_size->cy : 0;
    // Raised for this call only, so a rich record that stays armed is not marked as in force
    // during the other exports.
    slots.rich_in_force = true;
    // Undoes what this call put in the slots and nothing more. Armed bodies, tables, motion,
    // extensions and the rich record are kept for the next export, so a slot newly filled above
    // must also be reset here.
    ScopeExit clear{[&slots] {
        slots.rich_in_force = false;
        slots.box_fx = {};
        slots.shape_geom = {};
        slots.crops = {};
        slots.ext_elements = nullptr;
        slots.ext_element_count = 0;
        slots.body_elements = nullptr;
        slots.body_element_count = 0;
        slots.slide_cx = 0;
        slots.slide_cy = 0;
    }};
    pptx::ExportRequest request = make_request(path, boxes, box_count, shapes, shape_count, pictures, picture_count,
                                               slides, slide_record_count, slide_count, meta);
    request.notes_master = notes_master;
    return run_export(request, error);
}

// Stores borrowed arrays for later exports. Nothing is copied, so the caller has to keep them
// alive until they are disarmed or replaced.
KSTV_API void kstv_pptx_export_features_arm(const kstv_pptx_box_body* bodies, int body_count, const void* reserved1,
                                            int reserved1_count, const kstv_pptx_table* tables, int table_count,
                                            const void* reserved2, int reserved2_count, const void* reserved3,
                                            int reserved3_count) {
    (void)reserved1;
    (void)reserved1_count;
    pptx::ExportSlots& slots = pptx::export_slots();
    slots.bodies = bodies;
    // A null array forces the count to 0, whatever the caller passed, so pointer and count always
    // agree; a null array with a count of 5 is stored as empty.
    slots.body_count = bodies ? body_count : 0;
    slots.tables = tables;
    slots.table_count = tables ? table_count : 0;
    // The second and third reserved arrays go to indexes 1 and 2; index 0 is not written here, as
    // the first array is ignored.
    slots.reserved[1] = reserved2;
    slots.reserved_count[1] = reserved2 ? reserved2_count : 0;
    slots.reserved[2] = reserved3;
    slots.reserved_count[2] = reserved3 ? reserved3_count : 0;
}

KSTV_API void kstv_pptx_export_features_disarm(void) {
    kstv_pptx_export_features_arm(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
}

// Keeps pointers to the caller's three arrays, each with a count that drops to 0 when its array is
// null. Calling it again replaces all three, so an array left out the second time is no longer
// armed.
KSTV_API void kstv_pptx_export_motion_arm(const kstv_pptx_transition* transitions, int transition_count,
                                          const kstv_pptx_anim* anims, int anim_count,
                                          const kstv_pptx_custom_show* shows, int show_count) {
    pptx::ExportSlots& slots = pptx::export_slots();
    slots.transitions = transitions;
    slots.transition_count = transitions ? transition_count : 0;
    slots.anims = anims;
    slots.anim_count = anims ? anim_count : 0;
    slots.shows = shows;
    slots.show_count = shows ? show_count : 0;
}

KSTV_API void kstv_pptx_export_motion_disarm(void) { kstv_pptx_export_motion_arm(nullptr, 0, nullptr, 0, nullptr, 0); }

// Stores only the extensions; the shapes they are used with are registered by the geometry export
// for its own duration.
KSTV_API void kstv_pptx_export_shape_ext_arm(const kstv_pptx_shape_ext* exts, int ext_count) {
    pptx::ExportSlots& slots = pptx::export_slots();
    slots.exts = exts;
    slots.ext_count = exts ? ext_count : 0;
}

KSTV_API void kstv_pptx_export_shape_ext_disarm(void) { kstv_pptx_export_shape_ext_arm(nullptr, 0); }

// Copies the record itself, unlike the other export arm calls, which keep the caller's pointers.
// Null stores an empty record.
KSTV_API void kstv_pptx_export_rich_arm(const kstv_pptx_rich_export* rich) {
    pptx::export_slots().rich = rich != nullptr ? *rich : kstv_pptx_rich_export{};
}

KSTV_API void kstv_pptx_export_rich_disarm(void) { kstv_pptx_export_rich_arm(nullptr); }
