/*
 * Ties the shared app-shell language functions to this program by passing them the name "calc" and
 * its built-in English and Spanish texts.
 */
#include "ui_language.hpp"

#include "kstv_platform/folders.hpp"

namespace kestova::app {
const char* builtin_calc_texts(bool spanish);
}

namespace kestova::calc {

const std::vector<std::string>& builtin_ribbon_tabs(const std::string& lang) {
    static const std::vector<std::string> english = {"File", "Home", "Insert", "Page Layout",
                                                     "Formulas", "Data", "View", "Kestova Assistant"};
    static const std::vector<std::string> spanish = {"Archivo",  "Inicio", "Insertar", "Disposición de página",
                                                     "Fórmulas", "Datos",  "Vista",    "Asistente Kestova"};
    // Only the exact code "es" selects Spanish; "es-MX" or "ES" gets English. Both lists are
    // static, so the returned reference stays valid after the call.
    return lang == "es" ? spanish : english;
}

RibbonTabs load_ribbon_tabs(const std::string& lang, const std::string& resource_dir) {
    return app::load_ribbon_tabs("calc", lang, resource_dir, builtin_ribbon_tabs("en"), builtin_ribbon_tabs("es"));
}

std::string executable_dir() { return kstv::platform::executable_dir(); }

namespace {
const app::ProgramTexts kTexts{"calc", app::builtin_calc_texts};
}

std::string ui_text(bool spanish, const std::string& key) { return app::ui_text(kTexts, spanish, key); }

const char* ui_text_c(bool spanish, const char* key) { return app::ui_text_c(kTexts, spanish, key); }

}  // namespace kestova::calc
