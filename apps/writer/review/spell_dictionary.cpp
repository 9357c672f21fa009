/*
 * Splits UTF-8 text into words and decides which to question, using hunspell dictionaries.
 * for_language opens a pair of files on first request and keeps it in a static map, so callers get
 * a plain pointer they must not free. spell_words returns byte spans, and questionable_word judges
 * one word: digits pass, a null dictionary hands over to is_suspicious_word, and otherwise knows
 * asks hunspell in the dictionary's own encoding.
 */
#include "spell_dictionary.hpp"

#include <hunspell.h>
#include <iconv.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "kstv_platform/utf8.hpp"
#include "word_checks.hpp"

namespace kestova::writer {

// Owns both C handles. Each starts at a value meaning "not open", so the destructor also works
// when open gives up halfway.
struct SpellDictionary::Handle {
    Hunhandle* hun = nullptr;
    iconv_t to_dic = reinterpret_cast<iconv_t>(-1);  // UTF-8 to the dictionary's encoding
    ~Handle() {
        if (to_dic != reinterpret_cast<iconv_t>(-1)) iconv_close(to_dic);
        if (hun != nullptr) Hunspell_destroy(hun);
    }
};

namespace {

constexpr const char* kSystemFolder = "/usr/share/hunspell";

bool readable_file(const std::filesystem::path& path) {
    std::error_code ec;
    // On an error file_size returns the largest uintmax_t, which passes the > 0 test, so ec has to
    // be looked at last.
    return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0 && !ec;
}

// The pair names to try for a language, best first; "es" also takes any regional es_* pair.
std::vector<std::string> candidate_names(const std::string& folder, const std::string& lang) {
    std::vector<std::string> names;
    if (lang == "es") {
        names = {"es_ES", "es"};
        std::vector<std::string> regional;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string stem = entry.path().stem().string();
            if (entry.path().extension() == ".aff" && stem.rfind("es_", 0) == 0) regional.push_back(stem);
        }
        // Directory order is unspecified; sorting makes the same regional pair win on each run,
        // es_AR before es_MX.
        std::sort(regional.begin(), regional.end());
        names.insert(names.end(), regional.begin(), regional.end());
    } else {
        names = {"en_US", "en_GB", "en"};
    }
    return names;
}

bool is_letter(uint32_t cp) {
    // Setting bit 0x20 folds capitals onto small letters: 'A' 0x41 becomes 0x61, while '[' 0x5B
    // becomes 0x7B, just past 'z'.
    if (cp < 0x80) return (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z';
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    // Marks count as letters so that a base letter followed by a combining accent does not split
    // the word.
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME: return true;
    default: return false;
    }
}

// Longer words are questioned without a look-up (hunspell's own limit is near), and the walk over
// one never reaches further than this past its line, so a paragraph of one endless word costs
// each line a bounded walk.
constexpr size_t kLongestWord = 128;

bool is_digit(uint32_t cp) { return cp >= '0' && cp <= '9'; }
bool is_apostrophe(uint32_t cp) { return cp == '\'' || cp == 0x2019; }

}  // namespace

SpellDictionary::~SpellDictionary() = default;

std::unique_ptr<SpellDictionary> SpellDictionary::open(const std::string& folder, const std::string& name) {
    const std::filesystem::path aff = std::filesystem::path(folder) / (name + ".aff");
    const std::filesystem::path dic = std::filesystem::path(folder) / (name + ".dic");
    // hunspell opens missing files as an empty dictionary that knows no word.
    if (!readable_file(aff) || !readable_file(dic)) return nullptr;
    std::unique_ptr<SpellDictionary> d(new SpellDictionary());
    d->handle_ = std::make_unique<Handle>();
    d->handle_->hun = Hunspell_create(aff.c_str(), dic.c_str());
    if (d->handle_->hun == nullptr) return nullptr;
    const char* encoding = Hunspell_get_dic_encoding(d->handle_->hun);
    d->encoding_ = encoding != nullptr && *encoding != '\0' ? encoding : "UTF-8";
    std::string upper = d->encoding_;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // For a UTF-8 dictionary the converter stays unopened, which is how knows tells that no
    // conversion is needed.
    if (upper != "UTF-8" && upper != "UTF8") {
        d->handle_->to_dic = iconv_open(d->encoding_.c_str(), "UTF-8");
        if (d->handle_->to_dic == reinterpret_cast<iconv_t>(-1)) return nullptr;
    }
    d->name_ = name;
    return d;
}

