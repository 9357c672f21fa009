/*
 * Supplies the program's ribbon captions and painted texts by passing the shell library the name
 * "slides" with this program's built-in lists and texts.
 */
#include "ui_language.hpp"

namespace kestova::app {
const char* builtin_slides_texts(bool spanish);
}

namespace kestova::slides {

// Both lists hold eight captions in the same tab order, so a position means the same tab in either
// language. The reference stays valid for the life of the program.
const std::vector<std::string>& builtin_ribbon_tabs(const std::string& lang) {
    static const std::vector<std::string> english = {"File",        "Home",       "Insert", "Design",
                                                     "Transitions", "Slide Show", "View",   "Kestova Assistant"};
    static const std::vector<std::string> spanish = {"Archivo",      "Inicio",       "Insertar", "Diseño",
                                                     "Transiciones", "Presentación", "Vista",    "Asistente Kestova"};
    return lang == "es" ? spanish : english;
}

RibbonTabs load_ribbon_tabs(const std::string& lang, const std::string& resource_dir) {
    return app::load_ribbon_tabs("slides", lang, resource_dir, builtin_ribbon_tabs("en"), builtin_ribbon_tabs("es"));
}

namespace {
// Binds the program name to its built-in texts once, so both lookups below use the same source.
const app::ProgramTexts kTexts{"slides", app::builtin_slides_texts};
}

std::string ui_text(bool spanish, const std::string& key) { return app::ui_text(kTexts, spanish, key); }

const char* ui_text_c(bool spanish, const char* key) { return app::ui_text_c(kTexts, spanish, key); }

}  // namespace kestova::slides
