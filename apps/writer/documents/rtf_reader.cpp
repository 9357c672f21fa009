// The RTF reader: a tokenizer and a group stack that carry character and paragraph formats,
// destinations that hold no body text, the style sheet's heading names, list labels and table
// rows, into an RtfDocument.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

#include "import_readers.hpp"
#include "import_tree.hpp"
#include "rtf_document.hpp"
#include "windows_1252.hpp"

namespace kestova::writer {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;
constexpr int64_t kNumberCap = 1ll << 40;  // digit runs saturate here
// Groups nested deeper than this are read flat, in the formats of the deepest kept group.
constexpr size_t kMaxDepth = 512;
// Cells of a row beyond this many are ignored; more grid columns than this give equal widths.
constexpr size_t kMaxCells = 63;
// At 126,720 this bound keeps edge sums and the 32-bit column widths far from overflow.
constexpr int64_t kMaxTwips = 31680 * 4;
// Table cells of the whole document beyond this many come in as paragraphs, cells split by tabs.
constexpr size_t kMaxTableCells = 1u << 20;

// The code points of the 256 bytes of a single-byte code page; Windows-1252 when the system has
// no converter for it. Bytes the code page leaves undefined (or lead bytes of a double-byte code
// page) give U+FFFD.
std::array<uint32_t, 256> code_page_table(int64_t code_page) {
    std::array<uint32_t, 256> table{};
    for (uint32_t b = 0; b < 256; ++b) {
        const uint32_t cp = windows_1252(static_cast<uint8_t>(b));
        table[b] = cp >= 0x80 && cp < 0xA0 ? 0xFFFD : cp;  // the five bytes 1252 leaves unassigned
    }
    if (code_page == 1252 || code_page <= 0 || code_page > 65535) return table;
    const std::string name = "CP" + std::to_string(code_page);
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return table;
    // Only the upper half is converted; bytes below 0x80 keep the values set above. In code page
    // 1251, for example, byte 0xE0 becomes U+0430.
    for (uint32_t b = 0x80; b < 256; ++b) {
        char in = static_cast<char>(b);
        uint32_t out = 0;
        char* in_ptr = &in;
        auto* out_ptr = reinterpret_cast<char*>(&out);
        size_t in_left = 1, out_left = sizeof out;
        // Puts the converter back into its initial state, so a lead byte of one round cannot
        // combine with the byte of the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // A lone lead byte makes iconv fail, and a remainder in out_left means that no whole code
        // point was written.
        table[b] = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) || out_left != 0
                       ? kReplacement
                       : out;
    }
    iconv_close(cd);
    return table;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ---- Tokens ----

struct Token {
    // A parameter of 0 and a missing one both leave param at 0, so has_param has to tell "\b0"
    // from "\b". The name is a view into the input.
    enum Kind { End, Open, Close, Text, Hex, Word, Symbol } kind = End;
    unsigned char byte = 0;  // Text, Hex, Symbol
    std::string_view name;   // Word
    bool has_param = false;
    int64_t param = 0;
};

Token token(Token::Kind kind, unsigned char byte = 0) {
    Token t;
    t.kind = kind;
    t.byte = byte;
    return t;
}

// Cuts the input into tokens one at a time, without knowing what any word means. It holds a view,
// so the bytes must outlive it. Malformed input yields text, symbols or End, not an error.
class Lexer {
public:
    explicit Lexer(std::string_view in) : in_(in) {}

    Token next() {
        while (i_ < in_.size()) {
            const char c = in_[i_];
            // Raw line ends only wrap the file and carry no text.
            if (c == '\r' || c == '\n') {
                ++i_;
                continue;
            }
            ++i_;
            if (c == '{') return token(Token::Open);
            if (c == '}') return token(Token::Close);
            if (c != '\\') return token(Token::Text, static_cast<unsigned char>(c));
            return escape();
        }
        return {};
    }