const SpellDictionary* SpellDictionary::for_language(const std::string& lang) {
    const std::string key = lang == "es" ? "es" : "en";
    const char* env = std::getenv("KESTOVA_DICTIONARY_DIR");
    const std::string folder = env != nullptr && *env != '\0' ? env : kSystemFolder;
    // Opened once per folder and language; a missing dictionary is remembered too.
    static std::map<std::string, std::unique_ptr<SpellDictionary>> opened;
    const std::string slot = folder + '\n' + key;
    // The stored pointer may be null; returning it avoids searching the folder again for each
    // word.
    if (const auto it = opened.find(slot); it != opened.end()) return it->second.get();
    std::unique_ptr<SpellDictionary> found;
    for (const std::string& name : candidate_names(folder, key))
        if ((found = open(folder, name)) != nullptr) break;
    return opened.emplace(slot, std::move(found)).first->second.get();
}

bool SpellDictionary::knows(std::string_view word) const {
    if (word.empty()) return true;
    std::string text(word);
    if (handle_->to_dic != reinterpret_cast<iconv_t>(-1)) {
        // The converter is shared by all calls, so any state left by an earlier, perhaps failed,
        // conversion is reset first.
        iconv(handle_->to_dic, nullptr, nullptr, nullptr, nullptr);
        std::string out(text.size() * 4 + 8, '\0');
        char* in = text.data();
        size_t in_left = text.size();
        char* to = out.data();
        size_t out_left = out.size();
        // A word that cannot be converted, such as one with a character the dictionary's encoding
        // lacks, counts as unknown.
        if (iconv(handle_->to_dic, &in, &in_left, &to, &out_left) == static_cast<size_t>(-1)) return false;
        out.resize(out.size() - out_left);
        text = std::move(out);
    }
    return Hunspell_spell(handle_->hun, text.c_str()) != 0;
}

// Returns the words that overlap the bytes from `from` up to `to`, with their full spans where
// possible, so that a word broken across lines is judged whole on both.
std::vector<WordSpan> spell_words(std::string_view text, size_t from, size_t to) {
    to = std::min(to, text.size());
    // Walk from the start of the word that holds `from`: back over word characters.
    size_t i = std::min(from, text.size());
    const size_t back_limit = i > kLongestWord ? i - kLongestWord : 0;
    while (i > back_limit) {
        size_t back = i - 1;
        while (back > 0 && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
        uint32_t cp = 0;
        kstv::platform::decode_utf8(text, back, &cp);
        // Apostrophes are walked over too, so starting at the "t" of "don't" leads back to the
        // "d".
        if (!is_letter(cp) && !is_digit(cp) && !is_apostrophe(cp)) break;
        i = back;
    }
    std::vector<WordSpan> words;
    WordSpan word;
    bool inside = false;
    size_t last_letter_end = 0;  // the end of the word's last letter or digit
    while (i < text.size()) {
        uint32_t cp = 0;
        const size_t n = kstv::platform::decode_utf8(text, i, &cp);
        const bool part = is_letter(cp) || is_digit(cp);
        if (inside && i >= to + kLongestWord) break;  // a word too long to matter to the end
        if (part) {
            if (!inside) {
                // A new word must start before `to`, but one already begun is followed past it.
                if (i >= to) break;
                word = {i, i, false};
                inside = true;
            }
            word.has_digit = word.has_digit || is_digit(cp);
            // This stays put on an apostrophe, so "dogs'" ends at 4, and in "a''b" the second
            // apostrophe no longer touches a letter and ends the word.
            last_letter_end = i + n;
        } else if (!(inside && is_apostrophe(cp) && last_letter_end == i)) {
            // An apostrophe counts only between two letters: a trailing one ends the word before it.
            if (inside) {
                word.end = last_letter_end;
                // Drops a word the walk back picked up but that ends before the range: in "the
                // cat" with `from` at 3, "the" ends at 3 and is left out.
                if (word.end > from) words.push_back(word);
                inside = false;
            }
        }
        i += n;
    }
    if (inside) {
        word.end = last_letter_end;
        if (word.end > from) words.push_back(word);
    }
    return words;
}

// Lowers by code point rather than by byte, so "Él" becomes "él".
std::string spell_lowered(std::string_view word) {
    std::string out;
    out.reserve(word.size());
    for (size_t i = 0; i < word.size();) {
        uint32_t cp = 0;
        i += kstv::platform::decode_utf8(word, i, &cp);
        kstv::platform::append_utf8(out, static_cast<uint32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp))));
    }
    return out;
}

// The order of tests matters: a word with a digit, such as "B12", is passed before anything else,
// and the null test must precede the look-up.
bool questionable_word(const SpellDictionary* dictionary, std::string_view word, bool has_digit) {
    if (has_digit || word.empty()) return false;
    if (dictionary == nullptr) return is_suspicious_word(std::string(word));
    // The limit is in bytes, not letters: 65 times "ñ" is 130 bytes and already too long.
    if (word.size() > kLongestWord) return true;
    return !dictionary->knows(word);
}

}  // namespace kestova::writer
