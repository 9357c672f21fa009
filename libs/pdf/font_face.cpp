/*
 * Opens one face of a font file, refuses what the PDF writer cannot embed, and collects its
 * metrics. Loading checks the table directory by hand and picks the outline kind before HarfBuzz,
 * FreeType and a trial subset get to parse the face, in that order. A failure at any step sets the
 * reason and returns null, and the destructor frees whatever was made so far. HarfBuzz and
 * FreeType read the same blob, so it must outlive their faces; FreeType's is closed before loading
 * ends, while the HarfBuzz handles stay for glyph lookups.
 */
#include "font_face.hpp"

#include <hb-subset.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <mutex>
#include <vector>

namespace kstv::pdf {

namespace {

// Font files are big-endian. Widening each byte to unsigned first keeps a top byte of 0x80 or more
// from shifting into the sign of an int.
std::uint32_t sfnt_u32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
unsigned sfnt_u16(const unsigned char* p) { return (unsigned{p[0]} << 8) | p[1]; }

// Takes exactly four characters and the terminating zero, so a shorter tag needs its padding: "CFF
// " with the space. The result compares directly with sfnt_u32, for example "OTTO" with
// 0x4F54544F.
constexpr std::uint32_t tag(const char (&t)[5]) {
    return (std::uint32_t(static_cast<unsigned char>(t[0])) << 24) | (std::uint32_t(static_cast<unsigned char>(t[1])) << 16) |
           (std::uint32_t(static_cast<unsigned char>(t[2])) << 8) | std::uint32_t(static_cast<unsigned char>(t[3]));
}

struct Tables {
    bool glyf = false, loca = false, cff = false, cff2 = false;
    int required = 0;  // of cmap, head, hhea, hmtx, maxp
    std::uint32_t cff_offset = 0, cff_length = 0;
};

// The table directory of face `index`, with every table inside the file: a file cut short
// (a download or copy that stopped) is refused here, before any reader touches a missing table.
bool read_directory(const unsigned char* data, std::size_t size, int index, Tables& tables) {
    if (size < 12) return false;
    std::size_t start = 0;
    if (sfnt_u32(data) == tag("ttcf")) {
        if (size < 12 || index < 0 || static_cast<std::uint64_t>(index) >= sfnt_u32(data + 8)) return false;
        // A collection lists one 4-byte offset per face after its 12-byte header, so face 2 has
        // its offset at byte 20.
        const std::size_t slot = 12 + 4 * static_cast<std::size_t>(index);
        if (slot + 4 > size) return false;
        start = sfnt_u32(data + slot);
    } else if (index != 0) {
        return false;
    }
    if (start + 12 > size) return false;
    const std::uint32_t version = sfnt_u32(data + start);
    if (version != 0x00010000u && version != tag("OTTO") && version != tag("true")) return false;
    const unsigned count = sfnt_u16(data + start + 4);
    // The whole directory must fit before the loop reads it: ten tables need 12 + 160 = 172 bytes
    // from the start of the face.
    if (start + 12 + 16 * static_cast<std::size_t>(count) > size) return false;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* record = data + start + 12 + 16 * static_cast<std::size_t>(i);
        const std::uint32_t t = sfnt_u32(record), offset = sfnt_u32(record + 8), length = sfnt_u32(record + 12);
        // Added in 64 bits, since in 32 an offset of 0xFFFFFFF0 and a length of 0x20 would wrap to
        // 0x10 and pass.
        if (static_cast<std::uint64_t>(offset) + length > size) return false;
        if (t == tag("glyf")) tables.glyf = true;
        else if (t == tag("loca")) tables.loca = true;
        else if (t == tag("CFF ")) tables.cff = true, tables.cff_offset = offset, tables.cff_length = length;
        else if (t == tag("CFF2")) tables.cff2 = true;
        else if (t == tag("cmap") || t == tag("head") || t == tag("hhea") || t == tag("hmtx") || t == tag("maxp"))
            ++tables.required;
    }
    return tables.required == 5;
}

// A CFF INDEX at `at`: the byte range of its first element and the offset after the INDEX.
bool cff_index(const unsigned char* p, std::size_t size, std::size_t at, std::size_t& first_begin,
               std::size_t& first_end, std::size_t& after) {
    if (at + 2 > size) return false;
    const unsigned count = sfnt_u16(p + at);
    if (count == 0) {
        // An empty INDEX is its count alone, with no offset size or offsets, so the next structure
        // starts two bytes on.
        first_begin = first_end = after = at + 2;
        return true;
    }
    if (at + 3 > size) return false;
    const unsigned off_size = p[at + 2];
    if (off_size < 1 || off_size > 4) return false;
    // Stored offsets count from 1, so the base is the byte before the element data. For an INDEX
    // at 4 with one element and 1-byte offsets, the offsets sit at 7 and 8, the base is 8, and a
    // stored offset of 1 gives byte 9, where the data begins.
    const std::size_t offsets = at + 3, data = offsets + (static_cast<std::size_t>(count) + 1) * off_size - 1;
    if (offsets + (static_cast<std::size_t>(count) + 1) * off_size > size) return false;
    const auto offset = [&](unsigned k) {
        std::size_t v = 0;
        for (unsigned b = 0; b < off_size; ++b) v = (v << 8) | p[offsets + k * off_size + b];
        return v;
    };
    first_begin = data + offset(0);
    first_end = data + offset(1);
    // The last of the count + 1 offsets marks the end of the data, which is where the caller looks
    // for the next INDEX.
    after = data + offset(count);
    return first_begin <= first_end && first_end <= after && after <= size;
}

// Whether the CFF font's Top DICT names a registry and ordering (ROS): such a font is keyed by
// CIDs of its own, which the writer's glyph codes do not follow.
bool cff_is_cid_keyed(const unsigned char* cff, std::size_t size) {
    // Data that is too short or malformed is reported as CID-keyed, so that load refuses it as
    // well.
    if (size < 4) return true;
    std::size_t b = 0, e = 0, after = 0;
    // The third header byte is the header's own size, and the name INDEX follows the header. Its
    // content is not needed, only where it ends.
    if (!cff_index(cff, size, cff[2], b, e, after)) return true;  // names
    if (!cff_index(cff, size, after, b, e, after)) return true;   // top dicts
    // Operands have to be stepped over at their full length, or their bytes would be taken for
    // operators. The bytes 28, 12, 30 are the number 3102, while 12, 30 on their own are the ROS
    // operator.
    for (std::size_t i = b; i < e;) {
        const unsigned v = cff[i];
        if (v == 12) {
            if (i + 1 < e && cff[i + 1] == 30) return true;
            i += 2;
        } else if (v <= 21) {
            i += 1;
        } else if (v == 28) {
            i += 3;
        } else if (v == 29) {
            i += 5;
        } else if (v == 30) {
            // A real number is packed two digits to a byte and ends at a half-byte of 0xF in
            // either position. For 30, 0x1A, 0x5F, which is 1.5, the scan stops on 0x5F and the
            // last increment steps past it.
            ++i;
            while (i < e && (cff[i] & 0x0F) != 0x0F && (cff[i] >> 4) != 0x0F) ++i;
            ++i;
        } else if (v >= 247 && v <= 254) {
            i += 2;
        } else {
            i += 1;
        }
    }
    return false;
}

// A name made of the characters PDF names take without escapes.
std::string pdf_name(const char* text) {
    std::string out;
    // Spaces become hyphens and other characters outside the plain set are dropped, so "My Font
    // (UI)" gives "My-Font-UI". Null, or a name with nothing usable in it, gives "Font".
    for (const char* c = text; c != nullptr && *c != '\0' && out.size() < 100; ++c) {
        const auto b = static_cast<unsigned char>(*c);
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                           b == '_' || b == '.';
        if (plain) out += static_cast<char>(b);
        else if (b == ' ') out += '-';
    }
    return out.empty() ? std::string("Font") : out;
}

// FreeType's library for reading metrics; faces are made and freed under its lock.
struct FreeType {
    FT_Library library = nullptr;
    std::mutex lock;
    FreeType() {
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    ~FreeType() {
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

FreeType& freetype() {
    static FreeType ft;
    return ft;
}

// The subsetter takes the file: tried once with the missing-glyph box alone.
bool subsets(hb_face_t* face) {
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input == nullptr) return false;
    hb_set_add(hb_subset_input_glyph_set(input), 0);
    // Without this flag the subsetter would empty the outline of glyph 0, the only glyph asked for
    // here.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    hb_face_t* result = hb_subset_or_fail(face, input);
    hb_subset_input_destroy(input);
    if (result == nullptr) return false;
    hb_blob_t* blob = hb_face_reference_blob(result);
    const bool ok = hb_blob_get_length(blob) > 0;
    hb_blob_destroy(blob);
    hb_face_destroy(result);
    return ok;
}

}  // namespace

std::unique_ptr<FontFace> FontFace::load(const std::string& path, int index, std::string& why) {
    std::unique_ptr<FontFace> f(new FontFace());
    f->path_ = path;
    f->index_ = index;
    f->blob_ = hb_blob_create_from_file_or_fail(path.c_str());
    if (f->blob_ == nullptr) {
        why = "cannot read " + path;
        return nullptr;
    }
    unsigned int size = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(hb_blob_get_data(f->blob_, &size));
    Tables tables;
    if (data == nullptr || !read_directory(data, size, index, tables)) {
        why = path + " is not a complete TrueType or OpenType font";
        return nullptr;
    }
    // TrueType outlines win when a file carries both kinds. CFF is taken only when there is no
    // CFF2 table beside it.
    if (tables.glyf && tables.loca) {
        f->outlines_ = Outlines::truetype;
    } else if (tables.cff && !tables.cff2) {
        f->outlines_ = Outlines::cff;
    } else {
        why = path + " has outlines a PDF font cannot take";
        return nullptr;
    }
    if (f->outlines_ == Outlines::cff && cff_is_cid_keyed(data + tables.cff_offset, tables.cff_length)) {
        why = path + " is a CID-keyed CFF font";
        return nullptr;
    }
    f->face_ = hb_face_create(f->blob_, static_cast<unsigned>(index));
    f->upem_ = hb_face_get_upem(f->face_);
    if (hb_face_get_glyph_count(f->face_) == 0 || f->upem_ < 16 || f->upem_ > 16384) {
        why = path + " has no glyphs";
        return nullptr;
    }

    FreeType& ft = freetype();
    {
        // The library object is shared by all loads, so the lock is held from opening the face
        // until it is closed. FreeType does not copy the memory it is given, and each way out of
        // this block after a successful open closes the face first.
        std::lock_guard lock(ft.lock);
        FT_Face face = nullptr;
        if (ft.library == nullptr ||
            FT_New_Memory_Face(ft.library, data, static_cast<FT_Long>(size), index, &face) != 0) {
            why = "FreeType cannot open " + path;
            return nullptr;
        }
        // Loading without scaling needs no size to be set. Glyph 0 serves as the sample because it
        // must exist in a font that has any glyphs.
        if (!FT_IS_SCALABLE(face) || FT_Load_Glyph(face, 0, FT_LOAD_NO_SCALE) != 0) {
            FT_Done_Face(face);
            why = "FreeType cannot draw " + path;
            return nullptr;
        }
        f->bold_ = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        f->italic_ = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        // The descender is normally negative in font files; both values are kept as distances from
        // the baseline, so -400 becomes 400.
        f->ascent_ = std::abs(face->ascender);
        f->descent_ = std::abs(face->descender);
        // The top is stored as a distance below the baseline: a centre at -100 with a thickness of
        // 50 gives -(-100 + 25) = 75.
        f->underline_thickness_ = face->underline_thickness;
        // FreeType gives the line's centre, negative below the baseline.
        f->underline_top_ = -(face->underline_position + face->underline_thickness / 2.0);
        f->bbox_[0] = static_cast<int>(face->bbox.xMin);
        f->bbox_[1] = static_cast<int>(face->bbox.yMin);
        f->bbox_[2] = static_cast<int>(face->bbox.xMax);
        f->bbox_[3] = static_cast<int>(face->bbox.yMax);
        f->fixed_pitch_ = FT_IS_FIXED_WIDTH(face);
        const char* ps = FT_Get_Postscript_Name(face);
        f->postscript_name_ = pdf_name(ps != nullptr ? ps : face->family_name);
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // The capital height exists only from version 2 of the OS/2 table on. With an older table,
        // none at all or a value that is not positive, the ascent stands in.
        f->cap_height_ = os2 != nullptr && os2->version >= 2 && os2->sCapHeight > 0 ? os2->sCapHeight : f->ascent_;
        const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
        // The angle is a 16.16 fixed-point number, so -786432 becomes -12 degrees.
        f->italic_angle_ = post != nullptr ? static_cast<double>(post->italicAngle) / 65536.0 : 0.0;
        FT_Done_Face(face);
    }
    if (!subsets(f->face_)) {
        why = "the subsetter refuses " + path;
        return nullptr;
    }
    f->font_ = hb_font_create(f->face_);
    // With the scale equal to the units per em, HarfBuzz reports advances and positions in the
    // font's own units.
    hb_font_set_scale(f->font_, static_cast<int>(f->upem_), static_cast<int>(f->upem_));
    // This comes after the scale is set, because HarfBuzz ignores changes to an immutable font.
    // From here on the objects are only read, which lets callers share a face.
    hb_face_make_immutable(f->face_);
    hb_font_make_immutable(f->font_);
    return f;
}

// Loading can give up before the later handles are made, hence the tests.
FontFace::~FontFace() {
    if (font_ != nullptr) hb_font_destroy(font_);
    if (face_ != nullptr) hb_face_destroy(face_);
    if (blob_ != nullptr) hb_blob_destroy(blob_);
}

// A character the font lacks gives 0, the number of the missing-glyph box, so callers can test the
// result against 0.
std::uint32_t FontFace::glyph(char32_t code) const {
    hb_codepoint_t gid = 0;
    return hb_font_get_nominal_glyph(font_, code, &gid) ? gid : 0;
}

}  // namespace kstv::pdf