    // Passes over the data of a \binN word.
    void skip_bytes(int64_t n) { i_ += static_cast<size_t>(std::clamp<int64_t>(n, 0, static_cast<int64_t>(in_.size() - i_))); }

private:
    Token escape() {
        if (i_ >= in_.size()) return {};  // a backslash at the very end
        const char n = in_[i_];
        if (n == '\'') {
            // Two hex digits; a shorter escape is read from the apostrophe on as text.
            if (i_ + 2 < in_.size() && hex_value(in_[i_ + 1]) >= 0 && hex_value(in_[i_ + 2]) >= 0) {
                // "\'e9" gives 14 * 16 + 9 = 233, a byte still to be mapped through the code page.
                const int v = hex_value(in_[i_ + 1]) * 16 + hex_value(in_[i_ + 2]);
                i_ += 3;
                return token(Token::Hex, static_cast<unsigned char>(v));
            }
            return next();
        }
        if (!is_letter(n)) {
            ++i_;
            return token(Token::Symbol, static_cast<unsigned char>(n));
        }
        const size_t start = i_;
        while (i_ < in_.size() && is_letter(in_[i_])) ++i_;
        Token t = token(Token::Word);
        t.name = in_.substr(start, i_ - start);
        bool negative = false;
        // A minus belongs to the word only when a digit follows; otherwise it remains as text.
        if (i_ + 1 < in_.size() && in_[i_] == '-' && is_digit(in_[i_ + 1])) negative = true, ++i_;
        while (i_ < in_.size() && is_digit(in_[i_])) {
            t.has_param = true;
            // Capped at each digit: 2^40 times ten plus nine still fits 64 bits, so a digit run of
            // any length cannot overflow.
            t.param = std::min(t.param * 10 + (in_[i_] - '0'), kNumberCap);
            ++i_;
        }
        if (negative) t.param = -t.param;
        // One space ends the word and is swallowed; a second one is text.
        if (i_ < in_.size() && in_[i_] == ' ') ++i_;
        return t;
    }

