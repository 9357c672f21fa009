// The Translate command ("review.translate", "Translate"): one direction chosen from a list, then
// every word of the edited box (else of every box of the slide) that a pair holds replaced in
// place, taking the formatting of the run its first byte lies in.
#include "translation.hpp"

#include "draw_helpers.hpp"
#include "known_words.hpp"
#include "main_window.hpp"
#include "word_replace.hpp"

namespace kestova::slides {

// Order decides where one Spanish word serves two English ones: "gracias" turns into "thanks" and
// "objetivo" into "goal", because those pairs come before "thank" and "objective". A new pair for
// a word already present therefore belongs behind the existing one unless it should take over. The
// target side is inserted whole and may contain a space, as "vision general" does.
const std::vector<std::pair<std::string, std::string>>& translation_pairs() {
    static const std::vector<std::pair<std::string, std::string>> pairs = {
        {"hello", "hola"},          {"world", "mundo"},         {"welcome", "bienvenido"},
        {"the", "el"},              {"and", "y"},               {"of", "de"},
        {"to", "a"},                {"title", "titulo"},        {"subtitle", "subtitulo"},
        {"content", "contenido"},   {"summary", "resumen"},     {"agenda", "agenda"},
        {"introduction", "introduccion"}, {"conclusion", "conclusion"}, {"thanks", "gracias"},
        {"thank", "gracias"},       {"question", "pregunta"},   {"questions", "preguntas"},
        {"example", "ejemplo"},     {"examples", "ejemplos"},   {"note", "nota"},
        {"notes", "notas"},         {"chart", "grafico"},       {"table", "tabla"},
        {"figure", "figura"},       {"image", "imagen"},        {"video", "video"},
        {"audio", "audio"},         {"report", "informe"},      {"analysis", "analisis"},
        {"process", "proceso"},     {"design", "diseno"},       {"system", "sistema"},
        {"test", "prueba"},         {"tests", "pruebas"},       {"product", "producto"},
        {"service", "servicio"},    {"customer", "cliente"},    {"customers", "clientes"},
        {"market", "mercado"},      {"growth", "crecimiento"},  {"revenue", "ingresos"},
        {"strategy", "estrategia"}, {"risk", "riesgo"},         {"risks", "riesgos"},
        {"phase", "fase"},          {"phases", "fases"},        {"stage", "etapa"},
        {"critical", "critica"},    {"path", "ruta"},           {"network", "red"},
        {"diagram", "diagrama"},    {"total", "total"},         {"week", "semana"},
        {"weeks", "semanas"},       {"start", "inicio"},        {"end", "fin"},
        {"begin", "comienzo"},      {"complete", "completo"},   {"company", "empresa"},
        {"person", "persona"},      {"people", "personas"},     {"user", "usuario"},
        {"users", "usuarios"},      {"office", "oficina"},      {"slide", "diapositiva"},
        {"slides", "diapositivas"}, {"project", "proyecto"},    {"team", "equipo"},
        {"goal", "objetivo"},       {"goals", "objetivos"},     {"result", "resultado"},
        {"results", "resultados"},  {"value", "valor"},         {"values", "valores"},
        {"cost", "costo"},          {"costs", "costos"},        {"budget", "presupuesto"},
        {"schedule", "cronograma"}, {"data", "datos"},          {"year", "ano"},
        {"month", "mes"},           {"day", "dia"},             {"time", "tiempo"},
        {"quality", "calidad"},     {"safety", "seguridad"},    {"training", "capacitacion"},
        {"support", "soporte"},     {"solution", "solucion"},   {"problem", "problema"},
        {"plan", "plan"},           {"review", "revision"},     {"overview", "vision general"},
        {"objective", "objetivo"},  {"presentation", "presentacion"}, {"kestova", "kestova"},
    };
    return pairs;
}

// A linear walk from the front, comparing whole words byte for byte, so the caller must lower the
// word first. The empty result can stand for "not found" because no pair has an empty side.
std::string translate_word(std::string_view lowered, bool english_to_spanish) {
    for (const auto& [english, spanish] : translation_pairs())
        if ((english_to_spanish ? english : spanish) == lowered) return english_to_spanish ? spanish : english;
    return {};
}

namespace {

// Plain range tests on ASCII, so the bytes of an accented letter count as neither capital nor
// letter here.
bool is_ascii_capital(char c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_letter(char c) { return is_ascii_capital(c) || (c >= 'a' && c <= 'z'); }

}  // namespace

// Works in place, box by box, from the front of the text to its end. Nothing is changed until a
// direction has been chosen, and the undo snapshot is taken only once a first word is found.
void MainWindow::prompt_translate() {
    if (window == nullptr || current() == nullptr) return;
    const char* const directions[] = {tr("english_spanish"), tr("spanish_english")};
    const int32_t choice = kstv_ui_list_dialog(window, tr("translate"), directions, 2, 0, nullptr);
    // Any result other than the two row numbers ends the command with the deck untouched.
    if (choice != 0 && choice != 1) return;
    const bool to_spanish = choice == 0;

    // The slide is fetched after the dialog, not before it, and checked again.
    Slide* slide = current();
    if (slide == nullptr) return;
    const bool one_box = active_text_box() != nullptr;
    const size_t first = one_box ? static_cast<size_t>(selected_box) : 0;
    // With a box being edited the range covers that one index; otherwise it runs over the slide's
    // boxes.
    const size_t last = one_box ? first + 1 : slide->boxes.size();
    int64_t translated = 0;
    for (size_t b = first; b < last; ++b) {
        size_t pos = 0;
        // The length is read anew each round, since a replacement can make the text longer or
        // shorter.
        while (pos < slide->boxes[b].text.size()) {
            const std::string& text = slide->boxes[b].text;
            if (!is_word_byte(static_cast<unsigned char>(text[pos]))) {
                ++pos;
                continue;
            }
            const size_t stop = word_end(text, pos, text.size());
            std::string replacement = translate_word(to_lower_ascii(std::string_view(text).substr(pos, stop - pos)), to_spanish);
            if (replacement.empty()) {
                // An unknown word is skipped whole. Moving on by one byte would look up its tail
                // as a word of its own: "into" would reach "to" and end up as "ina".
                pos = stop;
                continue;
            }
            // The pairs are lower case, so a leading capital is carried over to the replacement.
            // Only the first letter is looked at: "Hello" and "HELLO" both become "Hola".
            if (is_ascii_capital(text[pos]) && is_ascii_letter(replacement[0]) && !is_ascii_capital(replacement[0]))
                replacement[0] = static_cast<char>(replacement[0] - 'a' + 'A');
            // One snapshot for the whole command, before its first change; the snapshot copies the
            // deck, so the box is looked up again afterwards.
            if (translated == 0) push_undo();
            // Continuing behind the inserted text keeps a replacement from being looked up again.
            // This also guarantees progress: "plan" translates to itself, and returning to its
            // start would repeat forever.
            pos = replace_word(current()->boxes[b], pos, stop, replacement);
            // Counts replacements made, including words whose two sides are equal, such as
            // "total".
            ++translated;
        }
    }
    deck.properties.language = to_spanish ? "es" : "en";

    // The edited box's caret and anchor stay where they were, but inside the new text and on a
    // character start.
    if (const TextBox* box = active_text_box(); box != nullptr) {
        // A caret at 5, behind "hello", moves to 4 when the text has become "hola".
        caret = utf8_char_start(box->text, static_cast<size_t>(std::min<uint64_t>(caret, box->text.size())));
        // A negative anchor means no selection and must stay so; cast to unsigned it would become
        // a huge offset and be pulled to the end of the text, creating a selection.
        if (selection_anchor >= 0)
            selection_anchor = static_cast<int64_t>(utf8_char_start(
                box->text, static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(selection_anchor), box->text.size()))));
    }
    // The message also appears with a count of 0, so the user learns that no word matched.
    kstv_ui_message_box(window, tr("translate"),
                        tr_fill("words_translated", {{"count", std::to_string(translated)}}).c_str());
    request_repaint();
}

}  // namespace kestova::slides
