#include "doc_text.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "import_readers.hpp"
#include "kstv_format.h"
#include "kstv_platform/utf8.hpp"
#include "windows_1252.hpp"

namespace kestova::writer::doc {

namespace {

// Little-endian fields of a stream; every read is checked against its end by the caller.
struct Bytes {
    std::string_view data;
    bool has(uint64_t at, uint64_t n) const { return at <= data.size() && n <= data.size() - at; }
    uint8_t u8(size_t at) const { return static_cast<uint8_t>(data[at]); }
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(u8(at) | u8(at + 1) << 8); }
    uint32_t u32(size_t at) const { return u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16; }
};

constexpr uint16_t kWordIdent = 0xA5EC;
constexpr uint16_t kFirstNfibOf97 = 0x00C1;
// Pairs of the header's offset/size table: the style sheet, the bin tables of character and
// paragraph properties, and the piece table.
constexpr size_t kStyleSheet = 1, kCharBins = 12, kParaBins = 13, kPieces = 33, kLists = 73, kListUses = 74;
constexpr size_t kPage = 512;
// A row has at most 63 cells; a wider one's extra cells join its last cell.
constexpr size_t kMaxCells = 63;

struct Header {
    uint32_t text_chars = 0;  // characters of the main text; the notes, headers and the rest follow it
    std::vector<std::pair<uint32_t, uint32_t>> places;  // (offset, size) in the table stream
    std::pair<uint32_t, uint32_t> place(size_t i) const { return i < places.size() ? places[i] : std::pair{0u, 0u}; }
};

std::optional<Header> read_header(Bytes w, std::string& reason) {
    if (!w.has(0, 34) || w.u16(0) != kWordIdent) {
        reason = "no document header";
        return std::nullopt;
    }
    if (w.u16(2) < kFirstNfibOf97) {
        reason = "a format older than Word 97";
        return std::nullopt;
    }
    if ((w.u16(0x0A) & 0x0100) != 0) {
        reason = "the document is encrypted";
        return std::nullopt;
    }
    Header h;
    size_t at = 34 + size_t{w.u16(32)} * 2;
    if (!w.has(at, 2)) {
        reason = "the header is cut short";
        return std::nullopt;
    }
    const size_t longs = w.u16(at);
    if (longs > 3 && w.has(at + 2 + 12, 4)) h.text_chars = w.u32(at + 2 + 12);
    at += 2 + longs * 4;
    if (!w.has(at, 2) || w.u16(at) <= kPieces || !w.has(at + 2, size_t{w.u16(at)} * 8)) {
        reason = "the header is cut short";
        return std::nullopt;
    }
    const size_t pairs = w.u16(at);
    for (size_t i = 0; i < pairs; ++i) h.places.emplace_back(w.u32(at + 2 + 8 * i), w.u32(at + 6 + 8 * i));
    return h;
}

struct Piece {
    uint32_t cp_first = 0, cp_limit = 0;
    size_t offset = 0;  // byte offset of its first character in the WordDocument stream
    bool narrow = false;
};

// The piece table: property lists first (skipped), then the pieces, each inside the stream.
std::optional<std::vector<Piece>> read_pieces(Bytes w, Bytes t, std::pair<uint32_t, uint32_t> place,
                                              std::string& reason) {
    reason = "the piece table cannot be read";
    auto [at, size] = place;
    if (size == 0 || !t.has(at, size)) return std::nullopt;
    const uint64_t end = uint64_t{at} + size;
    uint64_t pos = at;
    while (pos < end && t.u8(pos) == 0x01) {
        if (pos + 3 > end) return std::nullopt;
        const auto cb = static_cast<int16_t>(t.u16(pos + 1));
        if (cb < 0) return std::nullopt;
        pos += 3 + static_cast<uint64_t>(cb);
    }
    if (pos + 5 > end || t.u8(pos) != 0x02) return std::nullopt;
    const uint64_t bytes = t.u32(pos + 1);
    pos += 5;
    if (bytes < 16 || bytes > end - pos || (bytes - 4) % 12 != 0) return std::nullopt;
    const size_t n = static_cast<size_t>((bytes - 4) / 12);
    std::vector<Piece> pieces;
    pieces.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        Piece p;
        p.cp_first = t.u32(pos + 4 * i);
        p.cp_limit = t.u32(pos + 4 * (i + 1));
        const uint32_t fc = t.u32(pos + 4 * (n + 1) + 8 * i + 2);
        p.narrow = (fc & 0x40000000u) != 0;
        p.offset = p.narrow ? (fc & 0x3FFFFFFFu) / 2 : fc & 0x3FFFFFFFu;
        if (p.cp_limit < p.cp_first || (i > 0 && p.cp_first < pieces.back().cp_limit)) return std::nullopt;
        if (!w.has(p.offset, uint64_t{p.cp_limit - p.cp_first} * (p.narrow ? 1 : 2))) return std::nullopt;
        pieces.push_back(p);
    }
    reason.clear();
    return pieces;
}