    std::string_view in_;
    size_t i_ = 0;
};

// ---- Interpretation ----

enum class Dest : uint8_t { Body, Skip, Stylesheet, StyleEntry, ListText };

// What an opening brace saves and a closing brace restores. A group starts as a copy of its
// parent, so formats set inside it end with it.
struct GroupState {
    Dest dest = Dest::Body;
    bool owner = false;  // the group that started its destination
    kstv_run_flags flags = 0;
    int32_t uc = 1;
    // Paragraph properties.
    int32_t style = 0;  // the file's \s number
    int32_t align = 0;
    bool in_table = false;
    int32_t level = 0;
    int32_t list = 0;
};

// A cell as the row definition gives it: its right edge and whether it is merged into the cell
// before it or starts such a merge.
struct CellDef {
    int64_t right = 0;
    bool merged = false;
};

// The texts and the definitions of one row may differ in number; build_table pads whichever is
// shorter.
struct RawRow {
    std::vector<std::string> cells;
    std::vector<CellDef> defs;
    int64_t left = 0;
};

// What a control word does.
enum class Act : uint8_t {
    SkipDest, Stylesheet, ListText, Par, Cell, Row, Line, Tab, NestCell, Char, Bin, U, Uc, CodePage, OtherStyle,
    Bold, Italic, Underline, DoubleUnderline, NoUnderline, Strike, SmallCaps, Super, Sub, NoSuperSub, Plain,
    Pard, Style, AlignLeft, AlignCentre, AlignRight, AlignJustify, InTable, Level, List, RowStart, RowLeft,
    MergeFirst, MergeNext, CellEdge, Border
};

struct WordAct {
    Act act;
    uint32_t cp = 0;  // the character of Act::Char
};

// Built on the first call and shared afterwards. The keys are views of string literals, so they
// stay valid for the whole run.
const std::unordered_map<std::string_view, WordAct>& word_table() {
    static const std::unordered_map<std::string_view, WordAct> table = [] {
        std::unordered_map<std::string_view, WordAct> t;
        // Destinations whose text is not body text.
        for (std::string_view w :
             {"fonttbl", "colortbl", "info", "pict", "header", "headerl", "headerr", "headerf", "footer", "footerl",
              "footerr", "footerf", "footnote", "xe", "tc", "object", "objdata", "nonshppict", "fldinst", "pn",
              "listtable", "listoverridetable", "revtbl", "filetbl", "private", "userprops", "docvar", "template",
              "txe", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "rsidtbl", "generator",
              "themedata", "datastore", "colorschememapping", "latentstyles", "shpinst", "shptxt", "bkmkstart",
              "bkmkend", "atnid", "atnauthor", "annotation", "atrfstart", "atrfend", "mmathPr", "pgdsctbl", "xmlnstbl"})
            t[w] = {Act::SkipDest};
        // Words that stand for one character.
        for (const auto& [w, cp] : std::initializer_list<std::pair<std::string_view, uint32_t>>{
                 {"emdash", 0x2014}, {"endash", 0x2013}, {"lquote", 0x2018}, {"rquote", 0x2019},
                 {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"bullet", 0x2022}, {"emspace", 0x2003},
                 {"enspace", 0x2002}, {"qmspace", 0x2005}, {"zwj", 0x200D}, {"zwnj", 0x200C},
                 {"ltrmark", 0x200E}, {"rtlmark", 0x200F}})
            t[w] = {Act::Char, cp};
        for (std::string_view w : {"ul", "uld", "uldash", "uldashd", "uldashdd", "ulw", "ulth", "ulwave", "ulhwave",
                                   "ulldash", "ulthd", "ulthdash"})
            t[w] = {Act::Underline};
        for (const auto& [w, act] : std::initializer_list<std::pair<std::string_view, Act>>{
                 {"stylesheet", Act::Stylesheet}, {"pntext", Act::ListText}, {"listtext", Act::ListText},
                 {"par", Act::Par}, {"sect", Act::Par}, {"cell", Act::Cell}, {"row", Act::Row}, {"line", Act::Line},
                 {"tab", Act::Tab}, {"nestcell", Act::NestCell}, {"bin", Act::Bin}, {"u", Act::U}, {"uc", Act::Uc},
                 {"ansicpg", Act::CodePage}, {"cs", Act::OtherStyle}, {"ds", Act::OtherStyle},
                 {"ts", Act::OtherStyle}, {"b", Act::Bold}, {"i", Act::Italic}, {"uldb", Act::DoubleUnderline},
                 {"ululdbwave", Act::DoubleUnderline}, {"ulnone", Act::NoUnderline}, {"strike", Act::Strike},
                 {"striked", Act::Strike}, {"scaps", Act::SmallCaps}, {"super", Act::Super}, {"sub", Act::Sub},
                 {"nosupersub", Act::NoSuperSub}, {"plain", Act::Plain}, {"pard", Act::Pard}, {"s", Act::Style},
                 {"ql", Act::AlignLeft}, {"qc", Act::AlignCentre}, {"qr", Act::AlignRight},
                 {"qj", Act::AlignJustify}, {"qd", Act::AlignJustify}, {"intbl", Act::InTable},
                 {"ilvl", Act::Level}, {"ls", Act::List}, {"trowd", Act::RowStart}, {"trleft", Act::RowLeft},
                 {"clmgf", Act::MergeFirst}, {"clmrg", Act::MergeNext}, {"cellx", Act::CellEdge}})
            t[w] = {act};
        return t;
    }();
    return table;
}

const WordAct* word_act(std::string_view w) {
    const auto& table = word_table();
    const auto found = table.find(w);
    if (found != table.end()) return &found->second;
    static constexpr WordAct kBorder{Act::Border};
    // Border words are matched by prefix, so "clbrdrt" is found without an entry of its own, while
    // the bare prefix is not. Other unlisted words give null.
    return w.size() > 6 && (w.substr(0, 6) == "clbrdr" || w.substr(0, 6) == "trbrdr") ? &kBorder : nullptr;
}

// A list label of digits or of letters closed by "." or ")" numbers its paragraph; any other
// label is a bullet.
int32_t list_kind_of_label(std::string_view label) {
    // The closing mark must directly follow a letter: "iv." and "(a)" give 2, while "o" ends
    // without a mark and gives 1. A space or other sign in between resets the flag.
    bool letters = false;
    for (size_t i = 0; i < label.size(); ++i) {
        const char c = label[i];
        if (is_digit(c)) return 2;
        if (is_letter(c)) letters = true;
        else if ((c == '.' || c == ')') && letters) return 2;
        else letters = false;
    }
    return 1;
}

// Turns tokens into blocks. Every token passes through step, which sends characters to emit and
// words to word; put then stores a character where the current group's destination wants it. Text
// gathers in paragraph_ until a mark moves it into a block or into the open cell. Cells gather
// into rows, and rows into a table that is written out only when a body paragraph, the cell limit
// or the end of input closes it. An object reads one input.
class RtfParser {
public:
    // The bottom state belongs to no brace. close_group does not pop it, so state() has something
    // to return at any time.
    explicit RtfParser(std::string_view bytes) : lex_(bytes) { stack_.emplace_back(); }

    RtfDocument run() {
        for (Token t = lex_.next(); t.kind != Token::End; t = lex_.next()) step(t);
        finish();
        // The document is moved out, so run can be called only once.
        return std::move(doc_);
    }

private:
    GroupState& state() { return stack_.back(); }

    void step(const Token& t) {
        // Characters after \uN that stand in for it; a group boundary ends them.
        if (fallback_ > 0 && t.kind != Token::Open && t.kind != Token::Close) {
            --fallback_;
            if (t.kind == Token::Word && t.name == "bin" && t.has_param) lex_.skip_bytes(t.param);
            return;
        }
        fallback_ = 0;
        switch (t.kind) {
            case Token::Open: open_group(); break;
            case Token::Close: close_group(); break;
            case Token::Text: text_byte(t.byte); break;
            // Bytes written as hex escapes do not go through text_byte, so they are not counted as
            // stray controls.
            case Token::Hex: emit(code_page_[t.byte]); break;
            case Token::Symbol: symbol(t.byte); break;
            case Token::Word: word(t); break;
            case Token::End: break;
        }
        // The mark set by \* lasts for the next token only.
        if (t.kind != Token::Symbol || t.byte != '*') ignorable_ = false;
    }

