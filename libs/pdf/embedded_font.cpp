/*
 * Hands out two-byte codes for glyphs and later writes the font as a composite PDF font with a
 * subset of its outlines. TrueType codes number the entries from 1 and reach the subset's glyphs
 * through a map; CFF codes are the glyph numbers themselves, so the subset must keep those.
 * code_for() builds the entries that widths(), to_unicode() and write() read, so write() has to
 * follow the last code_for(): a code added later would be missing from the written font.
 */
#include "embedded_font.hpp"

#include <hb-subset.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "flate.hpp"
#include "kstv_platform/utf8.hpp"
#include "number_format.hpp"

namespace kstv::pdf {

namespace {

// A ToUnicode target string holds at most 512 bytes.
constexpr std::size_t kMaxUnitsPerCode = 256;
// The largest two-byte code. It bounds CFF glyph numbers as well as the number of TrueType
// entries.
constexpr std::uint32_t kLastCode = 0xFFFF;

// The mask keeps the value to 16 bits, so exactly four digits come out: 0x41 gives "0041".
void append_hex4(std::string& out, unsigned value) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", value & 0xFFFFu);
    out += hex;
}

// The UTF-16 units of the UTF-8 text, as hexadecimal digits.
std::string utf16_hex(std::string_view text) {
    std::string out;
    std::size_t units = 0;
    // Asks for room for two units before each character, so the limit never splits a surrogate
    // pair.
    for (std::size_t i = 0; i < text.size() && units + 2 <= kMaxUnitsPerCode;) {
        std::uint32_t cp = 0;
        i += platform::decode_utf8(text, i, &cp);
        if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its upper bits give D83D, and the low ten bits,
            // 0x200, give DE00. The low half needs no subtraction, as 0x10000 has no bits there.
            append_hex4(out, 0xD800 + ((cp - 0x10000) >> 10));
            append_hex4(out, 0xDC00 + (cp & 0x3FF));
            units += 2;
        } else {
            append_hex4(out, cp);
            units += 1;
        }
    }
    return out;
}

// Converts font units to the thousandths of an em that PDF uses: 1434 units at 2048 per em give
// 700.
int scaled(double units, unsigned upem) { return static_cast<int>(std::lround(units * 1000.0 / upem)); }

struct Subset {
    std::string bytes;
    std::vector<std::uint16_t> new_glyph;  // by old glyph, for the glyphs asked for
};

// These deleters release the HarfBuzz objects on every early return of make_subset.
struct InputDeleter {
    void operator()(hb_subset_input_t* p) const { hb_subset_input_destroy(p); }
};
struct PlanDeleter {
    void operator()(hb_subset_plan_t* p) const { hb_subset_plan_destroy(p); }
};
struct FaceDeleter {
    void operator()(hb_face_t* p) const { hb_face_destroy(p); }
};
struct BlobDeleter {
    void operator()(hb_blob_t* p) const { hb_blob_destroy(p); }
};