// Calls visit(sprm, operand) for each property of a list; stops at one it cannot
// measure or one that runs past the end.
template <typename Visit>
void each_sprm(std::string_view list, Visit visit) {
    const Bytes b{list};
    for (size_t pos = 0; b.has(pos, 2);) {
        const uint16_t sprm = b.u16(pos);
        pos += 2;
        size_t size = 0;
        switch (sprm >> 13) {
            case 0: case 1: size = 1; break;
            case 2: case 4: case 5: size = 2; break;
            case 3: size = 4; break;
            case 7: size = 3; break;
            default:
                if (sprm == 0xD608) {  // a table's cell layout: a two-byte count of what follows, plus one
                    if (!b.has(pos, 2) || b.u16(pos) == 0) return;
                    size = size_t{b.u16(pos)} + 1;
                } else {
                    if (!b.has(pos, 1) || (sprm == 0xC615 && b.u8(pos) == 255)) return;
                    size = size_t{b.u8(pos)} + 1;
                }
        }
        if (!b.has(pos, size)) return;
        visit(sprm, list.substr(pos, size));
        pos += size;
    }
}

// Properties of the file positions [first, limit).
template <typename Props>
struct Span {
    uint32_t first = 0, limit = 0;
    Props props;
};

template <typename Props>
const Props* find_span(const std::vector<Span<Props>>& spans, uint64_t fc) {
    auto it = std::upper_bound(spans.begin(), spans.end(), fc, [](uint64_t v, const Span<Props>& s) { return v < s.first; });
    if (it == spans.begin()) return nullptr;
    --it;
    return fc < it->limit ? &it->props : nullptr;
}

// The pages a bin table names, each a 512-byte page of the WordDocument stream; read(page, out)
// adds its spans.
template <typename Props, typename ReadPage>
std::vector<Span<Props>> read_bins(Bytes w, Bytes t, std::pair<uint32_t, uint32_t> place, ReadPage read) {
    std::vector<Span<Props>> spans;
    const auto [at, size] = place;
    if (size < 12 || !t.has(at, size)) return spans;
    const size_t n = (size - 4) / 8;
    // No more pages than the stream has, however often the table names them.
    for (size_t i = 0; i < n && i <= w.data.size() / kPage; ++i) {
        const uint64_t page = uint64_t{t.u32(at + 4 * (n + 1) + 4 * i) & 0x3FFFFFu} * kPage;
        if (w.has(page, kPage)) read(Bytes{w.data.substr(page, kPage)}, spans);
    }
    std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return spans;
}

// The run boundaries of a property page: count+1 file positions, then what follows them.
template <typename Each>
void page_runs(Bytes page, size_t entry_size, Each each) {
    const size_t runs = page.u8(kPage - 1);
    if (4 * (runs + 1) + entry_size * runs > kPage - 1) return;
    for (size_t i = 0; i < runs; ++i) {
        const uint32_t first = page.u32(4 * i), limit = page.u32(4 * (i + 1));
        if (limit > first) each(first, limit, 4 * (runs + 1) + entry_size * i);
    }
}

uint32_t char_flags(std::string_view list) {
    uint32_t flags = 0;
    const auto set = [&](uint32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; };
    each_sprm(list, [&](uint16_t sprm, std::string_view op) {
        const auto v = static_cast<uint8_t>(op[0]);
        // 0 off, 1 on; 0x80 "as the style" and 0x81 "the style's opposite" read as off and on.
        if (sprm == 0x0835) set(KSTV_RUN_BOLD, v == 1 || v == 0x81);
        else if (sprm == 0x0836) set(KSTV_RUN_ITALIC, v == 1 || v == 0x81);
        else if (sprm == 0x2A3E) set(KSTV_RUN_UNDERLINE, v != 0);
    });
    return flags;
}