    void open_group() {
        // Groups too deep for the stack are only counted. close_group takes from this count first,
        // so the later closing braces still meet their own groups.
        if (stack_.size() >= kMaxDepth) {
            ++flat_;
            return;
        }
        GroupState next = state();
        // Only the group that began a destination may end it, so a nested group must not inherit
        // the ownership.
        next.owner = false;
        // A group directly inside the style sheet is one style. Its name, number and kind start
        // afresh here and are used when it closes.
        if (next.dest == Dest::Stylesheet) {
            next.dest = Dest::StyleEntry;
            next.owner = true;
            style_name_.clear();
            style_number_ = 0;
            paragraph_style_ = true;
        }
        stack_.push_back(next);
    }

    void close_group() {
        if (flat_ > 0) {
            --flat_;
            return;
        }
        if (stack_.size() <= 1) return;  // a stray closing brace
        const GroupState done = stack_.back();
        stack_.pop_back();
        if (!done.owner) return;
        // The label is judged when its group ends and kept for take_paragraph, since the paragraph
        // it belongs to has yet to be read.
        if (done.dest == Dest::StyleEntry) end_style_entry();
        else if (done.dest == Dest::ListText) pending_list_kind_ = list_kind_of_label(list_label_);
    }

    void start_destination(Dest dest) {
        GroupState& s = state();
        // Nothing inside a skipped group can turn text back on, whatever destination it names.
        if (s.dest == Dest::Skip) return;
        s.dest = dest;
        s.owner = true;
    }

    void text_byte(unsigned char b) {
        // Counted in any destination, skipped ones included, and then dropped. read_rtf_file uses
        // the count to detect damage.
        if (b < 0x20 && b != '\t') {
            ++controls_;
            return;
        }
        emit(code_page_[b]);
    }

    void symbol(unsigned char c) {
        switch (c) {
            case '\\': case '{': case '}': emit(c); break;
            case '*':
                ignorable_ = true;
                break;
            case '~': emit(0x00A0); break;
            case '_': emit(0x2011); break;
            case '\r': case '\n':  // a backslash before a line end is a paragraph mark
                // Within a label, a style name or a skipped group this is no paragraph mark.
                if (state().dest == Dest::Body) paragraph_mark();
                break;
            default: break;  // \- \: \| and the rest hold no text
        }
    }

