/*
 * Supplies the writer's own captions and texts to the shared shell loaders, which do the file
 * reading and the lookup. Both languages' built-in captions are handed over together.
 */
#include "ui_language.hpp"

namespace kestova::app {
const char* builtin_writer_texts(bool spanish);
}

namespace kestova::writer {

const std::vector<std::string>& builtin_ribbon_tabs(const std::string& lang) {
    static const std::vector<std::string> english = {"File",     "Home",   "Insert", "Design",
                                                     "Layout",   "References", "Mailings", "Review",
                                                     "View",     "Help",   "PDF",    "Kestova Assistant"};
    // A caption's position is its tab index, so both lists must keep the same order. A hex escape
    // runs on through following hex digits; here "o" and "n" end it.
    static const std::vector<std::string> spanish = {
        "Archivo", "Inicio", "Insertar", "Dise\xC3\xB1o", "Disposici\xC3\xB3n", "Referencias", "Correspondencia",
        "Revisar", "Vista",  "Ayuda",    "PDF",          "Asistente Kestova"};
    return lang == "es" ? spanish : english;
}

RibbonTabs load_ribbon_tab_titles(const std::string& lang, const std::string& resource_dir) {
    return app::load_ribbon_tabs("writer", lang, resource_dir, builtin_ribbon_tabs("en"), builtin_ribbon_tabs("es"));
}

namespace {
const app::ProgramTexts kTexts{"writer", app::builtin_writer_texts};
}

std::string ui_text(bool spanish, const std::string& key) { return app::ui_text(kTexts, spanish, key); }

const char* ui_c_text(bool spanish, const char* key) { return app::ui_text_c(kTexts, spanish, key); }

}  // namespace kestova::writer