std::vector<Span<uint32_t>> read_char_props(Bytes w, Bytes t, const Header& h) {
    return read_bins<uint32_t>(w, t, h.place(kCharBins), [](Bytes page, std::vector<Span<uint32_t>>& out) {
        page_runs(page, 1, [&](uint32_t first, uint32_t limit, size_t entry) {
            const size_t at = size_t{page.u8(entry)} * 2;
            uint32_t flags = 0;
            if (at != 0 && at < kPage - 1 && at + 1 + page.u8(at) <= kPage - 1)
                flags = char_flags(page.data.substr(at + 1, page.u8(at)));
            out.push_back({first, limit, flags});
        });
    });
}

struct ParaProps {
    uint16_t style = 0;  // index into the style sheet
    int32_t align = 0;   // as Paragraph::align
    uint16_t list = 0;   // 1-based index into the list uses, 0 none
    uint8_t list_level = 0;
    bool in_table = false;
    bool row_end = false;
    int32_t depth = 0;  // table nesting; 0 unless given
    std::vector<int32_t> edges;
    std::vector<bool> merged;     // a cell merged into the one before it
    std::vector<bool> continues;  // a cell merged into the one above it
};

// The cell layout of a row end: the count, count+1 edges, then a 20-byte record per cell whose
// first two bits say whether it is merged into the cell before (2 or 3), and bits 5-6 whether
// into the cell above (1; 3 starts a block).
void read_cell_layout(std::string_view op, ParaProps& p) {
    const Bytes b{op};
    if (!b.has(2, 1)) return;
    const size_t cells = b.u8(2);
    if (cells == 0 || cells > kMaxCells || !b.has(3, 2 * (cells + 1))) return;
    p.edges.clear();
    p.merged.assign(cells, false);
    p.continues.assign(cells, false);
    for (size_t i = 0; i <= cells; ++i) p.edges.push_back(static_cast<int16_t>(b.u16(3 + 2 * i)));
    const size_t records = 3 + 2 * (cells + 1);
    for (size_t i = 0; i < cells && b.has(records + 20 * i, 2); ++i) {
        const uint16_t flags = b.u16(records + 20 * i);
        p.merged[i] = (flags & 3) >= 2;
        p.continues[i] = (flags >> 5 & 3) == 1;
    }
}

ParaProps para_props(std::string_view papx) {
    ParaProps p;
    const Bytes b{papx};
    if (!b.has(0, 2)) return p;
    p.style = b.u16(0);
    each_sprm(papx.substr(2), [&](uint16_t sprm, std::string_view op) {
        const auto v = static_cast<uint8_t>(op[0]);
        switch (sprm) {
            case 0x2403: case 0x2461: p.align = v >= 1 && v <= 3 ? v + 1 : 0; break;
            case 0x2416: p.in_table = v != 0; break;
            case 0x260A: p.list_level = v; break;
            case 0x460B: p.list = Bytes{op}.u16(0); break;
            case 0x2417: p.row_end = v != 0; break;
            case 0x6649: p.depth = static_cast<int32_t>(Bytes{op}.u32(0)); break;
            case 0xD608: read_cell_layout(op, p); break;
            default: break;
        }
    });
    return p;
}

std::vector<Span<ParaProps>> read_para_props(Bytes w, Bytes t, const Header& h) {
    return read_bins<ParaProps>(w, t, h.place(kParaBins), [](Bytes page, std::vector<Span<ParaProps>>& out) {
        page_runs(page, 13, [&](uint32_t first, uint32_t limit, size_t entry) {
            size_t at = size_t{page.u8(entry)} * 2, size = 0;
            ParaProps props;
            if (at != 0 && at + 1 < kPage - 1) {
                if (page.u8(at) != 0) size = size_t{page.u8(at)} * 2 - 1, at += 1;
                else size = size_t{page.u8(at + 1)} * 2, at += 2;
                if (at + size <= kPage - 1) props = para_props(page.data.substr(at, size));
            }
            out.push_back({first, limit, std::move(props)});
        });
    });
}

