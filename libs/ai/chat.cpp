/*
 * Answers a chat message about the selected text. The message is lower-cased and searched for
 * keywords; the first table row with a hit produces the reply from the selection by means of the
 * text operations. Only when no row matches is the local generator asked, and a fixed help text
 * stands in if it returns nothing. The explanation reply is a function of its own that combines
 * counts, a summary and keywords.
 */
#include "chat.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "shared_model.hpp"
#include "text_ops.hpp"

namespace kestova::ai {

namespace {

constexpr int32_t kChatTokens = 180;
constexpr std::string_view kHelp =
    "Asistente Kestova (modo local): puedo resumir, contar palabras, oraciones y parrafos, estimar el tiempo "
    "de lectura, extraer palabras clave, generar un esquema, crear listas con vinetas, y cambiar "
    "mayusculas/minusculas. Define KSTV_LLM_MODEL con la ruta a un modelo .gguf para respuestas generativas.";

// One kind of request. The reply function gets the original message, its lower-cased copy and the
// selection; the rows use the last two at most.
struct ChatRow {
    std::vector<std::string_view> keywords;
    std::function<std::string(std::string_view message, std::string_view lowered, std::string_view selection)> reply;
};

// Row order is part of the behaviour. "palabras clave" contains keywords of both the keyword row
// and the counting row, and gets keywords because that row stands earlier. Keywords are matched as
// substrings, so the stem "resum" covers "resumen" and "resumir". They must be lower case to match
// the lowered message. The table is built on first use and then shared.
const std::array<ChatRow, 9>& chat_table() {
    static const std::array<ChatRow, 9> rows = {{
        {{"resum", "summ"},
         [](auto, auto, std::string_view s) {
             return s.empty() ? std::string("No hay texto para resumir.") : extractive_summary(s, 3);
         }},
        {{"clave", "keyword", "tema", "topic"},
         [](auto, auto, std::string_view s) {
             const std::string keywords = extract_keywords(s, 8);
             return keywords.empty() ? std::string("No hay texto para extraer palabras clave.")
                                     : "Palabras clave: " + keywords;
         }},
        {{"esquema", "outline", "guion", "gui\xC3\xB3n"},
         [](auto, auto, std::string_view s) {
             return s.empty() ? std::string("No hay texto para esquematizar.") : make_outline(s);
         }},
        {{"cuenta", "count", "palabras", "words"},
         [](auto, auto, std::string_view s) {
             return "Palabras: " + std::to_string(count_words(s)) +
                    ", oraciones: " + std::to_string(split_sentences(s).size());
         }},
        {{"mayus", "upper"}, [](auto, auto, std::string_view s) { return to_upper_latin1(s); }},
        {{"minus", "lower"}, [](auto, auto, std::string_view s) { return to_lower_latin1(s); }},
        {{"vinet", "bullet", "lista"},
         [](auto, auto, std::string_view s) {
             return s.empty() ? std::string("No hay texto para convertir en lista.") : make_bullets(s);
         }},
        {{"tiempo", "lectura", "reading"},
         [](auto, auto, std::string_view s) {
             return "Tiempo de lectura estimado: " + std::to_string(reading_minutes(s, kWordsPerMinute)) + " min.";
         }},
        {{"explic", "explain"},
         [](auto, std::string_view lowered, std::string_view s) {
             // The row is reached through "explic" or "explain"; the presence of the latter
             // selects the English wording.
             return explain_selection(s, lowered.find("explain") != std::string_view::npos);
         }},
    }};
    return rows;
}

std::string local_answer(std::string_view message, std::string_view selection) {
    std::string instruction(message);
    // The generator receives the message in its original case, followed by a cue for the answer;
    // the selection is passed separately.
    instruction += "\nRespuesta: ";
    std::string answer = local_generate(instruction, selection, kChatTokens);
    // An empty answer means nothing was generated, so the user is told what works without a model.
    return answer.empty() ? std::string(kHelp) : answer;
}

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
    // Only exactly 1 takes the singular; 0 takes the plural form. Both forms carry their own
    // leading space and punctuation.
    return std::to_string(n) + std::string(n == 1 ? one : many);
}

}  // namespace

std::string explain_selection(std::string_view selection, bool english) {
    if (selection.empty()) return english ? "No text to explain." : "No hay texto para explicar.";
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::size_t start = 0;
    // Walks the lines to measure the selection as a table. Empty lines are skipped, so a trailing
    // newline adds no row, and the inclusive bound ends the loop one past the size.
    while (start <= selection.size()) {
        std::size_t end = selection.find('\n', start);
        if (end == std::string_view::npos) end = selection.size();
        if (end > start) {
            ++rows;
            const auto line = selection.substr(start, end - start);
            // A line has one more cell than it has tabs, and the widest line sets the width. "a",
            // tab, "b", newline, "c" gives 2 rows and 2 columns.
            columns = std::max(columns, static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')) + 1);
        }
        start = end + 1;
    }
    const auto words = static_cast<std::size_t>(count_words(selection));
    const std::size_t sentences = split_sentences(selection).size();
    const std::string summary = extractive_summary(selection, 2);
    const std::string keywords = extract_keywords(selection, 5);

    std::string out;
    if (english) {
        out = "Selection: " + plural(rows, " row x ", " rows x ") + plural(columns, " column", " columns") + ", " +
              plural(words, " word, ", " words, ") + plural(sentences, " sentence.", " sentences.");
        // The summary and keyword lines are left out when empty, so no label stands without
        // content.
        if (!summary.empty()) out += "\nSummary: " + summary;
        if (!keywords.empty()) out += "\nKeywords: " + keywords;
    } else {
        out = "Seleccion: " + plural(rows, " fila x ", " filas x ") + plural(columns, " columna", " columnas") + ", " +
              plural(words, " palabra, ", " palabras, ") + plural(sentences, " oracion.", " oraciones.");
        if (!summary.empty()) out += "\nResumen: " + summary;
        if (!keywords.empty()) out += "\nPalabras clave: " + keywords;
    }
    return out;
}

std::string chat_reply(std::string_view message, std::string_view selection) {
    std::string lowered(message);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    // The first hit returns at once, so a message that asks for two things gets the reply of the
    // earlier row.
    for (const ChatRow& row : chat_table())
        for (const std::string_view keyword : row.keywords)
            if (lowered.find(keyword) != std::string::npos) return row.reply(message, lowered, selection);
    return local_answer(message, selection);
}

}  // namespace kestova::ai
