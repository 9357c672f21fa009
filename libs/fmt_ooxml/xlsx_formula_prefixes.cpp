/*
 * Converts formula text between its stored and its typed form by cutting it into pieces rather
 * than parsing it. Both directions run the input through cut_formula, look at pieces and their
 * neighbours through a PieceList, and append either a piece's own text or a replacement to a new
 * string. The pieces cover the input without gaps or overlaps, so text that no rule touches comes
 * out byte for byte. A lookup in a sorted table tells both directions which function names take a
 * prefix. Writing first makes an extra pass to mark LET and LAMBDA parameters, because what a word
 * means there depends on the call around it.
 */
#include "xlsx_formula_prefixes.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace kestova::ooxml {

namespace {

struct PrefixedFunction {
    // Upper case and without prefix: the lookup compares bytes, so a lower-case entry here would
    // never match an upper-cased name.
    const char* name;
    bool worksheet;  // "_xlfn._xlws." rather than "_xlfn."
};

// The functions the file format stores with a prefix (those added after its first edition), in
// byte order for the binary search.
constexpr PrefixedFunction kPrefixed[] = {
    {"ACOT", false},
    {"ACOTH", false},
    {"AGGREGATE", false},
    {"ANCHORARRAY", false},
    {"ARABIC", false},
    {"ARRAYTOTEXT", false},
    {"BASE", false},
    {"BETA.DIST", false},
    {"BETA.INV", false},
    {"BINOM.DIST", false},
    {"BINOM.DIST.RANGE", false},
    {"BINOM.INV", false},
    {"BITAND", false},
    {"BITLSHIFT", false},
    {"BITOR", false},
    {"BITRSHIFT", false},
    {"BITXOR", false},
    {"BYCOL", false},
    {"BYROW", false},
    {"CEILING.MATH", false},
    {"CEILING.PRECISE", false},
    {"CHISQ.DIST", false},
    {"CHISQ.DIST.RT", false},
    {"CHISQ.INV", false},
    {"CHISQ.INV.RT", false},
    {"CHISQ.TEST", false},
    {"CHOOSECOLS", false},
    {"CHOOSEROWS", false},
    {"COMBINA", false},
    {"CONCAT", false},
    {"CONFIDENCE.NORM", false},
    {"CONFIDENCE.T", false},
    {"COPILOT", false},
    {"COT", false},
    {"COTH", false},
    {"COVARIANCE.P", false},
    {"COVARIANCE.S", false},
    {"CSC", false},
    {"CSCH", false},
    {"DAYS", false},
    {"DECIMAL", false},
    {"DETECTLANGUAGE", false},
    {"DROP", false},
    {"ECMA.CEILING", false},
    {"ENCODEURL", false},
    {"ERF.PRECISE", false},
    {"ERFC.PRECISE", false},
    {"EXPAND", false},
    {"EXPON.DIST", false},
    {"F.DIST", false},
    {"F.DIST.RT", false},
    {"F.INV", false},
    {"F.INV.RT", false},
    {"F.TEST", false},
    {"FIELDVALUE", false},
    {"FILTER", true},
    {"FILTERXML", false},
    {"FLOOR.MATH", false},
    {"FLOOR.PRECISE", false},
    {"FORECAST.ETS", false},
    {"FORECAST.ETS.CONFINT", false},
    {"FORECAST.ETS.SEASONALITY", false},
    {"FORECAST.ETS.STAT", false},
    {"FORECAST.LINEAR", false},
    {"FORMULATEXT", false},
    {"GAMMA", false},
    {"GAMMA.DIST", false},
    {"GAMMA.INV", false},
    {"GAMMALN.PRECISE", false},
    {"GAUSS", false},
    {"GROUPBY", false},
    {"HSTACK", false},
    {"HYPGEOM.DIST", false},
    {"IFNA", false},
    {"IFS", false},
    {"IMAGE", false},
    {"IMCOSH", false},
    {"IMCOT", false},
    {"IMCSC", false},
    {"IMCSCH", false},
    {"IMSEC", false},
    {"IMSECH", false},
    {"IMSINH", false},
    {"IMTAN", false},
    {"ISFORMULA", false},
    {"ISO.CEILING", false},
    {"ISOMITTED", false},
    {"ISOWEEKNUM", false},
    {"LAMBDA", false},
    {"LET", false},
    {"LOGNORM.DIST", false},
    {"LOGNORM.INV", false},
    {"MAKEARRAY", false},
    {"MAP", false},
    {"MAXIFS", false},
    {"MINIFS", false},
    {"MODE.MULT", false},
    {"MODE.SNGL", false},
    {"MUNIT", false},
    {"NEGBINOM.DIST", false},
    {"NETWORKDAYS.INTL", false},
    {"NORM.DIST", false},
    {"NORM.INV", false},
    {"NORM.S.DIST", false},
    {"NORM.S.INV", false},
    {"NUMBERVALUE", false},
    {"PDURATION", false},
    {"PERCENTILE.EXC", false},
    {"PERCENTILE.INC", false},
    {"PERCENTOF", false},
    {"PERCENTRANK.EXC", false},
    {"PERCENTRANK.INC", false},
    {"PERMUTATIONA", false},
    {"PHI", false},
    {"PIVOTBY", false},
    {"POISSON.DIST", false},
    {"QUARTILE.EXC", false},
    {"QUARTILE.INC", false},
    {"RANDARRAY", false},
    {"RANK.AVG", false},
    {"RANK.EQ", false},
    {"REDUCE", false},
    {"REGEXEXTRACT", false},
    {"REGEXREPLACE", false},
    {"REGEXTEST", false},
    {"RRI", false},
    {"SCAN", false},
    {"SEC", false},
    {"SECH", false},
    {"SEQUENCE", false},
    {"SHEET", false},
    {"SHEETS", false},
    {"SINGLE", false},
    {"SKEW.P", false},
    {"SORT", true},
    {"SORTBY", false},
    {"STDEV.P", false},
    {"STDEV.S", false},
    {"STOCKHISTORY", false},
    {"SWITCH", false},
    {"T.DIST", false},
    {"T.DIST.2T", false},
    {"T.DIST.RT", false},
    {"T.INV", false},
    {"T.INV.2T", false},
    {"T.TEST", false},
    {"TAKE", false},
    {"TEXTAFTER", false},
    {"TEXTBEFORE", false},
    {"TEXTJOIN", false},
    {"TEXTSPLIT", false},
    {"TOCOL", false},
    {"TOROW", false},
    {"TRANSLATE", false},
    {"TRIMRANGE", false},
    {"UNICHAR", false},
    {"UNICODE", false},
    {"UNIQUE", false},
    {"VALUETOTEXT", false},
    {"VAR.P", false},
    {"VAR.S", false},
    {"VSTACK", false},
    {"WEBSERVICE", false},
    {"WEIBULL.DIST", false},
    {"WORKDAY.INTL", false},
    {"WRAPCOLS", false},
    {"WRAPROWS", false},
    {"XLOOKUP", false},
    {"XMATCH", false},
    {"XOR", false},
};

// Matched through starts_with_folded, so "_XLFN." in a file counts too. The worksheet prefix is
// recognised just behind the function prefix, not on its own.
constexpr std::string_view kFunctionPrefix = "_xlfn.";
constexpr std::string_view kWorksheetPrefix = "_xlws.";
constexpr std::string_view kParameterPrefix = "_xlpm.";

// Bytes outside a to z pass through unchanged, so UTF-8 sequences survive and the length stays the
// same.
char upper_ascii_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
// Setting bit 0x20 turns A to Z into a to z and brings no other byte into that range, so one range
// test covers both cases.
bool ascii_letter_char(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool ascii_digit_char(char c) { return c >= '0' && c <= '9'; }

std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper_ascii_char(c);
    return out;
}

// Compares with bit 0x20 set on both sides, which makes ASCII letters equal whatever their case.
// An empty prefix matches any text.
bool starts_with_folded(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if ((s[i] | 0x20) != (prefix[i] | 0x20)) return false;
    return true;
}

// With equal sizes the prefix test covers the whole of both words.
bool same_folded(std::string_view a, std::string_view b) { return a.size() == b.size() && starts_with_folded(a, b); }

// [$]letters[$]digits: a cell as a word.
bool is_cell_word(std::string_view w) {
    // For "$AB$12" the first "$" is skipped, letters starts at 1 and ends at 3, the second "$" is
    // skipped, and digits runs from 4 to 6, the end of the word.
    size_t i = 0;
    if (i < w.size() && w[i] == '$') ++i;
    const size_t letters = i;
    while (i < w.size() && ascii_letter_char(w[i])) ++i;
    // One to three letters are needed, so a longer name such as RATE2024 is not taken for a cell.
    if (i == letters || i - letters > 3) return false;
    if (i < w.size() && w[i] == '$') ++i;
    const size_t digits = i;
    while (i < w.size() && ascii_digit_char(w[i])) ++i;
    // At least one digit, and nothing behind the digits: "AB" and "A1.5" both fail here.
    return i > digits && i == w.size();
}

// The formula cut into the pieces these rules look at; everything else is kept as text.
struct FormulaPiece {
    // Text is a string literal, a number or any other single character; Quoted is a name in single
    // quotes, such as a sheet name; Bracket is a whole [...] group with the groups nested in it.
    enum Kind { Text, Word, Open, Close, BraceOpen, BraceClose, Comma, Hash, Bang, Quoted, Bracket, Space } kind;
    // Byte offsets into the cut formula, end exclusive.
    size_t begin = 0, end = 0;
};

// "$" belongs to a word so that $A$1 stays in one piece, and bytes from 0x80 up belong to it so
// that UTF-8 names are not split. The cast is needed because char may be signed. ":" is left out,
// so A1:B2 gives two words with a Text between them.
bool formula_word_byte(char c) {
    return ascii_letter_char(c) || ascii_digit_char(c) || c == '_' || c == '.' || c == '\\' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Each branch consumes at least one byte and begins where the last piece ended. That ends the loop
// and keeps the pieces gapless, which both converters rely on when they copy pieces back out. The
// number test has to come before the word test, because digits are word bytes too.
std::vector<FormulaPiece> cut_formula(std::string_view f) {
    std::vector<FormulaPiece> out;
    size_t i = 0;
    // Reads i as the start of the piece and then moves it to the end, so a branch calls it once,
    // last, with i still unchanged.
    auto add = [&](FormulaPiece::Kind kind, size_t end) {
        out.push_back(FormulaPiece{kind, i, end});
        i = end;
    };
    while (i < f.size()) {
        const char c = f[i];
        if (c == '"' || c == '\'') {
            size_t k = i + 1;
            for (; k < f.size(); ++k) {
                if (f[k] != c) continue;
                if (k + 1 < f.size() && f[k + 1] == c) {  // a doubled quote stays inside
                    ++k;
                    continue;
                }
                break;
            }
            // An unterminated quote leaves k at f.size(), and the min keeps the piece from ending
            // past the input. Prefix-like text inside quotes stays untouched because neither kind
            // is a Word.
            add(c == '"' ? FormulaPiece::Text : FormulaPiece::Quoted, std::min(k + 1, f.size()));
        } else if (c == '[') {
            size_t k = i + 1;
            // Depth starts at 1 for the bracket at i. Table[[#All],[x]] therefore gives one
            // Bracket after the word, and its "#" and commas never become pieces. An unclosed
            // bracket runs to the end of the formula.
            for (int depth = 1; k < f.size() && depth > 0; ++k) {
                if (f[k] == '[') ++depth;
                else if (f[k] == ']') --depth;
            }
            add(FormulaPiece::Bracket, k);
        } else if (ascii_digit_char(c) || (c == '.' && i + 1 < f.size() && ascii_digit_char(f[i + 1]))) {
            // A number, exponent included, so that 1e5 never reads as a word.
            size_t k = i;
            while (k < f.size() && (ascii_digit_char(f[k]) || f[k] == '.')) ++k;
            // The exponent is taken when a digit follows the "e" and its optional sign. In 1e5, k
            // moves from 1 to 3; in "1e" it stays at 1 and the "e" becomes a word of its own.
            if (k < f.size() && (f[k] == 'e' || f[k] == 'E')) {
                size_t e = k + 1;
                if (e < f.size() && (f[e] == '+' || f[e] == '-')) ++e;
                if (e < f.size() && ascii_digit_char(f[e])) {
                    while (e < f.size() && ascii_digit_char(f[e])) ++e;
                    k = e;
                }
            }
            add(FormulaPiece::Text, k);
        } else if (formula_word_byte(c)) {
            size_t k = i;
            while (k < f.size() && formula_word_byte(f[k])) ++k;
            add(FormulaPiece::Word, k);
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            size_t k = i;
            while (k < f.size() && (f[k] == ' ' || f[k] == '\t' || f[k] == '\r' || f[k] == '\n')) ++k;
            add(FormulaPiece::Space, k);
        } else {
            FormulaPiece::Kind kind = FormulaPiece::Text;
            switch (c) {
                case '(': kind = FormulaPiece::Open; break;
                case ')': kind = FormulaPiece::Close; break;
                case '{': kind = FormulaPiece::BraceOpen; break;
                case '}': kind = FormulaPiece::BraceClose; break;
                case ',': kind = FormulaPiece::Comma; break;
                case '#': kind = FormulaPiece::Hash; break;
                case '!': kind = FormulaPiece::Bang; break;
                default: break;
            }
            add(kind, i + 1);
        }
    }
    return out;
}

// Keeps a view of the formula, not a copy, so the caller's text must outlive the list and the
// views that text() returns.
class PieceList {
public:
    explicit PieceList(std::string_view f) : f_(f), pieces_(cut_formula(f)) {}

    // Not range checked: i must be below size(). The is() test does check, so callers can ask it
    // about i + 1 or i + 2 at the end of the list.
    std::string_view text(size_t i) const { return f_.substr(pieces_[i].begin, pieces_[i].end - pieces_[i].begin); }
    FormulaPiece::Kind kind(size_t i) const { return i < pieces_.size() ? pieces_[i].kind : FormulaPiece::Space; }
    size_t size() const { return pieces_.size(); }
    bool is(size_t i, FormulaPiece::Kind k) const { return i < pieces_.size() && pieces_[i].kind == k; }
    // A word directly followed by "(": a call.
    bool is_call(size_t i) const { return is(i, FormulaPiece::Word) && is(i + 1, FormulaPiece::Open); }

    // The ")" (or "}") that closes the piece at `open`, or size() when none does.
    size_t closing(size_t open) const {
        // `open` must be an opening piece, which raises the depth to 1 at once. Parentheses and
        // braces share one counter.
        int depth = 0;
        for (size_t i = open; i < pieces_.size(); ++i) {
            const FormulaPiece::Kind k = pieces_[i].kind;
            if (k == FormulaPiece::Open || k == FormulaPiece::BraceOpen) ++depth;
            else if ((k == FormulaPiece::Close || k == FormulaPiece::BraceClose) && --depth == 0) return i;
        }
        return pieces_.size();
    }

    // The pieces between a call's "(" and its ")" cut at its own commas; each as [first, last).
    std::vector<std::pair<size_t, size_t>> arguments(size_t open, size_t close) const {
        // For LET(x,1,x+1) the pieces are LET ( x , 1 , x + 1 ) from 0 to 9, and open 1 with close
        // 9 gives [2,3), [4,5) and [6,9). The result is never empty: a call without arguments
        // gives one empty range. Commas inside nested calls or array braces do not cut.
        std::vector<std::pair<size_t, size_t>> args;
        int depth = 0;
        size_t start = open + 1;
        for (size_t i = open + 1; i < close; ++i) {
            const FormulaPiece::Kind k = pieces_[i].kind;
            if (k == FormulaPiece::Open || k == FormulaPiece::BraceOpen) ++depth;
            else if (k == FormulaPiece::Close || k == FormulaPiece::BraceClose) --depth;
            else if (k == FormulaPiece::Comma && depth == 0) {
                args.emplace_back(start, i);
                start = i + 1;
            }
        }
        args.emplace_back(start, close);
        return args;
    }

    // The one word of an argument, blanks around it allowed; size() when it is anything else.
    size_t sole_word(std::pair<size_t, size_t> arg) const {
        // size() doubles as "no word yet", so an empty or blank argument returns it as well, and a
        // second word is noticed because `word` has already moved off it.
        size_t word = pieces_.size();
        for (size_t i = arg.first; i < arg.second; ++i) {
            if (pieces_[i].kind == FormulaPiece::Space) continue;
            if (pieces_[i].kind != FormulaPiece::Word || word != pieces_.size()) return pieces_.size();
            word = i;
        }
        return word;
    }

private:
    std::string_view f_;
    std::vector<FormulaPiece> pieces_;
};

// The function a stored call names without its prefixes, when they are "_xlfn." or
// "_xlfn._xlws." ahead of a name; the whole word otherwise.
std::string_view without_function_prefix(std::string_view word) {
    // "_xlfn._xlws.SORT" loses six characters twice and gives SORT, while "_xlws.SORT" alone comes
    // back whole.
    if (!starts_with_folded(word, kFunctionPrefix)) return word;
    word.remove_prefix(kFunctionPrefix.size());
    if (starts_with_folded(word, kWorksheetPrefix)) word.remove_prefix(kWorksheetPrefix.size());
    return word;
}

// The sheet part and cell of _xlfn.ANCHORARRAY(...) starting at the call's "(": the last piece
// before ")" and whether its inside is one cell, sheet-qualified or not.
bool anchor_argument(const PieceList& f, size_t open, size_t& close) {
    // `close` is set even when the answer is false; it is size() when the call is not closed.
    close = f.closing(open);
    if (close >= f.size()) return false;
    size_t i = open + 1;
    if ((f.is(i, FormulaPiece::Word) || f.is(i, FormulaPiece::Quoted)) && f.is(i + 1, FormulaPiece::Bang)) i += 2;
    // The cell must be the last piece before ")", so a range, a blank or a second argument gives
    // false and the call keeps its stored form.
    return i + 1 == close && f.is(i, FormulaPiece::Word) && is_cell_word(f.text(i));
}

}  // namespace

// The name must already be upper case. The result points to a string literal, so it stays valid
// and needs no freeing.
const char* stored_function_prefix(std::string_view upper_name) {
    const auto it = std::lower_bound(std::begin(kPrefixed), std::end(kPrefixed), upper_name,
                                     [](const PrefixedFunction& p, std::string_view n) { return p.name < n; });
    if (it == std::end(kPrefixed) || it->name != upper_name) return nullptr;
    return it->worksheet ? "_xlfn._xlws." : "_xlfn.";
}

bool formula_from_file(std::string_view stored, std::string& out) {
    if (stored.find('_') == std::string_view::npos) return false;  // no prefix can be there
    const PieceList f(stored);
    std::string result;
    result.reserve(stored.size());
    bool changed = false;
    for (size_t i = 0; i < f.size(); ++i) {
        const std::string_view word = f.text(i);
        // Tested for any word, call or not, because a parameter can hold a LAMBDA and be called
        // like a function.
        if (f.is(i, FormulaPiece::Word) && starts_with_folded(word, kParameterPrefix)) {
            result.append(word.substr(kParameterPrefix.size()));
            changed = true;
            continue;
        }
        if (f.is_call(i) && starts_with_folded(word, kFunctionPrefix)) {
            const std::string_view bare = without_function_prefix(word);
            const std::string name = upper_ascii(bare);
            size_t close = 0;
            if (name == "ANCHORARRAY" && anchor_argument(f, i + 1, close)) {
                // For _xlfn.ANCHORARRAY(Sheet1!A1), pieces 2 to 4 are copied and "#" added, giving
                // Sheet1!A1#. Setting i to `close` makes the loop go on behind the ")".
                for (size_t k = i + 2; k < close; ++k) result.append(f.text(k));
                result += '#';
                i = close;
                changed = true;
                continue;
            }
            // ANCHORARRAY is in the table but must keep its prefix here: formula_to_file adds none
            // to a bare ANCHORARRAY call, so a stripped one would not get it back.
            if (name != "ANCHORARRAY" && stored_function_prefix(name) != nullptr) {
                // The name keeps the case it has in the file; the upper-cased copy serves the
                // lookup.
                result.append(bare);
                changed = true;
                continue;
            }
        }
        result.append(word);
    }
    if (!changed) return false;
    // `out` is written after the last read of the input, so it may be the very string that
    // `stored` views.
    out = std::move(result);
    return true;
}

bool formula_to_file(std::string_view formula, std::string& out) {
    if (formula.find_first_of("(#") == std::string_view::npos) return false;  // no call, no spill
    const PieceList f(formula);
    // The parameter names of every LET and LAMBDA, marked wherever they stand inside that call.
    std::vector<bool> parameter(f.size(), false);
    for (size_t i = 0; i < f.size(); ++i) {
        if (!f.is_call(i)) continue;
        // The prefix is taken off first, so a call that still carries _xlfn. has its parameters
        // marked like a typed one.
        const std::string name = upper_ascii(without_function_prefix(f.text(i)));
        const bool let = name == "LET";
        if (!let && name != "LAMBDA") continue;
        const size_t close = f.closing(i + 1);
        const auto args = f.arguments(i + 1, close);
        std::vector<std::string_view> names;
        // The last argument is the calculation, not a name, hence a + 1. LET(x,1,x+1) yields x
        // from argument 0, skips the value 1 and stops before x+1; LAMBDA(a,b,a+b) yields a and b.
        for (size_t a = 0; a + 1 < args.size(); ++a) {
            if (let && a % 2 == 1) continue;  // a value
            const size_t w = f.sole_word(args[a]);
            // A name that already has _xlpm. is left out, so it is not prefixed twice.
            if (w < f.size() && !starts_with_folded(f.text(w), kParameterPrefix)) names.push_back(f.text(w));
        }
        if (names.empty()) continue;
        // Starts behind the "(" and covers the declarations as well as the uses. Flags are only
        // ever set, so nested LET and LAMBDA calls can mark overlapping stretches in any order.
        for (size_t k = i + 2; k < close && k < f.size(); ++k) {
            // A word next to "!" is a sheet name or something on a sheet, and one before a bracket
            // is a table name, so neither is the parameter even when spelled the same.
            if (!f.is(k, FormulaPiece::Word) || (k > 0 && f.is(k - 1, FormulaPiece::Bang)) || f.is(k + 1, FormulaPiece::Bang) ||
                f.is(k + 1, FormulaPiece::Bracket))
                continue;
            for (std::string_view n : names)
                if (same_folded(f.text(k), n)) parameter[k] = true;
        }
    }
    std::string result;
    // The extra 16 bytes leave room for a prefix or two without a new allocation; the string still
    // grows when more are added.
    result.reserve(formula.size() + 16);
    bool changed = false;
    for (size_t i = 0; i < f.size(); ++i) {
        const std::string_view word = f.text(i);
        // A1#, Sheet1!A1# and 'My Sheet'!A1#: the whole spill, stored as a call.
        const bool sheet = (f.is(i, FormulaPiece::Word) || f.is(i, FormulaPiece::Quoted)) && f.is(i + 1, FormulaPiece::Bang);
        const size_t cell = sheet ? i + 2 : i;
        // A cell right behind "!" does not start a spill by itself, as its sheet part would be
        // left outside the call.
        if (f.is(cell, FormulaPiece::Word) && is_cell_word(f.text(cell)) && f.is(cell + 1, FormulaPiece::Hash) &&
            !(i > 0 && f.is(i - 1, FormulaPiece::Bang))) {
            result += "_xlfn.ANCHORARRAY(";
            for (size_t k = i; k <= cell; ++k) result.append(f.text(k));
            result += ')';
            // The "#" stands at cell + 1 and the loop steps past it: for Sheet1!A1# the cell is i
            // + 2 and i moves on by 3.
            i = cell + 1;
            changed = true;
            continue;
        }
        // Comes before the function test, so a parameter that is called, as f in
        // LET(f,LAMBDA(x,x),f(1)), gets _xlpm. and no function prefix.
        if (parameter[i]) {
            result.append(kParameterPrefix);
            result.append(word);
            changed = true;
            continue;
        }
        // A call that still has _xlfn. is copied as it stands. This is how a function missing from
        // the table, kept with its prefix on reading, is saved unchanged.
        if (f.is_call(i) && !starts_with_folded(word, kFunctionPrefix)) {
            const std::string name = upper_ascii(word);
            if (name != "ANCHORARRAY")
                if (const char* prefix = stored_function_prefix(name)) {
                    result += prefix;
                    changed = true;
                }
        }
        result.append(word);
    }
    if (!changed) return false;
    out = std::move(result);
    return true;
}

}  // namespace kestova::ooxml
