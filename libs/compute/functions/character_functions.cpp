// CHAR, UNICHAR, CODE, UNICODE, JIS, WIDECHAR, ASC, DBCS, ENCODEURL and DETECTLANGUAGE. Codes are
// Unicode code points and texts UTF-8; there is no code page.
#include <array>
#include <set>

#include "functions/dispatcher.hpp"
#include "kernels/rounding_kernels.hpp"
#include "kernels/text_kernels.hpp"

namespace kestova::compute::internal {

namespace {


// CHAR, UNICHAR: one character of a code point; surrogates are no characters.
Value fn_char(Engine& e, const std::string&, const Args& args) {
    // A missing argument is read as 0, which the range check below refuses.
    double x = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err)) return err;
    const int32_t c = whole_number_32(x);
    // This check must come before the cast to unsigned, which would turn a negative number into a
    // huge code point. The last code point accepted is 0x10FFFF.
    if (c < 1 || c >= 0x110000 || (c >= 0xD800 && c <= 0xDFFF)) return value_error();
    return Value::text(utf8_encode(static_cast<uint32_t>(c)));
}

// CODE, UNICODE: the code point of the first character.
Value fn_code(Engine& e, const std::string&, const Args& args) {
    std::string s;
    Value err;
    if (!text_arg(e, args, 0, s, err)) return err;
    const std::vector<std::string> chars = utf8_chars(s);
    // An empty text has no first character, and chars[0] must not be read then.
    if (chars.empty()) return value_error();
    return make_number_value(static_cast<double>(code_point(chars[0])));
}

// JIS, WIDECHAR: ASCII to full-width forms.
Value fn_wide(Engine& e, const std::string&, const Args& args) {
    std::string s;
    Value err;
    if (!text_arg(e, args, 0, s, err)) return err;
    std::string out;
    for (const std::string& ch : utf8_chars(s)) {
        const uint32_t cp = code_point(ch);
        // The full-width forms follow the order of ASCII at a fixed distance: "A" is 0x41, and
        // 0x41 + 0xFEE0 = 0xFF21 is its wide form.
        if (ch.size() == 1 && cp >= 33 && cp <= 126) out += utf8_encode(cp + 0xFEE0);
        else if (ch.size() == 1 && cp == 32) out += utf8_encode(0x3000);
        else out += ch;
    }
    return Value::text(std::move(out));
}

// ASC, DBCS: full-width forms back to ASCII.
Value fn_narrow(Engine& e, const std::string&, const Args& args) {
    std::string s;
    Value err;
    if (!text_arg(e, args, 0, s, err)) return err;
    std::string out;
    for (const std::string& ch : utf8_chars(s)) {
        const uint32_t cp = code_point(ch);
        // The range maps back to 0x21 through 0x7E, so the result fits the single byte appended
        // here: 0xFF21 - 0xFEE0 = 0x41, "A". Characters outside it, apart from the wide space, are
        // copied as they are.
        if (cp >= 0xFF01 && cp <= 0xFF5E) out += static_cast<char>(cp - 0xFEE0);
        else if (cp == 0x3000) out += ' ';
        else out += ch;
    }
    return Value::text(std::move(out));
}

