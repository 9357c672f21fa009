// The spelling check against the fixed word list: the interactive walk over the current slide's
// boxes ("review.spell") and the ranges the slide painter underlines while automatic spelling is
// on. Nothing is remembered between words or runs.
#include "spelling.hpp"

#include <algorithm>

#include "main_window.hpp"

namespace kestova::slides {

const std::vector<std::string>& spelling_words() {
    static const std::vector<std::string> words = {
        "the", "a", "an", "and", "or", "but", "if", "then", "else", "of", "to", "in", "on", "at", "by", "for",
        "with", "from", "into", "over", "under", "is", "are", "was", "were", "be", "been", "being", "am", "do",
        "does", "did", "have", "has", "had", "will", "would", "can", "could", "should", "shall", "may", "might",
        "must", "this", "that", "these", "those", "it", "its", "he", "she", "they", "them", "we", "you", "your",
        "our", "their", "his", "her", "not", "no", "yes", "all", "any", "some", "more", "most", "less", "many",
        "much", "few", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "first",
        "second", "third", "next", "last", "new", "old", "good", "bad", "great", "small", "large", "big", "time",
        "day", "year", "week", "month", "project", "plan", "goal", "goals", "team", "work", "task", "tasks",
        "result", "results", "data", "value", "values", "cost", "costs", "budget", "schedule", "slide", "slides",
        "title", "content", "summary", "overview", "agenda", "introduction", "conclusion", "thank", "thanks",
        "question", "questions", "example", "examples", "note", "notes", "chart", "graph", "table", "figure",
        "image", "picture", "video", "audio", "report", "analysis", "process", "design", "system", "test", "tests",
        "build", "release", "product", "service", "customer", "market", "growth", "revenue", "profit", "strategy",
        "risk", "risks", "phase", "phases", "stage", "critical", "path", "network", "diagram", "total", "week",
        "weeks", "start", "end", "finish", "begin", "complete", "done", "open", "close", "company", "team", "people",
        "user", "users", "client", "clients", "please", "welcome", "hello", "world", "kestova", "office", "slides",
        "el", "la", "los", "las", "un", "una", "unos", "unas", "y", "o", "pero", "si", "de", "del", "al", "en",
        "con", "por", "para", "que", "como", "mas", "muy", "este", "esta", "estos", "estas", "ese", "esa", "eso",
        "esto", "es", "son", "era", "fue", "ser", "estar", "hay", "tiene", "tienen", "puede", "pueden", "debe",
        "deben", "no", "sea", "todo", "toda", "todos", "todas", "proyecto", "plan", "objetivo", "objetivos",
        "equipo", "trabajo", "tarea", "tareas", "resultado", "resultados", "datos", "valor", "valores", "costo",
        "costos", "presupuesto", "cronograma", "diapositiva", "diapositivas", "titulo", "contenido", "resumen",
        "agenda", "introduccion", "conclusion", "gracias", "pregunta", "preguntas", "ejemplo", "ejemplos", "nota",
        "notas", "grafico", "tabla", "figura", "imagen", "video", "audio", "informe", "analisis", "proceso",
        "diseno", "sistema", "prueba", "pruebas", "producto", "servicio", "cliente", "clientes", "mercado",
        "crecimiento", "ingresos", "estrategia", "riesgo", "riesgos", "fase", "fases", "etapa", "critica", "ruta",
        "red", "diagrama", "total", "semana", "semanas", "inicio", "fin", "comienzo", "completo", "empresa",
        "persona", "personas", "usuario", "usuarios", "bienvenido", "hola", "mundo", "oficina",
    };
    return words;
}

std::string to_lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    return text;
}

bool is_known_word(const std::string& key) {
    if (key.empty()) return true;
    const std::vector<std::string>& words = spelling_words();
    return std::find(words.begin(), words.end(), key) != words.end();
}

int32_t edit_distance(const std::string& a, const std::string& b) {
    if (a.empty()) return static_cast<int32_t>(b.size());
    if (b.empty()) return static_cast<int32_t>(a.size());
    std::vector<int32_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int32_t>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        int32_t diagonal = row[0];
        row[0] = static_cast<int32_t>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const int32_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string spelling_suggestion(const std::string& key) {
    std::string best;
    int32_t best_distance = 3;
    for (const std::string& word : spelling_words()) {
        const int32_t d = edit_distance(key, word);
        if (d < best_distance) {
            best_distance = d;
            best = word;
            if (d <= 1) break;
        }
    }
    return best;
}

std::vector<std::pair<size_t, size_t>> MainWindow::misspelled_ranges(const TextBox& box, size_t start, size_t end) const {
    std::vector<std::pair<size_t, size_t>> ranges;
    if (!auto_spell) return ranges;
    const std::string& text = box.text;
    end = std::min(end, text.size());
    for (size_t i = start; i < end;) {
        if (!spelling_word_byte(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < end && spelling_word_byte(static_cast<unsigned char>(text[j]))) ++j;
        if (!is_known_word(to_lower_ascii(text.substr(i, j - i)))) ranges.emplace_back(i, j);
        i = j;
    }
    return ranges;
}

void MainWindow::check_spelling() {
    if (window == nullptr || current() == nullptr) return;
    bool issue = false;
    for (size_t b = 0; current() != nullptr && b < current()->boxes.size(); ++b) {
        std::string text = current()->boxes[b].text;
        for (size_t i = 0; i < text.size();) {
            if (!spelling_word_byte(static_cast<unsigned char>(text[i]))) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < text.size() && spelling_word_byte(static_cast<unsigned char>(text[j]))) ++j;
            const std::string word = text.substr(i, j - i);
            const std::string key = to_lower_ascii(word);
            if (is_known_word(key)) {
                i = j;
                continue;
            }
            issue = true;
            std::string suggestion = spelling_suggestion(key);
            const std::string title = std::string(tr("Palabra no reconocida: \"", "Unrecognized word: \"")) + word + "\"";
            if (suggestion.empty()) {
                const char* const items[] = {tr("Omitir", "Ignore")};
                kstv_ui_list_dialog(window, title.c_str(), items, 1, 0, nullptr);
                i = j;
                continue;
            }
            const std::string replace = std::string(tr("Reemplazar por: ", "Replace with: ")) + suggestion;
            const char* const items[] = {replace.c_str(), tr("Omitir", "Ignore")};
            if (kstv_ui_list_dialog(window, title.c_str(), items, 2, 0, nullptr) != 0 || current() == nullptr ||
                b >= current()->boxes.size()) {
                i = j;
                continue;
            }
            const auto first = static_cast<unsigned char>(word[0]);
            const auto s0 = static_cast<unsigned char>(suggestion[0]);
            if (first >= 'A' && first <= 'Z' && s0 >= 'a' && s0 <= 'z') suggestion[0] = static_cast<char>(s0 - 0x20);
            push_undo();
            TextBox& box = current()->boxes[b];
            box.erase_text(i, j);
            box.insert_text(i, suggestion);
            text = box.text;
            i += suggestion.size();
        }
    }
    if (!issue)
        message("Ortografía", "Spell Check", "No se encontraron problemas de ortografía.",
                "No spelling issues found on this slide.");
    request_repaint();
}

}  // namespace kestova::slides