// The tree style code of each style: the built-in headings 1-3 by their identifier, or by
// their English name.
std::vector<int32_t> read_style_codes(Bytes t, const Header& h) {
    std::vector<int32_t> codes;
    const auto [at, size] = h.place(kStyleSheet);
    if (size < 6 || !t.has(at, size)) return codes;
    const Bytes s{t.data.substr(at, size)};
    const size_t info = s.u16(0);
    if (info < 4 || !s.has(2, info)) return codes;
    const size_t styles = std::min<size_t>(s.u16(2), 4096), base = s.u16(4);
    size_t pos = 2 + info;
    for (size_t i = 0; i < styles && s.has(pos, 2); ++i) {
        const size_t std_size = s.u16(pos);
        const size_t std_at = pos + 2;
        pos = std_at + std_size;
        int32_t code = 0;
        if (std_size >= base + 2 && s.has(std_at, std_size) && base >= 2) {
            const uint16_t sti = s.u16(std_at) & 0x0FFF;
            std::string name;
            const size_t chars = s.u16(std_at + base);
            for (size_t k = 0; k < chars && k < 64 && std_at + base + 2 + 2 * k + 2 <= std_at + std_size; ++k)
                name += static_cast<char>(std::tolower(s.u16(std_at + base + 2 + 2 * k) & 0x7F));
            if (sti >= 1 && sti <= 3) code = 1 + sti;
            else if (name == "heading 1" || name == "heading 2" || name == "heading 3") code = 1 + (name.back() - '0');
        }
        codes.push_back(code);
    }
    return codes;
}

// The lists: each use of a list (1-based, as paragraphs name it) names a list by its id, and each
// list holds one or nine levels of number format, first number and label.
struct Lists {
    std::vector<uint32_t> uses;  // list id per use
    std::map<uint32_t, std::vector<ListLevel>> levels;  // by list id
    const ListLevel* find(uint16_t use, uint8_t level) const {
        if (use == 0 || use > uses.size()) return nullptr;
        const auto it = levels.find(uses[use - 1]);
        return it != levels.end() && level < it->second.size() ? &it->second[level] : nullptr;
    }
};

int32_t list_format(uint8_t nfc) {
    switch (nfc) {
        case 0: return KSTV_LIST_DECIMAL;
        case 1: return KSTV_LIST_UPPER_ROMAN;
        case 2: return KSTV_LIST_LOWER_ROMAN;
        case 3: return KSTV_LIST_UPPER_LETTER;
        case 4: return KSTV_LIST_LOWER_LETTER;
        case 23: return KSTV_LIST_BULLET;
        case 255: return KSTV_LIST_NONE;
        default: return KSTV_LIST_DECIMAL;
    }
}

// A level's label: characters 0 to 8 stand for the numbers of levels 1 to 9; a bullet drawn in a
// symbol font's private characters is the bullet.
std::string list_label(Bytes b, size_t at, size_t chars, int32_t format) {
    std::string out;
    for (size_t i = 0; i < chars && i < 32; ++i) {
        const uint32_t c = b.u16(at + 2 * i);
        if (c < 9) out += "%" + std::to_string(c + 1);
        else if (format == KSTV_LIST_BULLET && c >= 0xF000 && c <= 0xF0FF) kstv::platform::append_utf8(out, 0x2022);
        else if (c >= 0x20 && (c < 0xD800 || c >= 0xE000)) kstv::platform::append_utf8(out, c);
    }
    return out;
}

Lists read_lists(Bytes t, const Header& h) {
    Lists lists;
    const auto [uses_at, uses_size] = h.place(kListUses);
    if (uses_size >= 4 && t.has(uses_at, uses_size)) {
        const size_t n = std::min<size_t>(t.u32(uses_at), (uses_size - 4) / 16);
        for (size_t i = 0; i < n; ++i) lists.uses.push_back(t.u32(uses_at + 4 + 16 * i));
    }
    const auto [at, size] = h.place(kLists);
    if (size < 2 || !t.has(at, size)) return lists;
    const Bytes b{t.data.substr(at)};  // the levels follow the list records, past the given size
    const size_t count = std::min<size_t>(b.u16(0), (size - 2) / 28);
    size_t pos = 2 + 28 * count;
    for (size_t i = 0; i < count; ++i) {
        const size_t record = 2 + 28 * i;
        const uint32_t id = b.u32(record);
        const size_t levels = (b.u8(record + 26) & 1) != 0 ? 1 : 9;
        std::vector<ListLevel> read;
        for (size_t l = 0; l < levels; ++l) {
            if (!b.has(pos, 28)) return lists;
            ListLevel level;
            level.level = static_cast<int32_t>(l);
            level.start = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int32_t>(b.u32(pos)), 0, 32767));
            level.format = list_format(b.u8(pos + 4));
            const size_t props = size_t{b.u8(pos + 24)} + b.u8(pos + 25);
            pos += 28 + props;
            if (!b.has(pos, 2) || !b.has(pos + 2, size_t{b.u16(pos)} * 2)) return lists;
            level.label = list_label(b, pos + 2, b.u16(pos), level.format);
            pos += 2 + size_t{b.u16(pos)} * 2;
            read.push_back(std::move(level));
        }
        lists.levels.emplace(id, std::move(read));
    }
    return lists;
}

