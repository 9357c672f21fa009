/*
 * Stands between the program and the toolkit's canvas and path functions: the linker sends each
 * call to a __wrap_ function here, which notes the arguments and then passes them unchanged to the
 * __real_ one. The notes go to the recorder that is active, while path outlines are gathered in a
 * map of their own and copied into a call when the path is filled or stroked. A test therefore
 * creates a CanvasRecord, paints through render, and then queries the calls. The file also starts
 * the runtime and toolkit once for all tests, which render and measure depend on. Recorder and map
 * are plain globals without a lock, so painting and recording belong on one thread.
 */
#include "canvas_record.hpp"

#include <stdlib.h>

#include <map>

#include "kstv_runtime.h"
#include "support/temp_dir.hpp"

using kestova::slides::test::Call;
using kestova::slides::test::CanvasRecord;
using kestova::slides::test::PathOp;

namespace {

// Not owned, and null while nothing records. The recorder constructed last receives the calls,
// even if an earlier one is still alive. The end of either one stops recording altogether.
CanvasRecord* active = nullptr;
// Outlines by path address, kept even with no recorder active, because a path may be built before
// the recorder that sees it drawn.
std::map<const kstv_path*, std::vector<PathOp>> paths;

void keep(Call call) {
    if (active != nullptr) active->calls_.push_back(std::move(call));
}

// Fills the fields that many calls share. Wrappers with more arguments set the rest on the result
// before they pass it to keep.
Call call_of(const char* fn, std::initializer_list<float> v, uint32_t colour = 0) {
    Call c;
    c.fn = fn;
    c.v = v;
    c.colour = colour;
    return c;
}

// A negative length means the text ends at its null byte, otherwise exactly that many bytes count:
// "Ready" with 3 gives "Rea". Null gives an empty string.
std::string text_of(const char* text, int32_t length) {
    if (text == nullptr) return {};
    return length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
}

void path_op(const kstv_path* p, char op, std::initializer_list<float> v) {
    if (p != nullptr) paths[p].push_back({op, v});
}

// The binary's runtime and toolkit, with a private home.
class ToolkitEnvironment : public ::testing::Environment {
public:
    // The variables must be set before kstv_init so that the runtime starts with the private
    // folder, and the toolkit starts after the runtime. A failed assert ends the set-up at that
    // step.
    void SetUp() override {
        setenv("HOME", home_.str().c_str(), 1);
        setenv("LOCALAPPDATA", home_.str().c_str(), 1);
        setenv("TMPDIR", home_.str().c_str(), 1);
        kstv_init_options options{"slides", KSTV_RUNTIME_ABI_VERSION, 0};
        ASSERT_EQ(kstv_init(&options, nullptr), KSTV_OK);
        kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
        ASSERT_EQ(kstv_ui_init(&ui, nullptr), KSTV_OK);
    }
    // Shuts down in the reverse order of the start, toolkit first.
    void TearDown() override {
        kstv_ui_shutdown();
        kstv_shutdown();
    }

private:
    // Removed with the environment object, which googletest deletes after TearDown, so the folder
    // outlasts the runtime.
    kstv::test::TempDir home_;
};

// Registered during static initialisation, ahead of RUN_ALL_TESTS. Googletest owns the object, so
// nothing here deletes it; the variable exists to make the registration run.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace

extern "C" {

// With the linker's --wrap option these names resolve to the toolkit's own functions. C linkage
// carries no parameter types, so a signature that drifts from the toolkit's header would still
// link and pass wrong arguments.
void __real_kstv_canvas_fill_rect(kstv_canvas*, float, float, float, float, uint32_t);
void __real_kstv_canvas_draw_line(kstv_canvas*, float, float, float, float, uint32_t, float, int32_t);
void __real_kstv_canvas_draw_ellipse(kstv_canvas*, float, float, float, float, uint32_t, uint32_t, float, int32_t);
void __real_kstv_canvas_draw_polygon(kstv_canvas*, const float*, int32_t, int32_t, uint32_t, uint32_t, float, int32_t);
void __real_kstv_canvas_draw_image(kstv_canvas*, const void*, int32_t, int32_t, int32_t, float, float, float, float);
void __real_kstv_canvas_draw_text(kstv_canvas*, const char*, int32_t, float, float, float, uint32_t);
void __real_kstv_canvas_draw_text_font(kstv_canvas*, const char*, int32_t, float, float, float, uint32_t, int32_t,
                                       const char*);
void __real_kstv_canvas_draw_text_rotated(kstv_canvas*, const char*, int32_t, float, float, float, uint32_t, int32_t,
                                          float);
void __real_kstv_canvas_clip_rect(kstv_canvas*, float, float, float, float);
void __real_kstv_canvas_save(kstv_canvas*);
void __real_kstv_canvas_restore(kstv_canvas*);
void __real_kstv_canvas_translate(kstv_canvas*, float, float);
void __real_kstv_canvas_scale(kstv_canvas*, float, float);
void __real_kstv_canvas_rotate(kstv_canvas*, float, float, float);
void __real_kstv_canvas_fill_path(kstv_canvas*, const kstv_path*, uint32_t, int32_t);
void __real_kstv_canvas_stroke_path(kstv_canvas*, const kstv_path*, uint32_t, float, int32_t, int32_t, int32_t);
kstv_path* __real_kstv_path_create(void);
void __real_kstv_path_destroy(kstv_path*);
void __real_kstv_path_move_to(kstv_path*, float, float);
void __real_kstv_path_line_to(kstv_path*, float, float);
void __real_kstv_path_quad_to(kstv_path*, float, float, float, float);
void __real_kstv_path_close(kstv_path*);
void __real_kstv_path_add_rect(kstv_path*, float, float, float, float);

// The pattern of the wrappers below: record first, then forward the same arguments. Coordinates
// are kept as passed, before any translate, scale or rotate in force, and those are recorded as
// calls of their own.
void __wrap_kstv_canvas_fill_rect(kstv_canvas* c, float x, float y, float w, float h, uint32_t colour) {
    keep(call_of("fill_rect", {x, y, w, h}, colour));
    __real_kstv_canvas_fill_rect(c, x, y, w, h, colour);
}

void __wrap_kstv_canvas_draw_line(kstv_canvas* c, float x0, float y0, float x1, float y1, uint32_t colour, float width,
                                  int32_t aa) {
    // For a line, w() and h() of the call give the end point x1, y1, not a size; the line width is
    // v[4].
    Call k = call_of("line", {x0, y0, x1, y1, width}, colour);
    k.antialias = aa;
    keep(std::move(k));
    __real_kstv_canvas_draw_line(c, x0, y0, x1, y1, colour, width, aa);
}

void __wrap_kstv_canvas_draw_ellipse(kstv_canvas* c, float x, float y, float w, float h, uint32_t fill,
                                     uint32_t stroke, float width, int32_t aa) {
    // The fill goes into colour and the outline into stroke, as for polygons.
    Call k = call_of("ellipse", {x, y, w, h, width}, fill);
    k.stroke = stroke;
    k.antialias = aa;
    keep(std::move(k));
    __real_kstv_canvas_draw_ellipse(c, x, y, w, h, fill, stroke, width, aa);
}

void __wrap_kstv_canvas_draw_polygon(kstv_canvas* c, const float* pts, int32_t count, int32_t closed, uint32_t fill,
                                     uint32_t stroke, float width, int32_t aa) {
    Call k;
    k.fn = "polygon";
    // Two floats per point, then the width: a triangle gives seven numbers with the width in v[6].
    // Without points the width is the sole entry.
    if (pts != nullptr && count > 0) k.v.assign(pts, pts + 2 * count);
    k.v.push_back(width);
    k.colour = fill;
    k.stroke = stroke;
    k.closed = closed;
    k.antialias = aa;
    keep(std::move(k));
    __real_kstv_canvas_draw_polygon(c, pts, count, closed, fill, stroke, width, aa);
}

void __wrap_kstv_canvas_draw_image(kstv_canvas* c, const void* px, int32_t width, int32_t height, int32_t row_bytes,
                                   float x, float y, float w, float h) {
    Call k = call_of("image", {x, y, w, h});
    // Just the pointer is kept, not the pixels, so a test may read them no longer than the
    // caller's image lives.
    k.pixels = static_cast<const uint32_t*>(px);
    k.width = width;
    k.height = height;
    k.row_bytes = row_bytes;
    keep(std::move(k));
    __real_kstv_canvas_draw_image(c, px, width, height, row_bytes, x, y, w, h);
}

void __wrap_kstv_canvas_draw_text(kstv_canvas* c, const char* text, int32_t length, float x, float y, float size,
                                  uint32_t colour) {
    // The size is v[2] in all three text calls, which lets tests tell lines apart by font size.
    Call k = call_of("text", {x, y, size}, colour);
    k.text = text_of(text, length);
    keep(std::move(k));
    __real_kstv_canvas_draw_text(c, text, length, x, y, size, colour);
}

void __wrap_kstv_canvas_draw_text_font(kstv_canvas* c, const char* text, int32_t length, float x, float y, float size,
                                       uint32_t colour, int32_t style, const char* family) {
    Call k = call_of("text_font", {x, y, size}, colour);
    k.text = text_of(text, length);
    k.style = style;
    // A null family is recorded as an empty string, since std::string cannot be built from null.
    k.family = family != nullptr ? family : "";
    keep(std::move(k));
    __real_kstv_canvas_draw_text_font(c, text, length, x, y, size, colour, style, family);
}

void __wrap_kstv_canvas_draw_text_rotated(kstv_canvas* c, const char* text, int32_t length, float x, float y,
                                          float size, uint32_t colour, int32_t style, float degrees) {
    // The angle is v[3], so h() returns degrees here.
    Call k = call_of("text_rotated", {x, y, size, degrees}, colour);
    k.text = text_of(text, length);
    k.style = style;
    keep(std::move(k));
    __real_kstv_canvas_draw_text_rotated(c, text, length, x, y, size, colour, style, degrees);
}

void __wrap_kstv_canvas_clip_rect(kstv_canvas* c, float x, float y, float w, float h) {
    keep(call_of("clip", {x, y, w, h}));
    __real_kstv_canvas_clip_rect(c, x, y, w, h);
}

void __wrap_kstv_canvas_save(kstv_canvas* c) {
    keep(call_of("save", {}));
    __real_kstv_canvas_save(c);
}

void __wrap_kstv_canvas_restore(kstv_canvas* c) {
    keep(call_of("restore", {}));
    __real_kstv_canvas_restore(c);
}

void __wrap_kstv_canvas_translate(kstv_canvas* c, float dx, float dy) {
    keep(call_of("translate", {dx, dy}));
    __real_kstv_canvas_translate(c, dx, dy);
}

void __wrap_kstv_canvas_scale(kstv_canvas* c, float sx, float sy) {
    keep(call_of("scale", {sx, sy}));
    __real_kstv_canvas_scale(c, sx, sy);
}

void __wrap_kstv_canvas_rotate(kstv_canvas* c, float degrees, float px, float py) {
    // The angle comes first, so x() is the angle and the pivot is v[1], v[2].
    keep(call_of("rotate", {degrees, px, py}));
    __real_kstv_canvas_rotate(c, degrees, px, py);
}

void __wrap_kstv_canvas_fill_path(kstv_canvas* c, const kstv_path* p, uint32_t colour, int32_t aa) {
    Call k = call_of("fill_path", {}, colour);
    k.antialias = aa;
    // Copies the outline as it stands now, so later changes to the path or its destruction leave
    // the record intact. find is used so that an unknown path adds no entry to the map.
    if (auto it = paths.find(p); it != paths.end()) k.path = it->second;
    keep(std::move(k));
    __real_kstv_canvas_fill_path(c, p, colour, aa);
}

void __wrap_kstv_canvas_stroke_path(kstv_canvas* c, const kstv_path* p, uint32_t colour, float width, int32_t cap,
                                    int32_t join, int32_t aa) {
    // The pen width is the sole number, v[0]; the geometry is in path.
    Call k = call_of("stroke_path", {width}, colour);
    k.cap = cap;
    k.join = join;
    k.antialias = aa;
    if (auto it = paths.find(p); it != paths.end()) k.path = it->second;
    keep(std::move(k));
    __real_kstv_canvas_stroke_path(c, p, colour, width, cap, join, aa);
}

kstv_path* __wrap_kstv_path_create(void) {
    kstv_path* p = __real_kstv_path_create();
    // An allocator may hand out an address again, so the new path must start with an empty
    // outline.
    if (p != nullptr) paths[p].clear();
    return p;
}

void __wrap_kstv_path_destroy(kstv_path* p) {
    // Erased before the real destroy, while the address still belongs to this path. Null is never
    // a key, so erasing it does nothing.
    paths.erase(p);
    __real_kstv_path_destroy(p);
}

void __wrap_kstv_path_move_to(kstv_path* p, float x, float y) {
    path_op(p, 'M', {x, y});
    __real_kstv_path_move_to(p, x, y);
}

void __wrap_kstv_path_line_to(kstv_path* p, float x, float y) {
    path_op(p, 'L', {x, y});
    __real_kstv_path_line_to(p, x, y);
}

void __wrap_kstv_path_quad_to(kstv_path* p, float cx, float cy, float x, float y) {
    // Control point first, then end point, in the toolkit's argument order.
    path_op(p, 'Q', {cx, cy, x, y});
    __real_kstv_path_quad_to(p, cx, cy, x, y);
}

void __wrap_kstv_path_close(kstv_path* p) {
    path_op(p, 'Z', {});
    __real_kstv_path_close(p);
}

void __wrap_kstv_path_add_rect(kstv_path* p, float x, float y, float w, float h) {
    // Kept as one operation, not as a move and lines, so expected outlines must list an R.
    path_op(p, 'R', {x, y, w, h});
    __real_kstv_path_add_rect(p, x, y, w, h);
}

}  // extern "C"

namespace kestova::slides::test {

CanvasRecord::CanvasRecord() { active = this; }
CanvasRecord::~CanvasRecord() { active = nullptr; }

std::vector<Call> Calls::of(const std::string& fn) const {
    std::vector<Call> out;
    for (const Call& c : calls_)
        if (c.fn == fn) out.push_back(c);
    return out;
}

std::vector<Call> Calls::texts(const std::string& text) const {
    std::vector<Call> out;
    // The prefix test takes in text, text_font and text_rotated, while the text itself must match
    // whole: a wrapped sentence is not found by its full wording.
    for (const Call& c : calls_)
        if (c.fn.rfind("text", 0) == 0 && c.text == text) out.push_back(c);
    return out;
}

std::vector<std::string> Calls::all_texts() const {
    std::vector<std::string> out;
    for (const Call& c : calls_)
        if (c.fn.rfind("text", 0) == 0) out.push_back(c.text);
    return out;
}

namespace {

// Adapter from the toolkit's C callback to the std::function, whose address arrives as the user
// pointer.
void run_body(kstv_canvas* c, int32_t, int32_t, int32_t, int32_t, float, void* user) {
    (*static_cast<const Body*>(user))(c);
}

}  // namespace

std::vector<uint32_t> render(int32_t width, int32_t height, const Body& body) {
    // Both factors are widened before multiplying, so the product is not formed in 32 bits. The
    // pixels start at zero, and stay readable after a failed render because the check below does
    // not abort.
    std::vector<uint32_t> px(static_cast<size_t>(width) * static_cast<size_t>(height));
    EXPECT_EQ(kstv_ui_render_to_pixels(&run_body, width, height, 1, const_cast<Body*>(&body), px.data()), KSTV_OK);
    return px;
}

float measure(const std::string& text, float size, int32_t style, const char* family) {
    // The length is in bytes, so accented letters count for more than one.
    return kstv_canvas_measure_text_font(nullptr, text.c_str(), static_cast<int32_t>(text.size()), size, style, family);
}

// Resets the deck and slide rectangle and nothing else: selection, view mode and language stay as
// the caller left them.
void reset_window(MainWindow& w) {
    w.deck = Presentation{};
    w.deck.add_blank_slide();
    w.current_slide = 0;
    w.slide_x = 0;
    w.slide_y = 0;
    w.slide_w = 1280;
    w.slide_h = 720;
}

}  // namespace kestova::slides::test
