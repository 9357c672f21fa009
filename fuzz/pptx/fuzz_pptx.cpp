// The .pptx readers: every import entry point over one package, with every extension slot armed,
// so that each record callback is reached; the records' texts, arrays and bytes are all touched.
#include <spdlog/spdlog.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "kstv_fmt_ooxml.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

// What the callbacks gather, reached through their `user` pointer. `sum` is not checked; adding to
// it is how a callback reads the fields it was given. `slides` keeps growing over the later
// imports, so it can be compared with a slide count only after the first one.
struct Seen {
    int64_t sum = 0;
    int slides = 0;
};

Seen* seen_of(void* user) { return static_cast<Seen*>(user); }
// A null text is accepted. Otherwise strlen walks to the terminator, so a text without one is read
// past its end, where a memory sanitizer can catch it.
void touch(void* user, const char* s) {
    if (s != nullptr) seen_of(user)->sum += static_cast<int64_t>(std::strlen(s));
}
// Only NaN is refused; infinite, negative and zero values pass.
void geometry(void* user, double x, double y, double cx, double cy) {
    if (std::isnan(x) || std::isnan(y) || std::isnan(cx) || std::isnan(cy)) KSTV_FUZZ_FAIL("unexpected result");
    seen_of(user)->sum += 1;
}

void on_box_v1(int, double x, double y, double cx, double cy, const char* text, void* user) {
    geometry(user, x, y, cx, cy);
    touch(user, text);
}
void on_box(const kstv_pptx_box* b, void* user) {
    geometry(user, b->x, b->y, b->cx, b->cy);
    touch(user, b->text);
    touch(user, b->font);
    touch(user, b->link);
}
void on_shape(const kstv_pptx_shape* s, void* user) { geometry(user, s->x, s->y, s->cx, s->cy); }
void on_picture(const kstv_pptx_picture* p, void* user) {
    geometry(user, p->x, p->y, p->cx, p->cy);
    if (p->size < 0 || (p->size > 0 && p->data == nullptr)) KSTV_FUZZ_FAIL("unexpected result");
    // One byte in every 64 is read, so a size of 130 reads offsets 0, 64 and 128. The checks above
    // must come first, since they rule out a null pointer with a positive size.
    for (int32_t i = 0; i < p->size; i += 64) seen_of(user)->sum += p->data[i];
    touch(user, p->ext);
}
void on_slide(const kstv_pptx_slide* s, void* user) {
    touch(user, s->notes);
    ++seen_of(user)->slides;
}
void on_box_fx(const kstv_pptx_box* b, const kstv_pptx_box_fx* fx, void* user) {
    on_box(b, user);
    seen_of(user)->sum += fx->shadow;
}
void on_shape_geom(const kstv_pptx_shape* s, const kstv_pptx_shape_geom* g, void* user) {
    on_shape(s, user);
    seen_of(user)->sum += g->flip_h + g->flip_v;
}
void on_crop(const kstv_pptx_picture* p, const kstv_pptx_picture_crop* c, void* user) {
    on_picture(p, user);
    // Each side is checked on its own, with both 0 and 100000 allowed; the sum of opposite sides
    // is not limited.
    for (int32_t v : {c->left, c->top, c->right, c->bottom})
        if (v < 0 || v > 100000) KSTV_FUZZ_FAIL("unexpected result");
}
void on_body(const kstv_pptx_box_body* b, void* user) {
    if (b->columns < 1 || b->columns > 16) KSTV_FUZZ_FAIL("unexpected result");
    seen_of(user)->sum += b->direction;
}
void on_table(const kstv_pptx_table* t, void* user) {
    if (t->rows < 0 || t->cols < 0) KSTV_FUZZ_FAIL("unexpected result");
    // Widened before the multiplication: 70000 rows by 70000 columns is 4.9 billion cells, which a
    // 32-bit product cannot hold. A null cell array is accepted only when this product is 0.
    const int64_t n = static_cast<int64_t>(t->rows) * t->cols;
    if (n > 0 && t->cells == nullptr) KSTV_FUZZ_FAIL("unexpected result");
    for (int64_t i = 0; i < n; ++i) touch(user, t->cells[i].text);
}
void on_reserved(const void*, void*) { KSTV_FUZZ_FAIL("unexpected result"); }  // never called
void on_shape_ext(const kstv_pptx_shape_ext* e, void* user) { seen_of(user)->sum += e->shape + e->dash; }
void on_transition(const kstv_pptx_transition* t, int, void* user) { touch(user, t->sound_name); }
void on_anim(const kstv_pptx_anim* a, void* user) {
    // The count is checked before the loop because it is the only bound on the index into `path`.
    if (a->path_count < 0 || a->path_count > 32) KSTV_FUZZ_FAIL("unexpected result");
    for (int32_t i = 0; i < a->path_count; ++i) seen_of(user)->sum += static_cast<int64_t>(a->path[i].x);
}
void on_custom_show(const char* name, const int32_t* slides, int count, void* user) {
    touch(user, name);
    // A null slide list is accepted only with a count of 0. The entries are read but not checked
    // against the number of slides.
    if (count < 0 || (count > 0 && slides == nullptr)) KSTV_FUZZ_FAIL("unexpected result");
    for (int i = 0; i < count; ++i) seen_of(user)->sum += slides[i];
}

