// The save warning's keys and texts.
#include "save_warnings.hpp"

#include "app_shell/default_log.hpp"
#include "docx_structure.hpp"
#include "kstv_format.h"

namespace kestova::writer {

namespace {

// One warning text in both languages. `key` ties three places together: this table, the keys
// `dropped_on_save` emits and the lookup in the editor's string table. A key spelled differently
// here finds no built-in text, and the user may see the bare key.
struct WarningText {
    const char* key;
    // When the string table lacks the key.
    const char* english;
    const char* spanish;
};

// `title` and `intro` frame the message; each other row matches one key that `dropped_on_save` can
// emit.
constexpr WarningText kTexts[] = {
    {"title",
     "Saved Without Some Content",
     "Guardado sin parte del contenido"},
    {"intro",
     "The document was saved as .docx without:",
     "El documento se guardó como .docx sin:"},
    {"content_controls",
     "content controls (their text is saved)",
     "controles de contenido (su texto se guarda)"},
    {"fields",
     "fields in the body text (their results are saved as plain text)",
     "campos del texto principal (sus resultados se guardan como texto)"},
    {"drawings",
     "floating pictures, shapes, charts, text boxes and embedded objects of the opened file",
     "imágenes flotantes, formas, gráficos, cuadros de texto y objetos incrustados del archivo abierto"},
    {"story_formats",
     "formatting and pictures inside headers, footers, notes and comments",
     "formato e imágenes dentro de encabezados, pies de página, notas y comentarios"},
    {"nested_tables",
     "tables inside table cells (their text is saved in the outer cell)",
     "tablas dentro de celdas de tabla (su texto se guarda en la celda exterior)"},
    {"cell_formats",
     "formatting and pictures inside table cells (their text is saved)",
     "formato e imágenes dentro de celdas de tabla (su texto se guarda)"},
    {"run_effects",
     "all capitals, double strikethrough, hidden text, outline, emboss and engrave",
     "mayúsculas, tachado doble, texto oculto, contorno, relieve y grabado"},
    {"charts",
     "charts made in Kestova Writer",
     "gráficos creados en Kestova Writer"},
    {"watermark",
     "a watermark that is not a line of text (a picture or a shape)",
     "una marca de agua que no es una línea de texto (una imagen o una forma)"},
    {"page_border",
     "the sides and lines of the opened file's page border (the changed border is saved as one line all around)",
     "los lados y las líneas del borde de página del archivo abierto (el borde cambiado se guarda como una línea alrededor)"},
};

// The string table is the start language's; after a switch of the editor's language the
// built-in texts of the language in use serve.
std::string text_of(const TextEditor& e, const std::string& key) {
    const bool spanish = e.is_spanish();
    if (spanish == e.start_spanish) {
        const auto found = e.save_warning_texts.find(key);
        // An entry that exists but is empty counts as missing, so the built-in text takes over.
        if (found != e.save_warning_texts.end() && !found->second.empty()) return found->second;
    }
    std::string builtin = builtin_save_warning(key, spanish);
    // A key unknown to the table too is returned as it is, so the warning never shows a blank
    // bullet.
    return builtin.empty() ? key : builtin;
}

}  // namespace

std::vector<std::string> dropped_on_save(const TextEditor& e) {
    std::vector<std::string> keys;
    // The order of these calls is the order of the bullets. It must not vary between saves,
    // because `warn_what_was_dropped` compares whole texts to spot a repeat.
    const auto add_if = [&](bool dropped, const char* key) {
        if (dropped) keys.emplace_back(key);
    };
    add_if(e.unkept.counts[KSTV_UNKEPT_CONTENT_CONTROLS] > 0, "content_controls");
    add_if(e.unkept.counts[KSTV_UNKEPT_FIELDS] > 0, "fields");
    add_if(e.unkept.counts[KSTV_UNKEPT_DRAWINGS] > 0, "drawings");
    add_if(e.unkept.counts[KSTV_UNKEPT_STORY_FORMATS] > 0, "story_formats");
    add_if(e.unkept.counts[KSTV_UNKEPT_NESTED_TABLES] > 0, "nested_tables");
    add_if(e.unkept.counts[KSTV_UNKEPT_CELL_FORMATS] > 0, "cell_formats");
    add_if(e.unkept.counts[KSTV_UNKEPT_RUN_EFFECTS] > 0, "run_effects");
    // Charts come from the editor's present list, not from the `unkept` counts, so removing the
    // last chart ends this part of the warning.
    add_if(!e.charts.empty(), "charts");
    add_if(e.unkept.counts[KSTV_UNKEPT_WATERMARK] > 0, "watermark");
    add_if(docx_structure::page_border_simplified(e), "page_border");
    return keys;
}

std::string save_warning_text(const TextEditor& e, const std::vector<std::string>& keys) {
    std::string out = text_of(e, "intro");
    // With the one key `fields` in English this gives the intro, a line break, then "- fields in
    // the body text (their results are saved as plain text)".
    for (const std::string& key : keys) out += "\n- " + text_of(e, key);
    return out;
}

std::string save_warning_title(const TextEditor& e) { return text_of(e, "title"); }

std::string builtin_save_warning(const std::string& key, bool spanish) {
    for (const WarningText& t : kTexts)
        if (key == t.key) return spanish ? t.spanish : t.english;
    // The empty result is the signal on which `text_of` falls back to the key.
    return {};
}

void warn_what_was_dropped(TextEditor& e) {
    const std::vector<std::string> keys = dropped_on_save(e);
    if (keys.empty()) {
        // Forgetting the last warning lets it return: save with a chart, save without it, add one
        // again, and the third save warns anew.
        e.last_save_warning.clear();
        return;
    }
    const std::string text = save_warning_text(e, keys);
    // The comparison has to come before the new text is stored. It covers the wording as well as
    // the keys, so a changed language makes the same losses count as a new warning.
    const bool repeated = text == e.last_save_warning;
    e.last_save_warning = text;
    // A repeat ends here, before both the log line and the message box.
    if (repeated) return;
    std::string joined;
    // The log gets the untranslated keys, such as "fields, charts", so its wording does not depend
    // on the editor's language.
    for (const std::string& key : keys) joined += (joined.empty() ? "" : ", ") + key;
    app::default_log().warn("save: left out of the .docx: {}", joined);
    // Without a window the log line is the only report.
    if (e.window != nullptr) kstv_ui_message_box(e.window, save_warning_title(e).c_str(), text.c_str());
}

}  // namespace kestova::writer