    void word(const Token& t) {
        const WordAct* found = word_act(t.name);
        // An unknown word gets SkipDest merely to have a value: without \* it is ignored below,
        // and after \* the group is skipped whatever the word is, apart from the style marks.
        const Act act = found != nullptr ? found->act : Act::SkipDest;
        GroupState& s = state();
        if (ignorable_) {
            ignorable_ = false;
            // In the style sheet, \* marks character, section and table styles.
            if (s.dest == Dest::StyleEntry && found != nullptr && act == Act::OtherStyle) {
                paragraph_style_ = false;
                return;
            }
            start_destination(Dest::Skip);
            return;
        }
        if (found == nullptr) return;
        const auto number = [&](int64_t low, int64_t high) {
            return static_cast<int32_t>(std::clamp<int64_t>(t.param, low, high));
        };
        switch (act) {
            case Act::Bin:
                if (t.has_param) lex_.skip_bytes(t.param);
                return;
            case Act::U:
                // Values above 32767 are written as negative 16-bit numbers: -10179 + 65536 =
                // 55357, the surrogate 0xD83D.
                if (t.has_param) unicode(t.param < 0 ? t.param + 65536 : t.param);
                fallback_ = s.uc;
                return;
            case Act::Uc: s.uc = t.has_param ? number(0, 1000) : 1; return;
            default: break;
        }
        // Within a skipped group no further word has an effect; its closing brace brings the outer
        // state back.
        if (s.dest == Dest::Skip) return;
        switch (act) {
            case Act::CodePage:
                if (t.has_param) code_page_ = code_page_table(t.param);
                return;
            case Act::Stylesheet: start_destination(Dest::Stylesheet); return;
            case Act::ListText:
                start_destination(Dest::ListText);
                list_label_.clear();
                return;
            case Act::SkipDest: start_destination(Dest::Skip); return;
            default: break;
        }
        if (s.dest == Dest::Stylesheet) return;
        // A style entry needs only its number and kind. Its formatting words must not reach the
        // flags, so it returns here.
        if (s.dest == Dest::StyleEntry) {
            if (act == Act::Style) style_number_ = number(0, INT32_MAX);
            else if (act == Act::OtherStyle) paragraph_style_ = false;
            return;
        }
        // A bare "\b" turns the format on, "\b0" turns it off, and other numbers turn it on.
        const bool on = !t.has_param || t.param != 0;
        const auto flag = [&](kstv_run_flags f, bool set) { s.flags = set ? (s.flags | f) : (s.flags & ~f); };
        // What remains here is body text or a list label. In a label the marks for paragraphs,
        // cells and rows have no effect.
        const bool body = s.dest == Dest::Body;
        switch (act) {
            case Act::Par:
                if (body) paragraph_mark();
                break;
            case Act::Cell:
                if (body) end_cell();
                break;
            case Act::Row:
                if (body) end_row(true);
                break;
            case Act::Line: line_break(); break;
            case Act::Tab: emit('\t'); break;
            // Nested tables are not built; a space keeps the texts of their cells apart.
            case Act::NestCell: emit(' '); break;
            case Act::Char: emit(found->cp); break;
            case Act::Bold: flag(KSTV_RUN_BOLD, on); break;
            case Act::Italic: flag(KSTV_RUN_ITALIC, on); break;
            // A single underline takes the double flag away, while a double one sets both flags,
            // so the plain underline flag is present in either case.
            case Act::Underline: flag(KSTV_RUN_UNDERLINE, on), flag(KSTV_RUN_DOUBLE_UNDERLINE, false); break;
            case Act::DoubleUnderline: flag(KSTV_RUN_UNDERLINE | KSTV_RUN_DOUBLE_UNDERLINE, on); break;
            case Act::NoUnderline: flag(KSTV_RUN_UNDERLINE | KSTV_RUN_DOUBLE_UNDERLINE, false); break;
            case Act::Strike: flag(KSTV_RUN_STRIKETHROUGH, on); break;
            case Act::SmallCaps: flag(KSTV_RUN_SMALL_CAPS, on); break;
            // Superscript and subscript exclude each other, so each clears the other before
            // setting its own flag.
            case Act::Super: flag(KSTV_RUN_SUBSCRIPT, false), flag(KSTV_RUN_SUPERSCRIPT, on); break;
            case Act::Sub: flag(KSTV_RUN_SUPERSCRIPT, false), flag(KSTV_RUN_SUBSCRIPT, on); break;
            case Act::NoSuperSub: flag(KSTV_RUN_SUPERSCRIPT | KSTV_RUN_SUBSCRIPT, false); break;
            case Act::Plain: s.flags = 0; break;
            // Resets the paragraph properties only; bold and the other character flags stay until
            // \plain or the end of the group.
            case Act::Pard: s.style = 0, s.align = 0, s.in_table = false, s.level = 0, s.list = 0; break;
            case Act::Style: s.style = number(0, INT32_MAX); break;
            case Act::AlignLeft: s.align = 1; break;
            case Act::AlignCentre: s.align = 2; break;
            case Act::AlignRight: s.align = 3; break;
            case Act::AlignJustify: s.align = 4; break;
            case Act::InTable: s.in_table = true; break;
            case Act::Level: s.level = number(0, 8); break;
            case Act::List: s.list = number(0, INT32_MAX); break;
            // Definitions are cleared here and not at the end of a row, so a row that brings none
            // uses those of the row before.
            case Act::RowStart: defs_.clear(), merge_next_ = false, row_left_ = 0; break;
            case Act::RowLeft: row_left_ = std::clamp<int64_t>(t.param, -kMaxTwips, kMaxTwips); break;
            case Act::MergeFirst: merge_next_ = false; break;
            case Act::MergeNext: merge_next_ = true; break;
            case Act::CellEdge:
                // The merge words come before the edge they describe, so the flag is stored with
                // this cell and then reset for the next.
                if (defs_.size() < kMaxCells) defs_.push_back({std::clamp<int64_t>(t.param, -kMaxTwips, kMaxTwips), merge_next_});
                merge_next_ = false;
                break;
            // Borders are a single switch for the table: one border word turns it on, and
            // close_table turns it off again for the next table.
            case Act::Border: borders_ = true; break;
            default: break;
        }
    }

    // A \u value: surrogate halves are joined, a lone half is U+FFFD.
    void unicode(int64_t value) {
        if (value >= 0xDC00 && value <= 0xDFFF && high_ != 0) {
            // 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            const uint32_t cp = 0x10000 + ((high_ - 0xD800) << 10) + static_cast<uint32_t>(value - 0xDC00);
            high_ = 0;
            put(cp);
            return;
        }
        // A waiting high half that did not get its partner is written as U+FFFD first, which keeps
        // the characters in order.
        flush_surrogate();
        if (value >= 0xD800 && value <= 0xDBFF) {
            high_ = static_cast<uint32_t>(value);
            return;
        }
        // Zero and values still negative after the correction hold no character.
        if (value <= 0) return;
        put(value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) ? kReplacement : static_cast<uint32_t>(value));
    }

