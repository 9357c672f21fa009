#include "font_face.hpp"

#include <memory>
#include <mutex>

#include <hb-ft.h>

#include "font_file.hpp"
#include "font_library.hpp"

namespace kestova::text::internal {

namespace {

// Frees what a face holds; the caller holds the library lock when FreeType objects exist.
void destroy_locked(kstv_font_face* face) {
    if (face->buffer != nullptr) hb_buffer_destroy(face->buffer);
    if (face->hb != nullptr) hb_font_destroy(face->hb);
    if (face->ft != nullptr) FT_Done_Face(face->ft);
    delete face;
}

}  // namespace

kstv_font_face* load_face(const std::string& path, int32_t index, std::string& error) {
    // FreeType reads a negative index as "only count the faces" and returns a face that
    // cannot be sized or shaped with.
    if (index < 0) {
        error = "bad face index " + std::to_string(index);
        return nullptr;
    }
    std::unique_ptr<kstv_font_face> face(new kstv_font_face());
    if (!read_font_file(path, face->bytes, error)) return nullptr;

    FontLibrary* library = FontLibrary::get();
    if (library == nullptr) {
        error = "FT_Init_FreeType failed";
        return nullptr;
    }
    std::lock_guard lock(library->lock());
    const FT_Error e = FT_New_Memory_Face(library->ft(), face->bytes.data(),
                                          static_cast<FT_Long>(face->bytes.size()), index, &face->ft);
    if (e != 0) {
        face->ft = nullptr;
        error = "FT_New_Memory_Face error " + std::to_string(e);
        return nullptr;
    }
    face->hb = hb_ft_font_create_referenced(face->ft);
    if (face->hb == nullptr || face->hb == hb_font_get_empty()) {
        if (face->hb == hb_font_get_empty()) face->hb = nullptr;
        destroy_locked(face.release());
        error = "hb_ft_font_create_referenced failed";
        return nullptr;
    }
    return face.release();
}

void release_face(kstv_font_face* face) {
    if (face == nullptr) return;
    if (face->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    FontLibrary* library = FontLibrary::get();  // exists: the face was made through it
    std::lock_guard lock(library->lock());
    destroy_locked(face);
}

}  // namespace kestova::text::internal
