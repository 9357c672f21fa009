// The programs' UI-string files: the input as <dir>/i18n/<program>/<lang>.json, read as the ribbon
// captions (with the built-ins as fallback) and as the context-menu string table.
#include <spdlog/spdlog.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app_shell/default_log.hpp"
#include "app_shell/ui_language.hpp"
#include "fuzz_support.hpp"

namespace {

constexpr size_t kMaxInput = 64 << 10;

// The built-in captions handed to load_ribbon_tabs. The harness asks for "en", so kEnglish is the
// list expected when the file gives none.
const std::vector<std::string> kEnglish = {"File", "Home"};
const std::vector<std::string> kSpanish = {"Archivo", "Inicio"};

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    // The programs' own files.
    for (const char* program : {"calc", "writer"})
        for (const char* lang : {"en", "es"}) {
            const std::string path = std::string(KSTV_RESOURCE_DIR) + "/i18n/" + program + "/" + lang + ".json";
            seeds.push_back({std::string(program) + "-" + lang + ".json", kstv::fuzz::read_whole(path)});
        }
    // Holds a surrogate pair, an empty caption and an array where the context menu is otherwise an
    // object.
    seeds.push_back({"nested.json", R"({"ribbon":{"tabs":["\u00d1","\ud83d\ude00",""]},"context_menu":[]})"});
    // 1e999 is beyond the range of a double, and the tabs are not strings.
    seeds.push_back({"odd.json", R"({"ribbon":{"tabs":[1e999,null,{"a":[]}]},"context_menu":{"k":1,"j":"x"}})"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initialiser runs once per process, so logging is switched off on the first input
    // only; the comma expression supplies the value.
    static const bool quiet = (kestova::app::default_log().set_level(spdlog::level::off), true);
    (void)quiet;
    if (size > kMaxInput) return -1;
    static const std::string dir = [] {
        const std::string d = kstv::fuzz::scratch_dir();
        std::filesystem::create_directories(d + "/i18n/fuzz");
        return d;
    }();
    const std::string path = dir + "/i18n/fuzz/en.json";
    // Opening with "wb" empties the file, so a short input leaves no tail of a longer one before
    // it.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    const kestova::app::RibbonTabs tabs = kestova::app::load_ribbon_tabs("fuzz", "en", dir, kEnglish, kSpanish);
    if (tabs.captions.empty()) KSTV_FUZZ_FAIL("never empty");
    if (!tabs.from_file && tabs.captions != kEnglish) KSTV_FUZZ_FAIL("unexpected result");
    // Exactly one of the two must hold: captions from the file, or a log line saying why not.
    if (tabs.from_file != tabs.log_line.empty()) KSTV_FUZZ_FAIL("unexpected result");
    const kestova::app::StringTable table = kestova::app::load_string_table("fuzz", "en", dir, "context_menu");
    // Only texts together with a log line are wrong; an empty table without a log line passes.
    if (!table.log_line.empty() && !table.texts.empty()) KSTV_FUZZ_FAIL("a failure gives no texts");
    return 0;
}