    // The way in for complete characters. put leaves the waiting half alone, because
    // flush_surrogate itself writes through it.
    void emit(uint32_t cp) {
        flush_surrogate();
        put(cp);
    }

    // A break inside the paragraph: a line feed in body text, a space in a name or label.
    void line_break() {
        flush_surrogate();
        // Past the limit on line breaks the text is still kept, with a space at each break.
        if (state().dest != Dest::Body || line_breaks_ >= kMaxImportLineBreaks) {
            put(' ');
            return;
        }
        ++line_breaks_;
        body_run().text += '\n';
    }

    // The run of the current flags at the end of the paragraph, started when it is not there.
    RtfRun& body_run() {
        std::vector<RtfRun>& runs = paragraph_.runs;
        // Runs are compared when text arrives and not when a format word does, so switching bold
        // off and on again without text between does not split a run.
        if (runs.empty() || runs.back().flags != state().flags) runs.push_back({{}, state().flags});
        return runs.back();
    }

    void flush_surrogate() {
        if (high_ == 0) return;
        // Cleared before the write, so the same half cannot be written twice.
        high_ = 0;
        put(kReplacement);
    }

    // The character into whatever the current destination collects.
    void put(uint32_t cp) {
        const GroupState& s = state();
        switch (s.dest) {
            case Dest::Skip:
            case Dest::Stylesheet: return;
            case Dest::StyleEntry: append_code_point(style_name_, cp); return;
            case Dest::ListText: append_code_point(list_label_, cp); return;
            case Dest::Body: break;
        }
        RtfRun& run = body_run();
        append_code_point(run.text, cp);
        // When nothing was appended to a run just started, the run is removed, and the paragraph
        // still counts as empty.
        if (run.text.empty()) paragraph_.runs.pop_back();
    }

    void end_style_entry() {
        std::string_view name = style_name_;
        // Entries end in a semicolon, so "heading 1;" is looked up as "heading 1".
        if (const size_t semi = name.find(';'); semi != std::string_view::npos) name = name.substr(0, semi);
        // Character, section and table styles have numbers of their own; storing them would
        // overwrite the heading level of a paragraph style with the same number.
        if (paragraph_style_) heading_of_style_[style_number_] = heading_level_of_name(name);
    }

    // The paragraph as it stands, with the current properties, and a fresh one after it.
    RtfParagraph take_paragraph() {
        flush_surrogate();
        RtfParagraph p = std::move(paragraph_);
        paragraph_ = {};
        // The properties are those in force at the mark, not those at the start of the text. A
        // style number absent from the style sheet gives the normal style.
        const GroupState& s = state();
        const auto heading = heading_of_style_.find(s.style);
        p.style = heading != heading_of_style_.end() ? heading_style_code(heading->second) : 0;
        p.align = s.align;
        // A label group makes a paragraph a list item; \ls alone does not. The kind is cleared
        // below, so a following paragraph without a label is plain.
        if (pending_list_kind_ != 0) {
            p.list_kind = pending_list_kind_;
            p.list_level = s.level;
            p.list_id = s.list;
        }
        pending_list_kind_ = 0;
        return p;
    }

    void paragraph_mark() {
        // A table cell keeps only text, so run formats, alignment and list data end here.
        if (state().in_table) {
            // A paragraph of the cell, empty ones too: the cell's lines are its paragraphs.
            add_cell_paragraph(take_paragraph().text());
            return;
        }
        // At the limit the mark becomes a space and the text keeps growing in one paragraph, which
        // finish writes out. No text is lost.
        if (paragraphs_ >= kMaxImportParagraphs) {
            emit(' ');
            return;
        }
        // A table that was still open comes before this paragraph, so it must be written first.
        close_table();
        doc_.blocks.emplace_back(take_paragraph());
        ++paragraphs_;
    }

    // The cell's last paragraph, which its end closes; an empty one after a paragraph mark is
    // no paragraph of its own.
    void add_to_cell(const std::string& text) {
        if (!text.empty()) add_cell_paragraph(text);
    }

    void add_cell_paragraph(const std::string& text) {
        // The count decides about the separator, not the text: an empty paragraph followed by "b"
        // gives "\nb".
        if (cell_paragraphs_ > 0) cell_ += '\n';
        cell_ += text;
        ++cell_paragraphs_;
    }

    void end_cell() {
        add_to_cell(take_paragraph().text());
        // Cells beyond the limit are dropped together with their text.
        if (cells_.size() < kMaxCells) cells_.push_back(std::move(cell_));
        cell_.clear();
        cell_paragraphs_ = 0;
    }

