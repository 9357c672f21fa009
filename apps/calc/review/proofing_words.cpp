#include "proofing_words.hpp"

#include "text_helpers.hpp"

namespace kestova::calc {

namespace {

bool ascii_word_byte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

const std::unordered_set<std::string>& dictionary_words() {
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

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    auto end_word = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (ascii_word_byte(c)) {
            word += static_cast<char>(c);
        } else if (c == 0xC3 && i + 1 < text.size()) {
            word += text.substr(i, 2);
            ++i;
        } else {
            end_word();
        }
    }
    end_word();
    return words;
}

bool is_known_word(const std::string& word) {
    const std::string folded = fold_word(word);
    if (folded.size() < 2) return true;
    if (folded.find_first_not_of("0123456789") == std::string::npos) return true;
    return dictionary_words().count(folded) > 0;
}

}  // namespace kestova::calc
