/*
 * Cuts text into words, judges them against a fixed English and Spanish list, and finds near
 * spellings and synonyms for them. split_words and word_spans share one scanner, so they agree on
 * where a word begins and ends. The spelling and synonym lookups fold the word themselves, so a
 * caller can pass it just as it stands in the text. The word set is built once and only read
 * afterwards, while the synonym table is separate constant data: a headword need not be in the
 * spelling list. Nothing here edits a text; callers do that with the spans.
 */
#include "proofing_words.hpp"

#include <algorithm>
#include <utility>

#include "text_helpers.hpp"

namespace kestova::calc {

namespace {

// Explicit ranges keep the result independent of the C locale. Digits count as word bytes, so "Q3"
// is one word.
bool ascii_word_byte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

const std::unordered_set<std::string>& dictionary_words() {
    // Entries must be in folded form, because lookups compare them with folded words; one with a
    // capital or an accent would not be matched. Words listed under both languages, such as
    // "total", "region" and "no", collapse into one element of the set.
    static const std::unordered_set<std::string> words = {
        // English
        "the", "and", "for", "are", "but", "not", "you", "all", "any", "can", "has", "have", "was", "one", "our",
        "out", "day", "get", "use", "new", "now", "old", "see", "two", "way", "who", "its", "did", "yes", "his",
        "her", "she", "him", "total", "subtotal", "sum", "average", "count", "min", "max", "value", "values",
        "date", "time", "year", "month", "week", "name", "first", "last", "full", "number", "amount", "price",
        "cost", "quantity", "qty", "unit", "units", "rate", "tax", "net", "gross", "discount", "profit", "loss",
        "income", "revenue", "expense", "expenses", "budget", "actual", "forecast", "balance", "credit", "debit",
        "account", "invoice", "order", "customer", "client", "product", "products", "item", "items", "category",
        "region", "country", "state", "city", "address", "phone", "email", "status", "active", "closed", "open",
        "pending", "paid", "unpaid", "due", "start", "end", "begin", "finish", "note", "notes", "description",
        "summary", "report", "data", "table", "column", "row", "cell", "sheet", "workbook", "header", "footer",
        "title", "label", "code", "type", "group", "level", "score", "grade", "percent", "percentage", "ratio",
        "index", "growth", "change", "trend", "target", "goal", "result", "results", "sales", "purchase",
        "payment", "salary", "wage", "hours", "monthly", "yearly", "daily", "weekly", "annual", "quarter",
        "january", "february", "march", "april", "may", "june", "july", "august", "september", "october",
        "november", "december", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday",
        "north", "south", "east", "west", "no", "true", "false", "high", "low", "medium", "small", "large",
        "big", "good", "bad", "best", "worst", "company", "office", "team", "project", "task", "done", "todo",
        "review", "this", "that", "with", "from", "they", "them", "then", "than", "what", "when", "where",
        "which", "while", "will", "would", "could", "should", "about", "above", "below", "after", "before",
        "between", "under", "over", "more", "most", "less", "least", "each", "every", "some", "many", "much",
        "other", "same", "such", "only",
        // Spanish
        "el", "la", "los", "las", "un", "una", "unos", "unas", "de", "del", "en", "con", "por", "para", "que",
        "como", "mas", "pero", "muy", "son", "fue", "hay", "este", "esta", "estos", "estas", "total", "subtotal",
        "suma", "promedio", "cuenta", "valor", "valores", "fecha", "hora", "ano", "mes", "semana", "dia", "dias",
        "nombre", "primero", "ultimo", "numero", "cantidad", "precio", "costo", "costos", "unidad", "unidades",
        "tasa", "impuesto", "neto", "bruto", "descuento", "ganancia", "perdida", "ingreso", "ingresos", "gasto",
        "gastos", "presupuesto", "real", "pronostico", "saldo", "credito", "debito", "factura", "pedido",
        "cliente", "clientes", "producto", "productos", "articulo", "categoria", "region", "pais", "estado",
        "ciudad", "direccion", "telefono", "correo", "activo", "cerrado", "abierto", "pendiente", "pagado",
        "vencido", "inicio", "fin", "comienzo", "final", "nota", "notas", "descripcion", "resumen", "reporte",
        "informe", "datos", "tabla", "columna", "fila", "celda", "hoja", "libro", "encabezado", "pie", "titulo",
        "etiqueta", "codigo", "tipo", "grupo", "nivel", "puntaje", "porcentaje", "razon", "indice",
        "crecimiento", "cambio", "tendencia", "objetivo", "meta", "resultado", "resultados", "ventas", "compra",
        "pago", "salario", "sueldo", "horas", "mensual", "anual", "diario", "semanal", "trimestre", "enero",
        "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre", "noviembre",
        "diciembre", "lunes", "martes", "miercoles", "jueves", "viernes", "sabado", "domingo", "norte", "sur",
        "oeste", "si", "no", "verdadero", "falso", "alto", "bajo", "medio", "pequeno", "grande", "nuevo",
        "viejo", "bueno", "malo", "mejor", "peor", "empresa", "oficina", "equipo", "proyecto", "tarea", "hecho",
        "revisar", "sin", "sobre", "entre", "antes", "despues", "cada", "todos", "todas", "otro", "otra",
        "mismo",
    };
    return words;
}

// Makes one pass over the bytes, remembering where the current word began. Offsets and lengths
// count bytes, not characters: "año 2024" gives {0, 4} and {5, 4}, since "ñ" takes two bytes. The
// spans fit only the text they were made from and must be recomputed once it changes.
std::vector<WordSpan> word_spans(std::string_view text) {
    std::vector<WordSpan> spans;
    size_t start = 0;
    bool in_word = false;
    // Runs at every separator byte as well as at the end. The in_word test makes repeated
    // separators harmless, so "net,  tax" gives two spans and no empty ones.
    auto end_word = [&](size_t end) {
        if (in_word && end > start) spans.push_back({start, end - start});
        in_word = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte 0xC3 covers U+00C0 to U+00FF, where the accented Spanish vowels and "ñ"
        // lie. Other non-ASCII bytes separate words, so "¿", encoded as 0xC2 0xBF, does not become
        // part of the word after it.
        const bool pair = c == 0xC3 && i + 1 < text.size();
        if (ascii_word_byte(c) || pair) {
            if (!in_word) start = i;
            in_word = true;
            // Steps over the second byte, which would fail the ASCII test by itself and split the
            // word in the middle of a letter.
            if (pair) ++i;
        } else {
            end_word(i);
        }
    }
    // A word that runs up to the end of the text has no separator after it and is closed here.
    end_word(text.size());
    return spans;
}

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    // Each word is copied into a string of its own, so the result does not depend on the viewed
    // text staying alive.
    for (const WordSpan& span : word_spans(text)) words.emplace_back(text.substr(span.offset, span.length));
    return words;
}

bool is_known_word(const std::string& word) {
    const std::string folded = fold_word(word);
    // Single letters such as "y" pass here, and so does a word that folds to nothing, for which
    // spelling_suggestions would have no entry to offer.
    if (folded.size() < 2) return true;
    // Pure numbers such as "2024" pass, while a mix such as "12a" goes on to the word list.
    if (folded.find_first_not_of("0123456789") == std::string::npos) return true;
    return dictionary_words().count(folded) > 0;
}

// Measures the folded word against the whole list, then sorts the matches and cuts them to the
// limit. The results are list words, so they come back in folded form whatever the case of the
// input.
std::vector<std::string> spelling_suggestions(const std::string& word, size_t limit) {
    const std::string folded = fold_word(word);
    if (folded.empty()) return {};
    // Pointers avoid copying each match. They stay valid because the set is static and is not
    // changed after it is built.
    std::vector<std::pair<int32_t, const std::string*>> near;
    for (const std::string& candidate : dictionary_words()) {
        const size_t a = candidate.size(), b = folded.size();
        // The larger size is put first because an unsigned difference would wrap. Each edit
        // changes the length by at most one, so lengths 3 and 6 need at least three edits and the
        // costlier measurement can be skipped.
        if ((a > b ? a - b : b - a) > 2) continue;
        const int32_t distance = edit_distance(folded, candidate);
        // Distance 0 is the word itself, which is no correction.
        if (distance >= 1 && distance <= 2) near.emplace_back(distance, &candidate);
    }
    // The set has no defined iteration order, so the second key is what makes ties come out the
    // same way every time. For "rat", "rate" at distance 1 comes before "date" at distance 2,
    // although "date" is first in byte order.
    std::sort(near.begin(), near.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first < y.first : *x.second < *y.second;
    });
    std::vector<std::string> out;
    // The limit is applied after sorting, so the words dropped are the farthest ones.
    for (size_t i = 0; i < near.size() && i < limit; ++i) out.push_back(*near[i].second);
    return out;
}