Value fn_encodeurl(Engine& e, const std::string&, const Args& args) {
    std::string s;
    Value err;
    if (!text_arg(e, args, 0, s, err)) return err;
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Works on bytes, not characters, so a character of several bytes gives several escapes: "é"
    // is C3 A9 in UTF-8 and becomes "%C3%A9". A space becomes "%20".
    for (char c : s) {
        // Where char is signed, a byte from 0x80 up would be negative and the shift below would
        // give a negative index into kHex.
        const auto b = static_cast<unsigned char>(c);
        if (is_ascii_alpha(b) || is_ascii_digit(b) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return Value::text(std::move(out));
}

// Script classes of DETECTLANGUAGE in their test order; Latin first, with no code of its own.
enum Script { kLatin, kCyrillic, kGreek, kHebrew, kArabic, kThai, kKana, kHangul, kHan, kScripts };

int script_of(const std::string& ch) {
    // Four-byte characters are not decoded: they all count as Han.
    const uint32_t cp = ch.size() == 4 ? 0x20000 : code_point(ch);
    if ((cp >= 0x41 && cp <= 0x5A) || (cp >= 0x61 && cp <= 0x7A) || (cp >= 0xC0 && cp <= 0x24F)) return kLatin;
    if (cp >= 0x400 && cp <= 0x4FF) return kCyrillic;
    if (cp >= 0x370 && cp <= 0x3FF) return kGreek;
    if (cp >= 0x590 && cp <= 0x5FF) return kHebrew;
    if ((cp >= 0x600 && cp <= 0x6FF) || (cp >= 0x750 && cp <= 0x77F)) return kArabic;
    if (cp >= 0xE00 && cp <= 0xE7F) return kThai;
    if (cp >= 0x3040 && cp <= 0x30FF) return kKana;
    if ((cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0xAC00 && cp <= 0xD7AF)) return kHangul;
    if ((cp >= 0x3400 && cp <= 0x9FFF) || cp >= 0x20000) return kHan;
    // Digits, spaces, punctuation and scripts without a class end here, and the caller leaves them
    // out of its counts.
    return -1;
}

// The words are matched byte for byte against words whose ASCII letters were lowered, so they must
// be written in lower case.
struct WordList {
    const char* code;
    std::set<std::string> words;
};

const std::vector<WordList>& word_lists() {
    // Built once, on the first call, and shared by reference afterwards. The order matters: on
    // equal scores the earlier list wins, so "en" must stay first to remain the fallback.
    static const std::vector<WordList> lists = {
        {"en", {"the", "and", "is", "was", "it", "of", "to", "this", "that", "with", "for", "are", "not", "over",
                "have"}},
        {"es", {"el", "la", "los", "las", "de", "que", "y", "en", "es", "un", "una", "por", "con", "para", "no", "se",
                "muy", "porque", "está", "pero"}},
        {"fr", {"le", "la", "les", "des", "du", "de", "et", "est", "un", "une", "dans", "que", "pour", "avec", "ne",
                "pas", "ce", "je", "sur", "au"}},
        {"de", {"der", "die", "das", "und", "ist", "nicht", "ein", "eine", "mit", "für", "ich", "zu", "den", "von",
                "auf", "im", "habe", "haben", "sie"}},
        {"it", {"il", "lo", "gli", "di", "che", "e", "è", "un", "una", "per", "con", "non", "sono", "questo", "della",
                "molto", "nella"}},
        {"pt", {"o", "os", "as", "de", "que", "e", "é", "um", "uma", "para", "com", "não", "do", "da", "em", "eu",
                "muito"}},
        {"nl", {"de", "het", "een", "en", "is", "van", "ik", "niet", "dat", "met", "voor", "op", "zijn", "je", "heb"}},
    };
    return lists;
}

// Decides in two stages: the scripts of the characters are counted first, and only a text that is
// mainly Latin goes on to have its words compared with the lists.
Value fn_detectlanguage(Engine& e, const std::string&, const Args& args) {
    std::string s;
    Value err;
    if (!text_arg(e, args, 0, s, err)) return err;
    std::array<int64_t, kScripts> counts{};
    for (const std::string& ch : utf8_chars(s)) {
        const int script = script_of(ch);
        if (script >= 0) ++counts[static_cast<size_t>(script)];
    }
    // Tested before the other counts because Japanese mixes kana with characters that count as
    // Han. A text with two Han characters and one kana is "ja", not "zh".
    if (counts[kKana] > 0) return Value::text("ja");
    static const struct { Script script; const char* code; } kOthers[] = {
        {kCyrillic, "ru"}, {kGreek, "el"}, {kHebrew, "he"}, {kArabic, "ar"}, {kThai, "th"}, {kHangul, "ko"}, {kHan, "zh"},
    };
    const char* best = nullptr;
    int64_t best_count = 0;
    for (const auto& other : kOthers) {
        // The strict comparison keeps a script with no characters from being chosen and leaves a
        // tie with the script that comes first in the table.
        if (counts[other.script] > best_count) {
            best_count = counts[other.script];
            best = other.code;
        }
    }
    // A tie with Latin goes to the other script: three Cyrillic and three Latin letters give "ru".
    if (best && best_count >= counts[kLatin]) return Value::text(best);
    // Reached with no Latin letters only when no other script was found either, as in a text of
    // digits.
    if (counts[kLatin] == 0) return value_error();
    std::vector<int64_t> scores(word_lists().size(), 0);
    std::string word;
    // Closes the current word: adds one to each list that holds it and empties it for the next. A
    // word may score for several languages, as "de" does for Spanish, French, Portuguese and
    // Dutch. The empty test lets separators follow one another.
    auto score = [&]() {
        if (word.empty()) return;
        for (size_t i = 0; i < word_lists().size(); ++i) scores[i] += word_lists()[i].words.count(word);
        word.clear();
    };
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes from 0x80 up belong to characters of several bytes and are kept, so "está" stays
        // one word and matches its entry. Setting bit 0x20 lowers an ASCII letter; any other byte
        // ends the word.
        if (is_ascii_alpha(b) || b >= 0x80) word += static_cast<char>(is_ascii_alpha(b) ? (b | 0x20) : b);
        else score();
    }
    // The last word has no separator after it when the text ends in a letter, and would otherwise
    // not be scored.
    score();
    size_t winner = 0;
    for (size_t i = 1; i < scores.size(); ++i)
        if (scores[i] > scores[winner]) winner = i;
    return Value::text(word_lists()[winner].code);  // "en" also when nothing scores
}

}  // namespace

// The paired names share a function that does not look at the name, so a change made for CHAR also
// changes UNICHAR, and likewise for the other pairs.
void register_character_functions(FunctionTable& table) {
    table.add("CHAR", fn_char);
    table.add("UNICHAR", fn_char);
    table.add("CODE", fn_code);
    table.add("UNICODE", fn_code);
    table.add("JIS", fn_wide);
    table.add("WIDECHAR", fn_wide);
    table.add("ASC", fn_narrow);
    table.add("DBCS", fn_narrow);
    table.add("ENCODEURL", fn_encodeurl);
    table.add("DETECTLANGUAGE", fn_detectlanguage);
}

}  // namespace kestova::compute::internal