// The search stops at the field's size, so a field without a terminator is reported and not read
// past its end.
void check_text(const char* s, size_t cap) {
    if (std::memchr(s, '\0', cap) == nullptr) KSTV_FUZZ_FAIL("always terminated in its field");
}

// Writes one presentation into the scratch folder and returns its bytes. Both variants use the
// same path, so the second call overwrites the first one's file; that is harmless to the caller
// because the bytes are already read back.
std::string written_presentation(bool rich) {
    const std::string path = kstv::fuzz::scratch_dir() + "/seed.pptx";
    kstv_pptx_box boxes[2] = {};
    boxes[0] = {0, 0.1, 0.1, 0.8, 0.2, "Title\nsecond line", 32, 1, 0, 0, 0, 1, 0xFF336699, "Carlito", 2, nullptr};
    boxes[1] = {1, 0.1, 0.4, 0.5, 0.3, "link \xC3\xB1", 12, 0, 1, 2, 1, 0, 0, nullptr, 4, "#next"};
    // The effects, geometry, crops and shape extensions run parallel to the boxes, shapes and
    // pictures: entry i belongs to item i. The export takes a single count for each group, so an
    // added shape needs a `geom` and an `exts` entry too.
    kstv_pptx_box_fx fx[2] = {{1, 2, 2, 3, 0x80000000, 0.3, 1.5, 0xFF00FF00, 1}, {}};
    kstv_pptx_shape shapes[3] = {{0, 0.5, 0.5, 0.2, 0.2, 1, 0xFFFF0000, 0xFF000000, 2},
                                 {1, 0.1, 0.9, 0.8, 0, 3, 0, 0xFF0000FF, 1},
                                 {1, 0.2, 0.2, 0.1, 0.1, 7, 0xFF00FF00, 0, 0}};
    kstv_pptx_shape_geom geom[3] = {{5400000, 1, 0}, {}, {0, 0, 1}};
    const char png[] = "\x89PNG\r\n\x1a\n picture bytes";
    // `sizeof png - 1` leaves out the literal's terminating zero, so the picture is exactly the
    // signature and the words after it.
    kstv_pptx_picture pictures[1] = {{0, 0.6, 0.1, 0.3, 0.3, reinterpret_cast<const uint8_t*>(png),
                                      static_cast<int32_t>(sizeof png - 1), "png"}};
    kstv_pptx_picture_crop crops[1] = {{1000, 2000, 3000, 4000}};
    kstv_pptx_slide slides[2] = {{0, 1, "speaker notes"}, {1, 2, nullptr}};
    kstv_pptx_slide_size size{12192000, 6858000};
    kstv_pptx_notes_master notes{1, "Header", "Footer", 1};
    kstv_pptx_meta_in meta{"Deck", "Someone", "Subject", "k", "Description", "es-ES"};
    kstv_pptx_box_body bodies[2] = {{0, 2}, {2, 1}};
    // Four cells for the table of 2 by 2 below; the second has a null text.
    kstv_pptx_cell cells[4] = {{"a", 1, 0xFFEEEEEE, 0xFF000000, 1}, {nullptr, 0, 0, 0, 0}, {"c", 0, 0, 0, 0},
                               {"d\ne", 0, 0, 0xFF808080, 0}};
    kstv_pptx_table tables[1] = {{1, 0.1, 0.5, 0.5, 0.3, 2, 2, cells}};
    kstv_pptx_transition transitions[2] = {{1, 700, 3000, 0, nullptr, 1}, {3, 0, 0, 0, nullptr, 0}};
    kstv_pptx_anim anims[1] = {};
    anims[0] = {0, 1, 0, 0, 100, 500, 3, 2, 2, {{0, 0}, {0.5f, 0.25f}}};
    const int32_t show_slides[] = {1, 0};
    kstv_pptx_custom_show shows[1] = {{"Short", show_slides, 2}};
    kstv_pptx_shape_ext exts[3] = {{0, 1, 0, 2, 0}, {0, 0, 1, 1, 0}, {7, 0, 0, 0, 0}};
    if (rich) {
        // The export call has no parameters for bodies, tables, transitions, animations, custom
        // shows or shape extensions, so they are armed before it. Disarming afterwards ends their
        // use before these local arrays go away.
        kstv_pptx_export_features_arm(bodies, 2, nullptr, 0, tables, 1, nullptr, 0, nullptr, 0);
        kstv_pptx_export_motion_arm(transitions, 2, anims, 1, shows, 1);
        kstv_pptx_export_shape_ext_arm(exts, 3);
        kstv_fmt_export_pptx_geom(path.c_str(), boxes, fx, 2, shapes, geom, 3, pictures, crops, 1, slides, 2, 2,
                                  &size, &notes, &meta, nullptr);
        kstv_pptx_export_features_disarm();
        kstv_pptx_export_motion_disarm();
        kstv_pptx_export_shape_ext_disarm();
    } else {
        // Only the first box and the first shape are passed, with nothing armed.
        kstv_fmt_export_pptx_v3(path.c_str(), boxes, 1, shapes, 1, 1, nullptr);
    }
    return kstv::fuzz::read_whole(path);
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    spdlog::set_level(spdlog::level::off);
    kstv::fuzz::add_package_seed(seeds, "plain", written_presentation(false));
    kstv::fuzz::add_package_seed(seeds, "rich", written_presentation(true));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initialiser runs once, at the first input, so logging is switched off without a
    // call for each run. The comma expression only supplies a value to store.
    static const bool quiet = (spdlog::set_level(spdlog::level::off), true);
    (void)quiet;
    if (size > kMaxInput) return -1;
    // The size limit applies to the raw input; the archive built from a part list can be larger,
    // as it gains zip headers.
    const std::string package = kstv::fuzz::package_from_input(data, size);
    // The pointer stays valid after this statement because input_file returns a reference to a
    // static string.
    const char* path = kstv::fuzz::input_file(package.data(), package.size()).c_str();
    Seen seen;
    kstv_error err{};
    int count = 0;
    const kstv_result rc = kstv_fmt_import_pptx_v4(path, on_box, on_shape, on_picture, on_slide, &seen, &count, &err);
    // An input that could not be opened as an archive ends here, before anything is armed, so the
    // early return leaves no callbacks behind.
    if (rc == KSTV_ERR_NOT_FOUND && std::strstr(err.message, "zip") != nullptr) return 0;
    // On a failed import the two numbers may differ, as slides can be reported before the error.
    if (rc == KSTV_OK && count != seen.slides) KSTV_FUZZ_FAIL("every slide gets its callback");

    // The armed callbacks share `seen` with the direct ones. They stay in place for the two
    // imports that follow.
    kstv_pptx_import_features_arm(on_body, on_table, on_reserved, on_reserved, &seen);
    kstv_pptx_import_motion_arm(on_transition, on_anim, on_custom_show, &seen);
    kstv_pptx_import_shape_ext_arm(on_shape_ext, &seen);
    int64_t cx = 0, cy = 0;
    kstv_pptx_notes_master_info notes;
    kstv_fmt_import_pptx_geom(path, on_box, on_shape_geom, on_crop, on_slide, &seen, &count, &cx, &cy, &notes, &err);
    // The import's result is ignored and `notes` starts uninitialised, so these checks require
    // terminated fields from a failed import too.
    check_text(notes.header, sizeof notes.header);
    check_text(notes.footer, sizeof notes.footer);
    kstv_fmt_import_pptx_fx(path, on_box_fx, on_shape, &seen, &err);
    // Disarmed before the older entry points run and before this function returns, since `seen` is
    // a local that the armed callbacks would otherwise outlive.
    kstv_pptx_import_features_disarm();
    kstv_pptx_import_motion_disarm();
    kstv_pptx_import_shape_ext_disarm();

    kstv_fmt_import_pptx(path, on_box_v1, &seen, &count, &err);
    kstv_fmt_import_pptx_v2(path, on_box_v1, on_shape, &seen, &count, &err);
    kstv_fmt_import_pptx_v3(path, on_box, on_shape, &seen, &count, &err);
    kstv_pptx_meta meta;
    // As with the notes master, the texts must be terminated whatever the result.
    kstv_fmt_import_pptx_meta(path, &meta, &err);
    check_text(meta.title, sizeof meta.title);
    check_text(meta.description, sizeof meta.description);
    check_text(meta.language, sizeof meta.language);
    return 0;
}
