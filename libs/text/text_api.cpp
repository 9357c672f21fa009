// The exported C functions of kstv_text.
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "family_lookup.hpp"
#include "font_face.hpp"
#include "kstv_platform/error.hpp"
#include "kstv_text.h"
#include "line_wrap.hpp"
#include "run_table.hpp"
#include "shaper.hpp"

using namespace kestova::text::internal;
using kstv::platform::set_error;

namespace {

// The run pointer is a table key in pointer form, the value insert gave out. It is not
// dereferenced in these functions, only turned back into a number for the lookup.
uint64_t handle_value(const kstv_shaped_run* run) { return reinterpret_cast<uint64_t>(run); }

// A negative length means the text ends at its first NUL, so -1 with "abc" gives 3. A length of 0
// or more is taken as given, without reading the text.
int32_t text_length(const char* text, int32_t length) {
    if (length >= 0) return length;
    const std::size_t n = std::strlen(text);
    // Longer texts than an int32 can count are refused by the callers.
    return n > static_cast<std::size_t>(INT32_MAX) ? -1 : static_cast<int32_t>(n);
}

// Shared end of both load functions: a null face means the load failed, and the message filled in
// on the way becomes the error text. The caller's out pointer is written only on success.
kstv_result finish_load(kstv_font_face* face, const std::string& message, kstv_font_face** out, kstv_error* error) {
    if (face == nullptr) return set_error(error, KSTV_ERR_NOT_FOUND, message);
    *out = face;
    return KSTV_OK;
}

}  // namespace

KSTV_API int32_t kstv_text_abi_version(void) { return KSTV_TEXT_ABI_VERSION; }