namespace {

// Both members point at string literals, so the table is a compile-time constant and needs no
// set-up.
struct ThesaurusRow {
    const char* headword;  // folded
    // Accents are written as UTF-8 byte escapes. A literal must be split after an escape when the
    // next letter is also a hexadecimal digit, as before "ficit", or the escape would take that
    // letter in.
    const char* synonyms;  // separated by ";"
};

// English rows first, then Spanish; "total" has a row on each side.
constexpr ThesaurusRow kThesaurus[] = {
    {"total", "sum;grand total;aggregate;whole"},
    {"sum", "total;addition;aggregate"},
    {"amount", "quantity;sum;total;figure"},
    {"price", "cost;value;rate;charge"},
    {"cost", "price;expense;charge;value"},
    {"revenue", "income;sales;earnings;proceeds"},
    {"income", "revenue;earnings;profit;proceeds"},
    {"profit", "gain;earnings;margin;return"},
    {"loss", "deficit;shortfall;decline"},
    {"budget", "plan;allocation;estimate;forecast"},
    {"report", "summary;statement;record;account"},
    {"summary", "overview;abstract;digest;recap"},
    {"big", "large;great;huge;major"},
    {"small", "little;minor;tiny;slight"},
    {"fast", "quick;rapid;swift;speedy"},
    {"good", "fine;great;solid;strong"},
    {"bad", "poor;weak;inferior;subpar"},
    {"high", "tall;elevated;top;peak"},
    {"low", "small;reduced;bottom;minimal"},
    {"increase", "rise;growth;gain;boost"},
    {"decrease", "drop;decline;fall;reduction"},
    {"start", "begin;launch;open;commence"},
    {"end", "finish;close;conclude;stop"},
    {"note", "comment;remark;memo;annotation"},
    {"goal", "target;objective;aim;purpose"},
    {"result", "outcome;output;effect;total"},
    {"total", "suma;total general;conjunto"},
    {"suma", "total;adici\xC3\xB3n;conjunto"},
    {"precio", "costo;valor;tarifa;importe"},
    {"costo", "precio;gasto;valor;importe"},
    {"ingreso", "renta;venta;entrada;ganancia"},
    {"ingresos", "rentas;ventas;entradas;ganancias"},
    {"ganancia", "beneficio;utilidad;lucro;margen"},
    {"perdida", "d\xC3\xA9" "ficit;merma;quebranto;baja"},
    {"presupuesto", "plan;estimaci\xC3\xB3n;previsi\xC3\xB3n"},
    {"reporte", "informe;resumen;registro"},
    {"resumen", "s\xC3\xADntesis;sinopsis;compendio"},
    {"grande", "amplio;enorme;gran;mayor"},
    {"pequeno", "chico;menor;reducido;diminuto"},
    {"rapido", "veloz;ligero;\xC3\xA1gil;pronto"},
    {"bueno", "\xC3\xB3ptimo;correcto;favorable"},
    {"malo", "pobre;deficiente;inferior"},
    {"alto", "elevado;grande;superior"},
    {"bajo", "reducido;peque\xC3\xB1o;inferior"},
    {"aumento", "incremento;subida;alza;crecimiento"},
    {"descuento", "rebaja;reducci\xC3\xB3n;bonificaci\xC3\xB3n"},
    {"inicio", "comienzo;principio;arranque"},
    {"fin", "final;t\xC3\xA9rmino;conclusi\xC3\xB3n;cierre"},
    {"nota", "comentario;apunte;observaci\xC3\xB3n"},
    {"objetivo", "meta;fin;prop\xC3\xB3sito;blanco"},
    {"resultado", "desenlace;producto;efecto"},
};

}  // namespace

// Scans the whole table without stopping at the first match, because a headword may have several
// rows: "total" collects four English synonyms and then three Spanish ones. An unknown word gives
// an empty vector, which callers must handle.
std::vector<std::string> thesaurus_synonyms(const std::string& word) {
    const std::string folded = fold_word(word);
    std::vector<std::string> out;
    for (const ThesaurusRow& row : kThesaurus) {
        if (folded != row.headword) continue;
        std::string_view rest = row.synonyms;
        while (true) {
            const size_t cut = rest.find(';');
            // With "chico;menor;..." the first cut is 5, the piece is "chico" and six bytes are
            // removed. At the last synonym cut is npos, and substr then takes all that is left.
            const std::string_view piece = rest.substr(0, cut);
            if (!piece.empty()) out.emplace_back(piece);
            // This test must come before the removal: npos + 1 wraps to 0, so nothing would be
            // removed and the loop would not end.
            if (cut == std::string_view::npos) break;
            rest.remove_prefix(cut + 1);
        }
    }
    return out;
}

}  // namespace kestova::calc