// Builds the blocks from the characters in order: runs of text, paragraph and cell marks.
class Builder {
public:
    Builder(const std::vector<Span<uint32_t>>& chars, const std::vector<Span<ParaProps>>& paras,
            const std::vector<int32_t>& styles, const Lists& lists)
        : chars_(chars), paras_(paras), styles_(styles), lists_(lists) {}

    void character(uint32_t cp, uint64_t fc) {
        switch (cp) {
            case 0x0D: case 0x0C: mark(0x0D, fc); return;
            case 0x07: mark(0x07, fc); return;
            case 0x13:
                fields_.push_back(false);
                ++in_code_;
                return;
            case 0x14:
                if (!fields_.empty() && !fields_.back()) fields_.back() = true, --in_code_;
                return;
            case 0x15:
                if (!fields_.empty()) {
                    if (!fields_.back()) --in_code_;
                    fields_.pop_back();
                }
                return;
            case 0x0A: return;  // a bare line feed marks nothing in this format; 0x0B breaks a line
            case 0x0B:  // a manual line break, inside the paragraph
                cp = line_breaks_ < kMaxImportLineBreaks ? '\n' : ' ';
                line_breaks_ += cp == '\n' ? 1 : 0;
                break;
            case 0x1E: cp = 0x2011; break;
            default: break;
        }
        if ((cp < 0x20 && cp != '\t' && cp != '\n') || (cp >= 0x7F && cp < 0xA0)) return;
        if (in_code_ > 0) return;
        const uint32_t* flags = find_span(chars_, fc);
        const uint32_t f = flags != nullptr ? *flags : 0;
        if (para_.runs.empty() || para_.runs.back().flags != f) para_.runs.push_back({{}, f});
        kstv::platform::append_utf8(para_.runs.back().text, cp);
    }

    Document finish() {
        if (!para_.runs.empty()) mark(0x0D, UINT64_MAX);
        end_table();
        return std::move(doc_);
    }

private:
    void mark(uint8_t kind, uint64_t fc) {
        if (budget_ >= kMaxImportParagraphs) {  // the rest joins the last paragraph
            overflow();
            return;
        }
        static const ParaProps kNone;
        const ParaProps* found = find_span(paras_, fc);
        const ParaProps& p = found != nullptr ? *found : kNone;
        const std::string text = para_.text();
        const bool cell_end = kind == 0x07;
        if (p.depth >= 2) {
            // A nested table's marks only break lines of the outer cell.
            cell_ += text + "\n";
        } else if (cell_end && (p.row_end || (paras_.empty() && text.empty() && last_was_cell_))) {
            end_row(p);
        } else if (cell_end) {
            cell_ += text;
            if (row_.cells.size() < kMaxCells) row_.cells.push_back(std::move(cell_));
            else row_.cells.back() += "\n" + cell_;
            cell_.clear();
        } else if (p.in_table) {
            cell_ += text + "\n";
        } else {
            end_table();
            para_.style = p.style < styles_.size() ? styles_[p.style] : 0;
            para_.align = p.align;
            list_paragraph(p);
            doc_.blocks.push_back({false, std::move(para_), {}});
            ++budget_;
        }
        last_was_cell_ = cell_end && p.depth < 2;
        para_ = {};
    }

    // A paragraph of a list names it by its use and level; each level used is kept once.
    void list_paragraph(const ParaProps& p) {
        const uint8_t level = std::min<uint8_t>(p.list_level, 8);
        const ListLevel* def = lists_.find(p.list, level);
        if (def == nullptr) return;
        para_.list = p.list;
        para_.list_level = level;
        if (used_.insert({p.list, level}).second) {
            ListLevel kept = *def;
            kept.list = p.list;
            doc_.lists.push_back(std::move(kept));
        }
    }