// The face cut down to `glyphs` (the missing-glyph box always kept, with its outline), without
// the layout tables a PDF reader never uses. CFF fonts keep their glyph numbers.
bool make_subset(const FontFace& face, const std::vector<std::uint32_t>& glyphs, Subset& subset) {
    std::unique_ptr<hb_subset_input_t, InputDeleter> input(hb_subset_input_create_or_fail());
    if (!input) return false;
    hb_set_t* set = hb_subset_input_glyph_set(input.get());
    hb_set_add(set, 0);
    for (const std::uint32_t g : glyphs) hb_set_add(set, g);
    unsigned flags = HB_SUBSET_FLAGS_NOTDEF_OUTLINE;
    // A CFF code is written as the glyph's number with no map beside it, so renumbered glyphs
    // would draw the wrong shapes.
    if (face.outlines() == Outlines::cff) flags |= HB_SUBSET_FLAGS_RETAIN_GIDS;
    hb_subset_input_set_flags(input.get(), flags);
    hb_set_t* drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                             HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'),
                             HB_TAG('k', 'e', 'r', 'n'), HB_TAG('m', 'o', 'r', 'x'), HB_TAG('k', 'e', 'r', 'x'),
                             HB_TAG('D', 'S', 'I', 'G'), HB_TAG('C', 'O', 'L', 'R'), HB_TAG('C', 'P', 'A', 'L')})
        hb_set_add(drop, t);
    std::unique_ptr<hb_subset_plan_t, PlanDeleter> plan(hb_subset_plan_create_or_fail(face.hb_face(), input.get()));
    if (!plan) return false;
    // The mapping belongs to the plan, which therefore has to outlive the lookups at the end.
    const hb_map_t* mapping = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
    std::unique_ptr<hb_face_t, FaceDeleter> result(hb_subset_plan_execute_or_fail(plan.get()));
    if (!result) return false;
    std::unique_ptr<hb_blob_t, BlobDeleter> blob(hb_face_reference_blob(result.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob.get(), &length);
    if (data == nullptr || length == 0) return false;
    // data points into the blob's memory, so the bytes are copied before the blob is released.
    subset.bytes.assign(data, length);
    // The table is indexed by old glyph number: glyphs 3 and 40 need 41 slots, and the slots not
    // asked for stay 0.
    const std::uint32_t highest = glyphs.empty() ? 0 : *std::max_element(glyphs.begin(), glyphs.end());
    subset.new_glyph.assign(static_cast<std::size_t>(highest) + 1, 0);
    for (const std::uint32_t g : glyphs) {
        const hb_codepoint_t mapped = hb_map_get(mapping, g);
        // A glyph without a place in the subset falls back to 0, the missing-glyph box.
        subset.new_glyph[g] = mapped == HB_MAP_VALUE_INVALID ? 0 : static_cast<std::uint16_t>(mapped);
    }
    return true;
}

}  // namespace

// Finds or creates the code for a glyph that stands for text. TrueType gets one code per pair of
// glyph and text, so a glyph used for two texts can be extracted as either: its codes may be 1 and
// 2 while both draw the same shape. listed returns the width stored when the entry was made, the
// one widths() writes, which can differ from the width passed now. False means no code is left,
// with code and listed unchanged.
bool EmbeddedFont::code_for(std::uint32_t glyph, std::string_view text, double width, std::uint16_t& code,
                            double& listed) {
    const bool cff = face_->outlines() == Outlines::cff;
    // A quick path that needs no string key. first_entry_ holds an entry's index plus one, with 0
    // for none. For TrueType it answers only when text equals that of the glyph's first entry;
    // other texts go on to the map below.
    if (glyph < first_entry_.size() && first_entry_[glyph] != 0) {
        Entry& first = entries_[first_entry_[glyph] - 1];
        if (cff || first.text == text) {
            // A CFF glyph has a single entry, so its first non-empty text is kept and later ones
            // are ignored.
            if (cff && first.text.empty() && !text.empty()) first.text.assign(text);
            code = static_cast<std::uint16_t>(cff ? glyph : first_entry_[glyph]);
            listed = first.width;
            return true;
        }
    }
    // Records only a glyph's first entry. Skipping glyphs above kLastCode bounds the table at
    // 65536 slots.
    const auto remember = [&](std::size_t index) {
        if (glyph > kLastCode) return;
        if (glyph >= first_entry_.size()) first_entry_.resize(static_cast<std::size_t>(glyph) + 1, 0);
        if (first_entry_[glyph] == 0) first_entry_[glyph] = static_cast<std::uint32_t>(index + 1);
    };
    if (cff) {
        if (glyph > kLastCode) return false;
        // The size is taken before the push, so it is the index the new entry is about to get.
        auto [it, added] = cff_codes_.try_emplace(glyph, entries_.size());
        if (added) entries_.push_back({glyph, std::string(text), width});
        else if (entries_[it->second].text.empty() && !text.empty()) entries_[it->second].text.assign(text);
        remember(it->second);
        code = static_cast<std::uint16_t>(glyph);
        listed = entries_[it->second].width;
        return true;
    }
    auto key = std::make_pair(glyph, std::string(text));
    if (auto it = truetype_codes_.find(key); it != truetype_codes_.end()) {
        code = it->second;
        listed = entries_[code - 1u].width;
        return true;
    }
    // Entry counts double as codes. With 65535 entries present, the next code would be 65536,
    // which wraps to 0 in 16 bits.
    if (entries_.size() >= kLastCode) return false;
    entries_.push_back({glyph, key.second, width});
    code = static_cast<std::uint16_t>(entries_.size());
    // The key is moved away only here, after its text was copied into the entry.
    truetype_codes_.emplace(std::move(key), code);
    remember(entries_.size() - 1);
    listed = width;
    return true;
}