    // A row of the cells so far; the paragraph being read joins its last cell when `take` is set.
    void end_row(bool take) {
        if (take) add_to_cell(take_paragraph().text());
        // Text without a closing \cell becomes a cell of its own while the definitions leave room:
        // with three definitions and two cells it is the third. Otherwise it joins the last cell
        // after a space.
        if (!cell_.empty()) {
            if (cells_.empty() || cells_.size() < defs_.size()) cells_.push_back(std::move(cell_));
            else cells_.back() += (cells_.back().empty() ? "" : " ") + cell_;
            cell_.clear();
        }
        cell_paragraphs_ = 0;
        // Defined cells without text take part in the grid too, so they count towards the limit.
        const size_t width = std::max(cells_.size(), defs_.size());
        if (table_cells_ + width <= kMaxTableCells) {
            table_cells_ += width;
            // The definitions are copied and not moved, as the next row may need them again.
            rows_.push_back({std::move(cells_), defs_, row_left_});
        } else {
            row_as_paragraph();
        }
        cells_.clear();
    }

    // A row past the cell limit: its texts, split by tabs, as a paragraph after the table.
    void row_as_paragraph() {
        // The cells are taken out before close_table runs; it would otherwise see them as an
        // unfinished row and call end_row again.
        const std::vector<std::string> cells = std::move(cells_);
        cells_.clear();
        std::string text;
        for (size_t c = 0; c < cells.size(); ++c) text += (c > 0 ? "\t" : "") + cells[c];
        close_table();
        if (paragraphs_ < kMaxImportParagraphs) {
            RtfParagraph p;
            p.runs.push_back({std::move(text), 0});
            doc_.blocks.emplace_back(std::move(p));
            ++paragraphs_;
        } else if (auto* last = doc_.blocks.empty() ? nullptr : std::get_if<RtfParagraph>(&doc_.blocks.back())) {
            // At the paragraph limit the row's text goes to the end of the last paragraph.
            last->runs.push_back({" " + text, 0});
        }
    }

    void close_table() {
        // Cells without a \row still form a last row. The paragraph being read is not taken into
        // it, as it belongs behind the table.
        if (!cells_.empty() || !cell_.empty()) end_row(false);
        if (rows_.empty()) return;
        RtfTable table = build_table(rows_);
        table.borders = borders_;
        doc_.blocks.emplace_back(std::move(table));
        rows_.clear();
        borders_ = false;
    }

    // Rows of cells on the grid that every right edge of the table makes.
    static RtfTable build_table(std::vector<RawRow>& raw) {
        // A cell after merging: the text of all its parts and the right edge of the last one.
        struct Logical {
            std::string text;
            int64_t right;
        };
        std::vector<std::vector<Logical>> rows;
        std::vector<int64_t> edges;
        int64_t left = INT64_MAX;
        for (RawRow& r : raw) {
            // Edges rise strictly; cells beyond the definitions get an inch each.
            int64_t edge = r.left;
            std::vector<Logical> cells;
            const size_t count = std::max(r.cells.size(), r.defs.size());
            for (size_t c = 0; c < count; ++c) {
                const bool defined = c < r.defs.size();
                // Defined edges of 1000 and 1000 become 1000 and 1001, so no column has a width of
                // zero or less. Without a definition the edge moves on by 1440.
                edge = defined ? std::max(r.defs[c].right, edge + 1) : edge + 1440;
                edges.push_back(edge);  // merged cells keep their columns
                std::string text = c < r.cells.size() ? std::move(r.cells[c]) : std::string();
                // A merge mark on the first cell has nothing to its left to join, so that cell
                // stands by itself.
                if (defined && r.defs[c].merged && !cells.empty()) {
                    if (!text.empty()) cells.back().text += (cells.back().text.empty() ? "" : " ") + text;
                    cells.back().right = edge;
                } else {
                    cells.push_back({std::move(text), edge});
                }
            }
            left = std::min(left, r.left);
            rows.push_back(std::move(cells));
        }
        // Every distinct edge of any row ends a column: rows with edges 2000, 4000 and 1000, 4000
        // make the three columns 1000, 2000 and 4000.
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        RtfTable table;
        const bool on_grid = !edges.empty() && edges.size() <= kMaxCells;
        if (on_grid) {
            table.cols = static_cast<int32_t>(edges.size());
            // The first column starts at the leftmost row start, held at least one below the first
            // edge so its width is positive. With a start of 0 the edges 1000, 2000 and 4000 give
            // widths 1000, 1000 and 2000.
            int64_t prev = std::min(left, edges.front() - 1);
            for (const int64_t e : edges) table.widths.push_back(static_cast<int32_t>(e - prev)), prev = e;
        } else {
            // Without a usable grid the longest row sets the number of columns, the widths stay
            // empty and all spans are 1.
            for (const auto& r : rows) table.cols = std::max(table.cols, static_cast<int32_t>(r.size()));
        }
        table.cols = std::max(table.cols, 1);
        for (auto& r : rows) {
            std::vector<RtfCell> out;
            size_t g = 0;
            for (Logical& l : r) {
                if (out.size() >= static_cast<size_t>(table.cols)) break;
                int32_t span = 1;
                if (on_grid) {
                    // Each right edge is in the list, so the search finds it exactly. In the row
                    // with edges 2000 and 4000, the first cell ends at column 1 and spans 2
                    // columns; the second starts at column 2 and spans 1.
                    const size_t end = static_cast<size_t>(std::lower_bound(edges.begin(), edges.end(), l.right) - edges.begin());
                    span = static_cast<int32_t>(std::max<size_t>(end + 1, g + 1) - g);
                }
                span = std::min(span, table.cols - static_cast<int32_t>(out.size()));
                out.push_back({std::move(l.text), span});
                // Covered columns get empty cells with span 0. Together with the padding below,
                // this gives each row exactly table.cols cells.
                for (int32_t k = 1; k < span; ++k) out.push_back({{}, 0});
                g += static_cast<size_t>(span);
            }
            while (out.size() < static_cast<size_t>(table.cols)) out.push_back({});
            table.rows.push_back(std::move(out));
        }
        return table;
    }

