#include "text_shaping.hpp"

#include <memory>
#include <new>

#include "face_registry.hpp"
#include "kstv_platform/utf8.hpp"

namespace kstv::pdf {

namespace {

struct Char {
    char32_t code;
    std::uint32_t begin, end;
    const FontFace* face;
};

// The face that draws `code`, as the screen picks it: the primary one when it has a glyph (and
// for control characters, which no face draws), else the fallback face in the primary face's
// own style when that one has it, else the primary face's missing-glyph box.
const FontFace* face_for(const FontFace* primary, char32_t code) {
    if (primary->glyph(code) != 0 || code < 0x20 || (code >= 0x7F && code < 0xA0)) return primary;
    const FontFace* other = fallback_face(code, primary->bold(), primary->italic());
    if (other == nullptr || other == primary || other->glyph(code) == 0) return primary;
    return other;
}

struct BufferDeleter {
    void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};

const hb_feature_t* features() {
    static const hb_feature_t list[] = {
        {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'a', 'l', 't'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    };
    return list;
}
constexpr unsigned kFeatureCount = 4;

// One buffer per thread, emptied for each group: its memory is kept from one text to the next.
hb_buffer_t* empty_buffer() {
    thread_local std::unique_ptr<hb_buffer_t, BufferDeleter> buffer(hb_buffer_create());
    hb_buffer_clear_contents(buffer.get());
    return buffer.get();
}

void shape_group(const Char* first, const Char* last, FaceRun& run) {
    hb_buffer_t* b = empty_buffer();
    hb_buffer_set_content_type(b, HB_BUFFER_CONTENT_TYPE_UNICODE);
    hb_buffer_set_flags(b, static_cast<hb_buffer_flags_t>(HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT |
                                                          HB_BUFFER_FLAG_PRESERVE_DEFAULT_IGNORABLES));
    for (const Char* c = first; c != last; ++c) hb_buffer_add(b, c->code, c->begin);
    // Left to right in the order of the text, as the screen draws every line.
    hb_buffer_set_direction(b, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(b);
    hb_shape(run.face->hb_font(), b, features(), kFeatureCount);
    if (!hb_buffer_allocation_successful(b)) throw std::bad_alloc();
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, nullptr);
    const std::uint32_t group_end = (last - 1)->end;
    run.glyphs.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        ShapedGlyph& g = run.glyphs[i];
        g.glyph = info[i].codepoint;
        g.advance = pos[i].x_advance;
        g.x_offset = pos[i].x_offset;
        g.y_offset = pos[i].y_offset;
        if (i > 0 && info[i].cluster == info[i - 1].cluster) continue;
        std::uint32_t next = group_end;
        for (unsigned k = i + 1; k < count; ++k)
            if (info[k].cluster > info[i].cluster) {
                next = info[k].cluster;
                break;
            }
        g.text_begin = info[i].cluster;
        g.text_end = next > info[i].cluster ? next : info[i].cluster;
    }
}

}  // namespace

std::vector<FaceRun> shape_text(const FontFace* primary, std::string_view text) {
    std::vector<FaceRun> runs;
    if (primary == nullptr || text.empty()) return runs;
    std::vector<Char> chars;
    chars.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t code = 0;
        const std::size_t n = platform::decode_utf8(text, i, &code);
        chars.push_back({code, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + n), nullptr});
        i += n;
    }
    for (Char& c : chars) c.face = face_for(primary, c.code);
    for (std::size_t i = 0; i < chars.size();) {
        std::size_t j = i + 1;
        while (j < chars.size() && chars[j].face == chars[i].face) ++j;
        FaceRun run;
        run.face = chars[i].face;
        shape_group(chars.data() + i, chars.data() + j, run);
        runs.push_back(std::move(run));
        i = j;
    }
    return runs;
}

double runs_width(const std::vector<FaceRun>& runs, double size) {
    double width = 0;
    for (const FaceRun& run : runs)
        for (const ShapedGlyph& g : run.glyphs)
            width += static_cast<double>(g.advance) * size / run.face->units_per_em();
    return width;
}

}  // namespace kstv::pdf
