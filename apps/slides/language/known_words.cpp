/*
 * Tells whether a word is in a built-in English and Spanish list, and finds a near entry for one
 * that is not. Lookups go through an index built once from the list, while suggestions walk the
 * list itself, so its order settles ties. Words are compared byte by byte and the entries are
 * written without accents, so an accented spelling is not found.
 */
#include "known_words.hpp"

#include <algorithm>
#include <array>

#include "app_shell/text_case.hpp"

namespace kestova::slides {

// Built at the first call and never changed afterwards, which the index relies on: it keeps views
// into these strings. A new entry must be lower case, start with a to z and fit kLongestWord, or
// lookups will miss it. A word listed twice costs only an extra comparison.
const std::vector<std::string>& known_words() {
    static const std::vector<std::string> words = {
        // English
        "the", "a", "an", "and", "or", "but", "if", "then", "else", "of", "to", "in", "on", "at", "by", "for", "with",
        "from", "into", "over", "under", "is", "are", "was", "were", "be", "been", "being", "am", "do", "does", "did",
        "have", "has", "had", "will", "would", "can", "could", "should", "shall", "may", "might", "must", "this",
        "that", "these", "those", "it", "its", "he", "she", "they", "them", "we", "you", "your", "our", "their", "his",
        "her", "not", "no", "yes", "all", "any", "some", "more", "most", "less", "many", "much", "few", "one", "two",
        "three", "four", "five", "six", "seven", "eight", "nine", "ten", "first", "second", "third", "next", "last",
        "new", "old", "good", "bad", "great", "small", "large", "big", "time", "day", "year", "week", "month",
        "project", "plan", "goal", "goals", "team", "work", "task", "tasks", "result", "results", "data", "value",
        "values", "cost", "costs", "budget", "schedule", "slide", "slides", "title", "content", "summary", "overview",
        "agenda", "introduction", "conclusion", "thank", "thanks", "question", "questions", "example", "examples",
        "note", "notes", "chart", "graph", "table", "figure", "image", "picture", "video", "audio", "report",
        "analysis", "process", "design", "system", "test", "tests", "build", "release", "product", "service",
        "customer", "market", "growth", "revenue", "profit", "strategy", "risk", "risks", "phase", "phases", "stage",
        "critical", "path", "network", "diagram", "total", "week", "weeks", "start", "end", "finish", "begin",
        "complete", "done", "open", "close", "company", "team", "people", "user", "users", "client", "clients",
        "please", "welcome", "hello", "world", "kestova", "office", "slides",
        // Spanish
        "el", "la", "los", "las", "un", "una", "unos", "unas", "y", "o", "pero", "si", "de", "del", "al", "en", "con",
        "por", "para", "que", "como", "mas", "muy", "este", "esta", "estos", "estas", "ese", "esa", "eso", "esto",
        "es", "son", "era", "fue", "ser", "estar", "hay", "tiene", "tienen", "puede", "pueden", "debe", "deben", "no",
        "sea", "todo", "toda", "todos", "todas", "proyecto", "plan", "objetivo", "objetivos", "equipo", "trabajo",
        "tarea", "tareas", "resultado", "resultados", "datos", "valor", "valores", "costo", "costos", "presupuesto",
        "cronograma", "diapositiva", "diapositivas", "titulo", "contenido", "resumen", "agenda", "introduccion",
        "conclusion", "gracias", "pregunta", "preguntas", "ejemplo", "ejemplos", "nota", "notas", "grafico", "tabla",
        "figura", "imagen", "video", "audio", "informe", "analisis", "proceso", "diseno", "sistema", "prueba",
        "pruebas", "producto", "servicio", "cliente", "clientes", "mercado", "crecimiento", "ingresos", "estrategia",
        "riesgo", "riesgos", "fase", "fases", "etapa", "critica", "ruta", "red", "diagrama", "total", "semana",
        "semanas", "inicio", "fin", "comienzo", "completo", "empresa", "persona", "personas", "usuario", "usuarios",
        "bienvenido", "hola", "mundo", "oficina",
    };
    return words;
}

namespace {

// Raise this together with the list: a longer entry would be left out of the index, yet could
// still be suggested.
constexpr size_t kLongestWord = 12;  // "introduction", "introduccion"

// Folds A to Z only, whatever the locale; the bytes of accented UTF-8 letters pass through
// unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The entries by length and first letter, so that a lookup compares a handful of candidates: the
// painter asks for every word of every line it draws.
class WordIndex {
public:
    WordIndex() {
        for (const std::string& w : known_words())
            if (!w.empty() && w.size() <= kLongestWord && w[0] >= 'a' && w[0] <= 'z') bucket(w.size(), w[0]).push_back(w);
    }
    // Without fold the word must already be in lower case: "Team" fails at its first letter. The
    // candidates share the word's length and first letter, so comparing starts at 1 and entry[k]
    // stays in range.
    bool holds(std::string_view word, bool fold) const {
        if (word.empty() || word.size() > kLongestWord) return false;
        const char first = fold ? lower(word[0]) : word[0];
        if (first < 'a' || first > 'z') return false;
        for (const std::string_view entry : buckets_[slot(word.size(), first)]) {
            size_t k = 1;
            while (k < word.size() && (fold ? lower(word[k]) : word[k]) == entry[k]) ++k;
            if (k == word.size()) return true;
        }
        return false;
    }

private:
    // Needs a length of 1 to kLongestWord and a letter a to z, which both callers check first.
    // "plan" lands in 3 * 26 + 15 = 93; the last slot is 11 * 26 + 25 = 311.
    static size_t slot(size_t length, char first) { return (length - 1) * 26 + static_cast<size_t>(first - 'a'); }
    std::vector<std::string_view>& bucket(size_t length, char first) { return buckets_[slot(length, first)]; }
    std::array<std::vector<std::string_view>, kLongestWord * 26> buckets_;
};

const WordIndex& word_index() {
    // Its constructor calls known_words(), so the list is complete before the index and is
    // destroyed after it, keeping the views valid.
    static const WordIndex index;
    return index;
}

}  // namespace

std::string to_lower_ascii(std::string_view text) { return app::to_lower(std::string(text)); }

// An empty word counts as known, so there is nothing to flag or correct.
bool is_known_word(std::string_view lowered) { return lowered.empty() || word_index().holds(lowered, false); }

// Folds each letter while comparing, which spares the painter a lowered copy of every word.
bool is_known_word_any_case(std::string_view word) { return word.empty() || word_index().holds(word, true); }

// Counts the single-byte insertions, deletions and replacements that turn a into b, keeping two
// rows instead of the whole table. Swapped neighbours cost two, as in "tema" and "team", and so
// does an accent written as two bytes.
uint32_t word_edit_distance(std::string_view a, std::string_view b) {
    if (a.empty()) return static_cast<uint32_t>(b.size());
    if (b.empty()) return static_cast<uint32_t>(a.size());
    std::vector<uint32_t> above(b.size() + 1), row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) above[j] = static_cast<uint32_t>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = static_cast<uint32_t>(i);
        for (size_t j = 1; j <= b.size(); ++j)
            row[j] = std::min({above[j] + 1, row[j - 1] + 1, above[j - 1] + (a[i - 1] == b[j - 1] ? 0u : 1u)});
        // The finished row becomes the one above for the next letter, so after the last swap the
        // answer is in above, not in row.
        std::swap(above, row);
    }
    return above[b.size()];
}

// Meant for words that is_known_word refuses: a listed word can come back as an earlier neighbour,
// "an" as "a". The answer is empty when no entry is within two edits.
std::string suggest_correction(std::string_view lowered) {
    std::string answer;
    uint32_t limit = 3;
    for (const std::string& entry : known_words()) {
        const uint32_t distance = word_edit_distance(lowered, entry);
        // The limit shrinks to the best distance so far, so the earlier of two equal entries
        // stays. "tem" first takes "the" at 2, then "them" at 1, where the search stops.
        if (distance >= limit) continue;
        answer = entry;
        if (distance == 1) break;
        limit = distance;
    }
    return answer;
}

}  // namespace kestova::slides