    void finish() {
        flush_surrogate();
        // Worked out once, because taking the paragraph for the cell below empties it. A label
        // without text counts as a paragraph too.
        const bool loose = !paragraph_.runs.empty() || pending_list_kind_ != 0;
        if (state().in_table && loose) add_to_cell(take_paragraph().text());
        close_table();
        // Text outside a table follows the table just closed, so it is written second.
        if (loose && !state().in_table) doc_.blocks.emplace_back(take_paragraph());
        // The document must end in a paragraph, even when the input held no text or ended in a
        // table.
        if (doc_.blocks.empty() || std::holds_alternative<RtfTable>(doc_.blocks.back()))
            doc_.blocks.emplace_back(RtfParagraph{});
        doc_.stray_controls = controls_;
    }

    Lexer lex_;
    RtfDocument doc_;
    std::vector<GroupState> stack_;
    // Open groups that were not put on the stack because it was full.
    size_t flat_ = 0;
    bool ignorable_ = false;
    int32_t fallback_ = 0;
    // The high half of a surrogate pair waiting for its low half; 0 when none is waiting.
    uint32_t high_ = 0;
    // Maps bytes to code points. It starts as Windows-1252 and is replaced when the file names
    // another code page.
    std::array<uint32_t, 256> code_page_ = code_page_table(1252);
    size_t controls_ = 0;
    size_t paragraphs_ = 0;
    size_t line_breaks_ = 0;
    size_t table_cells_ = 0;

    RtfParagraph paragraph_;
    std::string list_label_;
    // The list kind of the paragraph being read, 0 without a label. It outlives the label's group,
    // since the text comes after that.
    int32_t pending_list_kind_ = 0;

    // From the file's style number to a heading level, filled while the style sheet is read. A
    // style used before its entry has been read counts as normal.
    std::map<int32_t, int32_t> heading_of_style_;
    std::string style_name_;
    int32_t style_number_ = 0;
    bool paragraph_style_ = true;

    std::vector<CellDef> defs_;
    bool merge_next_ = false;
    int64_t row_left_ = 0;
    bool borders_ = false;
    // Table text moves through three stages: cell_ is the open cell, cells_ the finished cells of
    // the open row, and rows_ the finished rows of the open table.
    std::string cell_;
    size_t cell_paragraphs_ = 0;  // paragraphs in cell_
    std::vector<std::string> cells_;
    std::vector<RawRow> rows_;
};

}  // namespace

std::string RtfParagraph::text() const {
    std::string out;
    for (const RtfRun& r : runs) out += r.text;
    return out;
}

// Counts the paragraph blocks only; text inside table cells is not included.
int32_t RtfDocument::paragraph_count() const {
    return static_cast<int32_t>(std::count_if(blocks.begin(), blocks.end(),
                                              [](const RtfBlock& b) { return std::holds_alternative<RtfParagraph>(b); }));
}

bool looks_like_rtf(std::string_view bytes) {
    // The second test accepts a file with other bytes in front of its header.
    return (bytes.size() >= 5 && bytes.substr(0, 5) == "{\\rtf") || bytes.find("\\rtf1") != std::string_view::npos;
}

// The document holds its own strings, so the bytes may be released after the call.
RtfDocument parse_rtf(std::string_view bytes) { return RtfParser(bytes).run(); }

}  // namespace kestova::writer
