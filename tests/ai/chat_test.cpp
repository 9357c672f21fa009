// The keyword chat without a local model: the rows in table order, their replies, the
// explanation of a selection and the help text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai_support.hpp"
#include "kstv_ai.h"
#include "llm_spy.hpp"

using kstv::test::chat;
using kstv::test::words;

namespace {

// The reply when no row's keyword occurs in the message, and also for a null message. It is
// compared in full, so a change to the wording has to be made here too.
const std::string kHelp =
    "Asistente Kestova (modo local): puedo resumir, contar palabras, oraciones y parrafos, estimar el tiempo de "
    "lectura, extraer palabras clave, generar un esquema, crear listas con vinetas, y cambiar mayusculas/minusculas. "
    "Define KSTV_LLM_MODEL con la ruta a un modelo .gguf para respuestas generativas.";

// The message and selection are plain pointers so that null can be tested; whatever they point to
// must outlive the table.
struct ChatCase {
    const char* message;
    const char* selection;
    std::string reply;
};

}  // namespace

TEST(AiChat, Rows) {
    // Kept in a variable of its own because the table stores only a pointer into it.
    const std::string many_words = words(201);
    // A keyword counts anywhere in the message, even inside another word, and the first matching
    // row wins. For the explanation, rows are lines and columns come from the widest line: "a,
    // tab, b, tab, c" over "d" is 2 x 3, and a blank line between others counts as a row. One- and
    // two-letter words give no keywords, so "ab", "cd" and "xyz" yield only xyz. Most rows have
    // their own reply for an empty selection, but the case change returns an empty text.
    const std::vector<ChatCase> cases = {
        {"RESUMEN por favor", "", "No hay texto para resumir."},
        {"summary", "Uno. Dos dos. Tres tres tres. Cuatro.", "Uno. Dos dos. Tres tres tres."},
        {"Palabras clave", "", "No hay texto para extraer palabras clave."},
        {"el sistema", "datos datos de ventas", "Palabras clave: datos, ventas"},  // "sistema" holds "tema"
        {"keywords", "a b c", "No hay texto para extraer palabras clave."},
        {"esquema", "", "No hay texto para esquematizar."},
        {"gui\xC3\xB3n", "Uno. Dos.", "Uno.\n- Dos."},
        {"GUI\xC3\x93N", "Uno. Dos.", kHelp},  // only ASCII letters are lowered
        {"Cuenta las palabras", "Uno dos. Tres", "Palabras: 3, oraciones: 2"},
        {"how many words", "", "Palabras: 0, oraciones: 0"},
        {"mayus", "", ""},
        {"UPPER", "a\xC3\xB1o", "A\xC3\x91O"},
        {"minusculas", "\xC3\x91U", "\xC3\xB1u"},
        {"lista", "", "No hay texto para convertir en lista."},
        {"bullets", "Uno. Dos", "- Uno.\n- Dos"},
        {"tiempo de lectura", many_words.c_str(), "Tiempo de lectura estimado: 2 min."},
        {"reading", "", "Tiempo de lectura estimado: 0 min."},
        {"explain this selection", "a\tb\tc\nd", "Selection: 2 rows x 3 columns, 4 words, 1 sentence.\nSummary: a\tb\tc\nd"},
        {"explain", "x", "Selection: 1 row x 1 column, 1 word, 1 sentence.\nSummary: x"},
        {"explain", "\n\n", "Selection: 0 rows x 0 columns, 0 words, 0 sentences."},
        {"explain", "", "No text to explain."},
        {"explica esta seleccion", "", "No hay texto para explicar."},
        {"explica esta seleccion", "Uno dos tres. Cuatro.",
         "Seleccion: 1 fila x 1 columna, 4 palabras, 2 oraciones.\nResumen: Uno dos tres. Cuatro.\n"
         "Palabras clave: uno, dos, tres, cuatro"},
        {"explica", "ab\tcd\n\r\nxyz", "Seleccion: 3 filas x 2 columnas, 3 palabras, 1 oracion.\n"
                                       "Resumen: ab\tcd\n\r\nxyz\nPalabras clave: xyz"},
        {"\xC2\xBFQu\xC3\xA9 tal?", "", kHelp},
        {nullptr, nullptr, kHelp},
    };
    for (const auto& c : cases) {
        // The message is replaced for printing because streaming a null char pointer is undefined.
        EXPECT_EQ(chat(c.message, c.selection), c.reply) << (c.message ? c.message : "(null)");
    }
    // The spy counts loads for the whole process, so zero shows that no reply came from a model.
    EXPECT_EQ(kstv::test::llm_spy::seen().loads, 0);
}

TEST(AiChat, OutputProtocol) {
    size_t size = 0;
    kstv_error err{};
    // The size pointer is required even when only the size is asked for, since it is the one way
    // to return it.
    EXPECT_EQ(kstv_ai_chat("mayus", "abc", nullptr, nullptr, &err), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(err.message, "null size");
    EXPECT_EQ(kstv_ai_chat("mayus", "abc", nullptr, &size, &err), KSTV_ERR_FAILURE);
    EXPECT_EQ(size, 4u);
    char out[4];
    // The same variable goes in as the capacity, 4 with the terminator, and comes back as the
    // length 3. A buffer of exactly the reported size is enough.
    EXPECT_EQ(kstv_ai_chat("mayus", "abc", out, &size, nullptr), KSTV_OK);
    EXPECT_STREQ(out, "ABC");
    EXPECT_EQ(size, 3u);
}
