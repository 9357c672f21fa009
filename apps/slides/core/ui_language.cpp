#include "ui_language.hpp"

namespace kestova::slides {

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

}  // namespace kestova::slides