KSTV_API kstv_result kstv_font_load_file(const char* path, int32_t face_index, kstv_font_face** out,
                                         kstv_error* error) {
    if (path == nullptr || out == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null arg");
    // The callers are C code, which cannot handle a C++ exception, so one thrown while loading is
    // turned into a result code here.
    try {
        std::string message;
        kstv_font_face* face = load_face(path, face_index, message);
        return finish_load(face, message, out, error);
    } catch (const std::exception& e) {
        return set_error(error, KSTV_ERR_NOT_FOUND, std::string("font load failed: ") + e.what());
    } catch (...) {
        return set_error(error, KSTV_ERR_NOT_FOUND, "font load failed");
    }
}

// Loads in two steps: the family name is resolved to a font file and an index within it, then that
// file is loaded as kstv_font_load_file does. The two reserved parameters are not read.
KSTV_API kstv_result kstv_font_load_family(const char* family, int32_t reserved_value, int32_t reserved_flag,
                                           kstv_font_face** out, kstv_error* error) {
    if (family == nullptr || out == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null arg");
    try {
        std::string message;
        const auto location = find_family(family, message);
        if (!location) return set_error(error, KSTV_ERR_NOT_FOUND, message);
        // A warning from the lookup does not stop the load; it is only logged, and the caller
        // still gets the face.
        if (!location->warning.empty()) spdlog::warn("{}", location->warning);
        kstv_font_face* face = load_face(location->path, location->index, message);
        return finish_load(face, message, out, error);
    } catch (const std::exception& e) {
        return set_error(error, KSTV_ERR_NOT_FOUND, std::string("font load failed: ") + e.what());
    } catch (...) {
        return set_error(error, KSTV_ERR_NOT_FOUND, "font load failed");
    }
}

KSTV_API void kstv_font_face_release(kstv_font_face* face) { release_face(face); }

// Shapes the text, copies the result into a run of its own and enters that run in the table, whose
// key becomes the caller's handle. The caller's out pointer is written last, so a failure leaves
// it as it was.
KSTV_API kstv_result kstv_text_shape(kstv_font_face* face, float size_pt, const char* text, int32_t length,
                                     kstv_shaped_run** out, kstv_error* error) {
    if (face == nullptr || text == nullptr || out == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null arg");
    if (!valid_size(size_pt)) return set_error(error, KSTV_ERR_INVALID_ARG, "size_pt must be > 0");
    // The null check above has to come first, since a negative length makes this read the text.
    const int32_t n = text_length(text, length);
    if (n < 0) return set_error(error, KSTV_ERR_INVALID_ARG, "text too long");
    try {
        ShapedGlyphs glyphs;
        std::string message;
        if (!shape(*face, size_pt, text, n, glyphs, message)) return set_error(error, KSTV_ERR_FAILURE, message);
        auto run = std::make_unique<ShapedRun>();
        // The glyphs still lie in the face's buffer, which the next shaping overwrites. Copying
        // them lets the run outlive that and the face's later size changes.
        fill_run(*face, glyphs, *run);
        *out = reinterpret_cast<kstv_shaped_run*>(RunTable::instance().insert(std::move(run)));
        return KSTV_OK;
    } catch (const std::exception& e) {
        return set_error(error, KSTV_ERR_FAILURE, std::string("shaping failed: ") + e.what());
    } catch (...) {
        return set_error(error, KSTV_ERR_FAILURE, "shaping failed");
    }
}

KSTV_API int32_t kstv_shaped_run_glyph_count(kstv_shaped_run* run) {
    // Stays 0 when the lookup does not call the lambda.
    int32_t count = 0;
    RunTable::instance().with_run(handle_value(run),
                                  [&](const ShapedRun& r) { count = static_cast<int32_t>(r.glyphs.size()); });
    return count;
}

KSTV_API int32_t kstv_shaped_run_get_glyphs(kstv_shaped_run* run, kstv_glyph* out, int32_t capacity) {
    if (out == nullptr || capacity < 1) return 0;
    int32_t copied = 0;
    RunTable::instance().with_run(handle_value(run), [&](const ShapedRun& r) {
        // Copies what fits: 10 glyphs with a capacity of 4 give 4. The capacity is at least 1
        // here, so its cast to an unsigned type cannot wrap.
        copied = static_cast<int32_t>(std::min<std::size_t>(r.glyphs.size(), static_cast<std::size_t>(capacity)));
        // An empty run's data pointer may be null, which memcpy does not accept even for zero
        // bytes.
        if (copied > 0) std::memcpy(out, r.glyphs.data(), static_cast<std::size_t>(copied) * sizeof(kstv_glyph));
    });
    return copied;
}

KSTV_API float kstv_shaped_run_advance(kstv_shaped_run* run) {
    float advance = 0;
    RunTable::instance().with_run(handle_value(run), [&](const ShapedRun& r) { advance = r.advance; });
    return advance;
}

KSTV_API void kstv_shaped_run_metrics(kstv_shaped_run* run, float* ascent, float* descent, float* line_gap) {
    RunTable::instance().with_run(handle_value(run), [&](const ShapedRun& r) {
        // A caller may pass null for a value it does not need.
        if (ascent != nullptr) *ascent = r.ascent;
        if (descent != nullptr) *descent = r.descent;
        if (line_gap != nullptr) *line_gap = r.line_gap;
    });
}

KSTV_API void kstv_shaped_run_release(kstv_shaped_run* run) { RunTable::instance().erase(handle_value(run)); }

KSTV_API int32_t kstv_text_wrap(kstv_font_face* face, float size_pt, const char* text, int32_t length,
                                float max_width, int32_t* breaks, int32_t capacity) {
    // There is no error parameter, so bad arguments, a failed shaping and an exception are all
    // answered with 0 breaks.
    if (face == nullptr || text == nullptr || breaks == nullptr || capacity < 1 || !valid_size(size_pt)) return 0;
    const int32_t n = text_length(text, length);
    if (n < 0) return 0;
    try {
        ShapedGlyphs glyphs;  // read in place: no run is made or entered in the run table
        std::string message;
        if (!shape(*face, size_pt, text, n, glyphs, message)) return 0;
        // The view spans the same n bytes that were shaped, so the glyphs' clusters, which are
        // byte offsets, index straight into it.
        return wrap_lines(glyphs, std::string_view(text, static_cast<std::size_t>(n)), max_width, breaks, capacity);
    } catch (...) {
        return 0;
    }
}
