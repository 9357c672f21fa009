#include "ui_language.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "calc_log.hpp"
#include "kstv_platform/folders.hpp"

namespace kestova::calc {

namespace {
constexpr size_t kMaxStringFileBytes = 1 << 20;
}

std::string choose_ui_language() {
    if (const auto lang = kstv::platform::env("KESTOVA_LANG"); lang && (*lang == "es" || *lang == "en")) return *lang;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const auto value = kstv::platform::env_nonempty(name);
        if (!value) continue;
        // "en", "en_GB.UTF-8", "en-US": the language is the part before any '_', '-', '.' or '@'.
        const std::string language = value->substr(0, value->find_first_of("_-.@"));
        return language == "en" ? "en" : "es";
    }
    return "es";
}

const std::vector<std::string>& builtin_ribbon_tabs(const std::string& lang) {
    static const std::vector<std::string> english = {"File", "Home", "Insert", "Page Layout",
                                                     "Formulas", "Data", "View", "Kestova Assistant"};
    static const std::vector<std::string> spanish = {"Archivo",  "Inicio", "Insertar", "Disposición de página",
                                                     "Fórmulas", "Datos",  "Vista",    "Asistente Kestova"};
    return lang == "es" ? spanish : english;
}

RibbonTabs load_ribbon_tabs(const std::string& lang, const std::string& resource_dir) {
    RibbonTabs out;
    const std::string path = resource_dir + "/i18n/calc/" + lang + ".json";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        out.log_line = "i18n file not found: " + path + "; using fallback";
        calc_default_log().warn("i18n file not found: {}; using fallback", path);
        out.captions = builtin_ribbon_tabs(lang);
        return out;
    }
    try {
        std::stringstream content;
        content << file.rdbuf();
        // A caption file is a few hundred bytes; a huge one is refused before it is parsed.
        if (content.str().size() > kMaxStringFileBytes) throw std::runtime_error("i18n file too large");
        const nlohmann::json root = nlohmann::json::parse(content.str());
        std::vector<std::string> captions;
        for (const auto& tab : root.at("ribbon").at("tabs")) captions.push_back(tab.get<std::string>());
        if (captions.empty()) throw std::runtime_error("ribbon.tabs empty");
        out.captions = std::move(captions);
        out.from_file = true;
    } catch (const std::exception& e) {
        out.log_line = std::string("i18n parse failed: ") + e.what() + "; using fallback";
        calc_default_log().error("i18n parse failed: {}; using fallback", e.what());
        out.captions = builtin_ribbon_tabs(lang);
    }
    return out;
}

std::string executable_dir() { return kstv::platform::executable_dir(); }

}  // namespace kestova::calc