// Derives the six-letter subset prefix from the font's path, the glyph list and the resource
// number. The checksum depends on the order of the glyphs, so they must arrive sorted, as write()
// passes them, for equal sets to give equal tags.
std::string EmbeddedFont::subset_tag(const std::vector<std::uint32_t>& glyphs) const {
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(face_->path().data()), static_cast<uInt>(face_->path().size()));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(glyphs.data()),
                static_cast<uInt>(glyphs.size() * sizeof(std::uint32_t)));
    // Mixes in the resource number, so that two resources with the same path and glyphs start from
    // different values.
    crc ^= static_cast<uLong>(resource_) * 2654435761u;
    std::string tag(6, 'A');
    for (char& c : tag) {
        // Base-26 digits, lowest first: a value of 27 gives "BBAAAA".
        c = static_cast<char>('A' + crc % 26);
        crc /= 26;
    }
    return tag;
}

// Builds the /W array. TrueType codes run from 1 without gaps, so a single list is enough: two
// entries of widths 500 and 600 give "[1 [500 600]]".
std::string EmbeddedFont::widths() const {
    std::string w = "[";
    if (face_->outlines() == Outlines::truetype) {
        if (!entries_.empty()) {
            w += "1 [";
            for (std::size_t k = 0; k < entries_.size(); ++k) {
                if (k > 0) w += ' ';
                append_number(w, entries_[k].width);
            }
            w += ']';
        }
    } else {
        // Runs of consecutive glyph numbers, each with its list of widths.
        std::uint32_t run_next = 0;
        bool open = false;
        // Glyphs 3, 4 and 9 in that order, with widths 500, 600 and 700, give "[3 [500 600] 9
        // [700]]": 4 equals run_next and joins the list, while 9 closes it and opens another.
        for (const auto& [glyph, index] : cff_codes_) {
            if (!open || glyph != run_next) {
                if (open) w += "] ";
                append_int(w, glyph);
                w += " [";
                open = true;
            } else {
                w += ' ';
            }
            append_number(w, entries_[index].width);
            run_next = glyph + 1;
        }
        if (open) w += ']';
    }
    w += ']';
    return w;
}