    void end_row(const ParaProps& p) {
        if (!cell_.empty()) {
            row_.cells.push_back(std::move(cell_));
            cell_.clear();
        }
        if (p.edges.size() == row_.cells.size() + 1) {
            row_.edges = p.edges;
            row_.continues = p.continues;
            // Cells merged into the one before them widen it.
            for (size_t i = row_.cells.size(); i-- > 1;) {
                if (!p.merged[i]) continue;
                if (!row_.cells[i].empty()) row_.cells[i - 1] += (row_.cells[i - 1].empty() ? "" : "\n") + row_.cells[i];
                row_.cells.erase(row_.cells.begin() + static_cast<ptrdiff_t>(i));
                row_.edges.erase(row_.edges.begin() + static_cast<ptrdiff_t>(i));
                row_.continues.erase(row_.continues.begin() + static_cast<ptrdiff_t>(i));
            }
        }
        budget_ += std::max<size_t>(row_.cells.size(), 1);
        rows_.push_back(std::move(row_));
        row_ = {};
    }

    void end_table() {
        if (!row_.cells.empty() || !cell_.empty()) end_row(ParaProps{});
        if (rows_.empty()) return;
        Block b;
        b.is_table = true;
        b.rows = std::move(rows_);
        rows_.clear();
        doc_.blocks.push_back(std::move(b));
    }

    void overflow() {
        end_table();
        if (doc_.blocks.empty() || doc_.blocks.back().is_table) doc_.blocks.push_back({});
        std::vector<Run>& runs = doc_.blocks.back().paragraph.runs;
        if (!runs.empty()) runs.back().text += ' ';
        for (Run& r : para_.runs) runs.push_back(std::move(r));
        para_ = {};
    }

    const std::vector<Span<uint32_t>>& chars_;
    const std::vector<Span<ParaProps>>& paras_;
    const std::vector<int32_t>& styles_;
    const Lists& lists_;
    std::set<std::pair<uint16_t, uint8_t>> used_;
    Document doc_;
    Paragraph para_;
    std::string cell_;
    Row row_;
    std::vector<Row> rows_;
    std::vector<bool> fields_;  // open fields: true once past their code
    size_t in_code_ = 0;        // open fields still in their code, whose text is dropped
    bool last_was_cell_ = false;
    size_t budget_ = 0;  // paragraphs and cells so far
    size_t line_breaks_ = 0;
};

}  // namespace

std::string Paragraph::text() const {
    std::string out;
    for (const Run& r : runs) out += r.text;
    return out;
}

const char* table_stream_name(std::string_view word_document, std::string& reason) {
    if (!read_header(Bytes{word_document}, reason)) return nullptr;
    return (Bytes{word_document}.u16(0x0A) & 0x0200) != 0 ? "1Table" : "0Table";
}

std::optional<Document> parse(std::string_view word_document, std::string_view table, std::string& reason) {
    const Bytes w{word_document}, t{table};
    const std::optional<Header> header = read_header(w, reason);
    if (!header) return std::nullopt;
    const auto pieces = read_pieces(w, t, header->place(kPieces), reason);
    if (!pieces) return std::nullopt;
    const auto chars = read_char_props(w, t, *header);
    const auto paras = read_para_props(w, t, *header);
    const auto styles = read_style_codes(t, *header);
    const Lists lists = read_lists(t, *header);
    Builder builder(chars, paras, styles, lists);
    // The main text only; a count beyond the pieces means the pieces' end.
    const uint32_t limit = header->text_chars > 0 ? header->text_chars : UINT32_MAX;
    uint32_t high = 0;  // a UTF-16 high surrogate waiting for its pair
    // Pieces may name the same bytes again; no more characters are read than the stream holds.
    uint64_t budget = word_document.size();
    for (const Piece& p : *pieces) {
        const uint32_t last = std::min(p.cp_limit, limit);
        for (uint32_t cp = p.cp_first; cp < last && budget > 0; ++cp, --budget) {
            const size_t k = cp - p.cp_first;
            if (p.narrow) {
                high = 0;
                builder.character(windows_1252(w.u8(p.offset + k)), p.offset + k);
                continue;
            }
            const size_t at = p.offset + 2 * k;
            uint32_t unit = w.u16(at);
            if (unit >= 0xD800 && unit < 0xDC00) {
                if (high != 0) builder.character(0xFFFD, at);
                high = unit;
                continue;
            }
            if (unit >= 0xDC00 && unit < 0xE000) {
                unit = high != 0 ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD;
            } else if (high != 0) {
                builder.character(0xFFFD, at);
            }
            high = 0;
            builder.character(unit, at);
        }
    }
    return builder.finish();
}

}  // namespace kestova::writer::doc