// Builds the map from codes back to text, for searching and copying. Entries with empty text are
// left out; the TrueType code is the entry's index plus one, as code_for() gave it.
std::string EmbeddedFont::to_unicode() const {
    std::vector<std::pair<std::uint32_t, std::string>> maps;
    if (face_->outlines() == Outlines::truetype) {
        for (std::size_t k = 0; k < entries_.size(); ++k)
            if (!entries_[k].text.empty()) maps.emplace_back(static_cast<std::uint32_t>(k + 1), utf16_hex(entries_[k].text));
    } else {
        for (const auto& [glyph, index] : cff_codes_)
            if (!entries_[index].text.empty()) maps.emplace_back(glyph, utf16_hex(entries_[index].text));
    }
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A CMap allows at most 100 entries in one bfchar block, so 250 mappings become blocks of 100,
    // 100 and 50.
    for (std::size_t i = 0; i < maps.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, maps.size() - i);
        append_int(cmap, static_cast<std::int64_t>(n));
        cmap += " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k) {
            cmap += '<';
            append_hex4(cmap, maps[k].first);
            cmap += "> <";
            cmap += maps[k].second;
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

// Writes the font under object_, the number fixed beforehand, followed by the objects it refers
// to. Their numbers are all reserved before the first object is written, because the references
// point forward.
void EmbeddedFont::write(PdfOutput& out) const {
    const bool truetype = face_->outlines() == Outlines::truetype;
    std::vector<std::uint32_t> glyphs;
    glyphs.reserve(entries_.size());
    for (const Entry& e : entries_) glyphs.push_back(e.glyph);
    std::sort(glyphs.begin(), glyphs.end());
    // Several TrueType entries may share a glyph. unique() removes only neighbours, so the sort
    // has to come first.
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());

    Subset subset;
    // When the subset cannot be made the font is still written, under its plain name with neither
    // tag nor font file.
    const bool embedded = make_subset(*face_, glyphs, subset);
    const std::string name = (embedded ? subset_tag(glyphs) + "+" : std::string()) + face_->postscript_name();
    const unsigned upem = face_->units_per_em();

    const int descendant = out.reserve(), descriptor = out.reserve(), unicode = out.reserve();
    // Zero marks an object that will not be written; the tests of file and gid_map below rely on
    // it.
    const int file = embedded ? out.reserve() : 0;
    const int gid_map = truetype ? out.reserve() : 0;

    // Identity-H takes each two-byte code as the character identifier unchanged, so the widths and
    // the glyph map below are keyed by code.
    std::string s = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [";
    append_int(s, descendant);
    s += " 0 R] /ToUnicode ";
    append_int(s, unicode);
    s += " 0 R >>\n";
    out.begin_object(object_);
    out.write(s);
    out.end_object();

    s = "<< /Type /Font /Subtype /";
    s += truetype ? "CIDFontType2" : "CIDFontType0";
    s += " /BaseFont /" + name +
         " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
    append_int(s, descriptor);
    // The default width is 0, so every code in use needs its own width in /W.
    s += " 0 R /DW 0 /W " + widths();
    if (gid_map != 0) {
        s += " /CIDToGIDMap ";
        append_int(s, gid_map);
        s += " 0 R";
    }
    s += " >>\n";
    out.begin_object(descendant);
    out.write(s);
    out.end_object();

    // Symbolic: the font's own glyphs, not a standard character set.
    int flags = 4;
    // The flags are bits: 1 for fixed pitch, 4 for symbolic and 64 for italic, so an italic
    // fixed-pitch font gets 69.
    if (face_->fixed_pitch()) flags |= 1;
    if (face_->italic()) flags |= 64;
    const int* box = face_->bbox();
    s = "<< /Type /FontDescriptor /FontName /" + name + " /Flags ";
    append_int(s, flags);
    s += " /FontBBox [";
    for (int k = 0; k < 4; ++k) {
        if (k > 0) s += ' ';
        append_int(s, scaled(box[k], upem));
    }
    s += "] /ItalicAngle ";
    append_number(s, face_->italic_angle());
    s += " /Ascent ";
    append_int(s, scaled(face_->ascent(), upem));
    s += " /Descent ";
    // The sign is turned after scaling: a face descent of 410 units at 2048 per em is written as
    // -200.
    append_int(s, -scaled(face_->descent(), upem));
    s += " /CapHeight ";
    append_int(s, scaled(face_->cap_height(), upem));
    s += " /StemV 80";
    if (file != 0) {
        // The key must match the data: /FontFile2 holds a TrueType program, while /FontFile3
        // relies on the /Subtype given with its stream below.
        s += truetype ? " /FontFile2 " : " /FontFile3 ";
        append_int(s, file);
        s += " 0 R";
    }
    s += " >>\n";
    out.begin_object(descriptor);
    out.write(s);
    out.end_object();

    out.stream_object(unicode, "<< /Filter /FlateDecode", flate(to_unicode()));

    if (file != 0) {
        std::string entries = "<< /Filter /FlateDecode";
        if (truetype) {
            // /Length1 is the size of the font before compression, hence taken from the subset's
            // bytes and not from the deflated stream.
            entries += " /Length1 ";
            append_int(entries, static_cast<std::int64_t>(subset.bytes.size()));
        } else {
            entries += " /Subtype /OpenType";
        }
        out.stream_object(file, entries, flate(subset.bytes));
    }
    if (gid_map != 0) {
        // Two bytes per code, big-endian, from code 0 (the box) to the last code.
        std::string map(2 * (entries_.size() + 1), '\0');
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            const std::uint32_t g = entries_[k].glyph;
            // Without an embedded subset no glyph was renumbered, so the face's own number is
            // written.
            const std::uint16_t mapped =
                !embedded ? static_cast<std::uint16_t>(g) : g < subset.new_glyph.size() ? subset.new_glyph[g] : 0;
            // Entry k has code k + 1 and so starts at byte 2 * (k + 1): the first entry, mapped to
            // 0x0102, puts 01 in byte 2 and 02 in byte 3.
            map[2 * (k + 1)] = static_cast<char>(mapped >> 8);
            map[2 * (k + 1) + 1] = static_cast<char>(mapped & 0xFF);
        }
        out.stream_object(gid_map, "<< /Filter /FlateDecode", flate(map));
    }
}

}  // namespace kstv::pdf
