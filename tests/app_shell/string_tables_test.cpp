// Every program's UI-string files: the same entries in Spanish and English, none empty, each with
// the same "{value}" places; every key the programs' code asks for by name is there; and the text
// lookup's fall-backs for a missing file, a missing entry and a changed folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "app_shell/ui_texts.hpp"
#include "support/temp_dir.hpp"

namespace kestova::app {
namespace {

using nlohmann::json;

// Checks the Spanish and English string files against each other and against the programs' source,
// then the lookup that reads them. Three helpers do the scanning: one walks two JSON trees
// together, one watches the parser for repeated keys, and one pulls lookup keys out of C++ text.
// They run on the real files and also on small samples with known faults, so a helper that stopped
// finding anything would be noticed. The lookup tests use a made-up program and temporary folders,
// and share the process-wide text folder setting.
std::set<std::string> places(const std::string& text) {
    std::set<std::string> out;
    // Compiled once, since this runs for every pair of strings. Only lower-case letters and
    // underscores count as a place name.
    static const std::regex place(R"(\{[a-z_]+\})");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), place); it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    // A set ignores order and repeats, so a translation may move a place or use it twice.
    return out;
}

// Every difference between the two trees under `where`, one line each.
void compare(const json& en, const json& es, const std::string& where, std::vector<std::string>& faults) {
    // Must come first: the branches below look only at the English kind and then read the Spanish
    // value as the same kind. Returning here also keeps a mismatch to one fault.
    if (en.type() != es.type()) {
        faults.push_back(where + ": different kinds");
        return;
    }
    if (en.is_object()) {
        // This pass reports keys absent from Spanish and descends into the shared ones; the second
        // pass only looks for extra Spanish keys, so nothing is compared twice.
        for (const auto& [key, value] : en.items())
            if (!es.contains(key)) faults.push_back(where + "." + key + ": missing in es");
            else compare(value, es.at(key), where + "." + key, faults);
        for (const auto& [key, value] : es.items())
            if (!en.contains(key)) faults.push_back(where + "." + key + ": missing in en");
    } else if (en.is_array()) {
        if (en.size() != es.size()) faults.push_back(where + ": " + std::to_string(en.size()) + " entries in en, " +
                                                     std::to_string(es.size()) + " in es");
        // Stops at the shorter list. The length difference is already one fault, and the entries
        // both lists have are still compared.
        for (size_t i = 0; i < std::min(en.size(), es.size()); ++i)
            compare(en[i], es[i], where + "[" + std::to_string(i) + "]", faults);
    } else if (en.is_string()) {
        // The three string checks are independent: an empty translation of "Sum: {value}" gives
        // two faults, one for being empty and one for the lost place. Numbers and booleans need
        // only be of the same kind; their values are not compared.
        if (en.get<std::string>().empty()) faults.push_back(where + ": empty in en");
        if (es.get<std::string>().empty()) faults.push_back(where + ": empty in es");
        if (places(en.get<std::string>()) != places(es.get<std::string>()))
            faults.push_back(where + ": different {places}");
    }
}

TEST(StringTables, EveryEntryExistsInBothLanguages) {
    const std::filesystem::path root = std::filesystem::path(KSTV_SOURCE_DIR) / "resources/i18n";
    int programs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (!entry.is_directory()) continue;
        ++programs;
        const std::string program = entry.path().filename().string();
        std::ifstream en_file(entry.path() / "en.json"), es_file(entry.path() / "es.json");
        ASSERT_TRUE(en_file && es_file) << program << " lacks en.json or es.json";
        // With exceptions turned off, a bad file gives a discarded value, which the next check
        // reports with the program's name.
        const json en = json::parse(en_file, nullptr, false), es = json::parse(es_file, nullptr, false);
        ASSERT_FALSE(en.is_discarded() || es.is_discarded()) << program << ": not JSON";
        std::vector<std::string> faults;
        compare(en, es, program, faults);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    }
    // A lower bound, so that a nearly empty folder does not pass merely because the loop had
    // little to do.
    EXPECT_GE(programs, 3);
}

// The keys defined twice in one object of a JSON text ("outer.key"), which a parse would
// silently settle by keeping one of them; "(not JSON)" last for a text that does not parse.
std::vector<std::string> duplicate_keys(const std::string& text) {
    std::vector<std::set<std::string>> open;  // the keys of each object being read
    std::vector<std::string> path;            // the key that led into each of them
    std::string last_key;
    std::vector<std::string> out;
    // The parser calls this as it reads, before repeated keys are merged. For {"a": 1, "b": {"a":
    // 2}, "a": 3} the outer set holds a and b, the inner object gets a set of its own, and after
    // it closes the second outer "a" is already present and is reported.
    const json::parser_callback_t seen = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
                open.emplace_back();
                // No key has been read when the outermost object opens, so its entry is empty and
                // its repeated keys are reported without a prefix.
                path.push_back(last_key);
                break;
            case json::parse_event_t::object_end:
                if (!open.empty()) open.pop_back();
                if (!path.empty()) path.pop_back();
                break;
            case json::parse_event_t::key:
                last_key = parsed.get<std::string>();
                // The insertion fails when this object already has the key. Each further repeat is
                // reported, so a key written three times appears twice in the result.
                if (!open.empty() && !open.back().insert(last_key).second)
                    out.push_back((path.empty() || path.back().empty() ? "" : path.back() + ".") + last_key);
                break;
            default: break;
        }
        // Returning false would make the parser discard the value, and the final check would no
        // longer tell bad JSON from good.
        return true;
    };
    if (json::parse(text, seen, false).is_discarded()) out.push_back("(not JSON)");
    return out;
}

TEST(StringTables, NoKeyIsDefinedTwice) {
    const std::filesystem::path root = std::filesystem::path(KSTV_SOURCE_DIR) / "resources/i18n";
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".json") continue;
        ++files;
        std::ifstream in(entry.path());
        // The raw text is needed because a parsed value has already lost the repeats.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(duplicate_keys(text), std::vector<std::string>{}) << entry.path();
    }
    EXPECT_GE(files, 8);
}

// The samples fix the scope of a repeat: the same key in sibling objects, or in separate objects
// of a list, is allowed. They also show that only the nearest key is put in front, giving "k.y"
// for a repeat under t, then k.
TEST(StringTables, TheDuplicateScanFindsRepeatsInOneObjectOnly) {
    const struct {
        const char* text;
        std::vector<std::string> want;
    } cases[] = {
        {R"({"texts": {"dialog.font": "Font", "dialog.font": "Fonts"}})", {"texts.dialog.font"}},
        {R"({"a": 1, "b": {"a": 2}, "a": 3})", {"a"}},
        {R"({"texts": {"bold": "Bold"}, "context_menu": {"bold": "Bold"}})", {}},
        {R"({"tabs": [{"x": 1}, {"x": 2}], "t": {"k": [{"y": 1, "y": 2}]}})", {"k.y"}},
        {R"({"texts": {"a": "x", "a": "y", "a": "z"}})", {"texts.a", "texts.a"}},
        {R"({"texts": {"a": )", {"(not JSON)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(duplicate_keys(c.text), c.want) << c.text;
}

// Each sample differs from the English text in one way and must give exactly one fault, which also
// shows that one mistake is not reported twice. The empty list, for example, gives the length
// fault and then compares no entries.
TEST(StringTables, TheComparisonFindsEachFault) {
    const json en = json::parse(R"({"texts": {"a": "Sum: {value}", "b": "Ready", "c": "x"}, "tabs": ["File"]})");
    const struct {
        const char* name;
        const char* es;
    } cases[] = {
        {"missing key", R"({"texts": {"a": "Suma: {value}", "b": "Listo"}, "tabs": ["Archivo"]})"},
        {"extra key", R"({"texts": {"a": "Suma: {value}", "b": "Listo", "c": "x", "d": "y"}, "tabs": ["Archivo"]})"},
        {"empty text", R"({"texts": {"a": "Suma: {value}", "b": "", "c": "x"}, "tabs": ["Archivo"]})"},
        {"lost place", R"({"texts": {"a": "Suma:", "b": "Listo", "c": "x"}, "tabs": ["Archivo"]})"},
        {"short list", R"({"texts": {"a": "Suma: {value}", "b": "Listo", "c": "x"}, "tabs": []})"},
        {"wrong kind", R"({"texts": {"a": "Suma: {value}", "b": ["Listo"], "c": "x"}, "tabs": ["Archivo"]})"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> faults;
        compare(en, json::parse(c.es), "t", faults);
        EXPECT_EQ(faults.size(), 1u) << c.name << ": " << ::testing::PrintToString(faults);
    }
    // A correct translation gives no faults, so different wording alone is not taken for a
    // difference.
    std::vector<std::string> none;
    compare(en, json::parse(R"({"texts": {"a": "Suma: {value}", "b": "Listo", "c": "x"}, "tabs": ["Archivo"]})"), "t",
            none);
    EXPECT_TRUE(none.empty());
}

// The keys a source text asks the string table for by name: tr("key"), tr_fill("key", ...),
// text("key"), ui_text(flag, "key"), ui_text_c(flag, "key") and ui_c_text(flag, "key"); a call
// whose next argument is another quoted text (a row of a table of text pairs) asks for no key.
std::set<std::string> asked_keys(const std::string& source) {
    // The optional first argument must end in spanish or spanish_, which covers forms such as
    // state.grid->spanish. The key is the first group, limited to lower-case letters, digits, dots
    // and underscores. After it comes a closing bracket or a comma not followed by a space and a
    // quote, which is what rejects tables of text pairs.
    static const std::regex call(
        R"re(\b(?:tr|tr_fill|text|ui_text|ui_text_c|ui_c_text)\((?:[a-z_.>-]*spanish_?, )?"([a-z0-9_.]+)"(?:\)|,(?! ")))re");
    std::set<std::string> out;
    std::istringstream lines(source);
    // Only lines with a quoted call go through the (slow) pattern.
    for (std::string line; std::getline(lines, line);) {
        // These cheap searches must let through every form the pattern accepts: a quote right
        // after the bracket, or after the language flag. Since the text is read line by line, a
        // call whose key stands on the next line is not seen.
        if (line.find("(\"") == std::string::npos && line.find("spanish, \"") == std::string::npos &&
            line.find("spanish_, \"") == std::string::npos)
            continue;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), call); it != std::sregex_iterator(); ++it)
            out.insert((*it)[1].str());
    }
    return out;
}

TEST(StringTables, EveryKeyTheCodeAsksForIsInTheTable) {
    const std::filesystem::path root(KSTV_SOURCE_DIR);
    for (const char* program : {"slides", "calc", "office", "writer"}) {
        std::ifstream en_file(root / "resources/i18n" / program / "en.json");
        const json en = json::parse(en_file, nullptr, false);
        // A missing or bad file gives a discarded value, which is not an object, so this check
        // covers that case too.
        ASSERT_TRUE(en.is_object() && en.contains("texts")) << program;
        std::vector<std::string> missing;
        size_t asked = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "apps" / program)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".hpp") continue;
            std::ifstream in(entry.path());
            const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Each file yields a set, so a key counts once per file. Only the English table is
            // consulted here, because another test requires both languages to have the same keys.
            for (const std::string& key : asked_keys(source)) {
                ++asked;
                if (!en["texts"].contains(key)) missing.push_back(entry.path().filename().string() + ": " + key);
            }
        }
        EXPECT_TRUE(missing.empty()) << program << ": " << ::testing::PrintToString(missing);
        // Without this, a pattern that matched nothing would leave the missing list empty and the
        // test would pass.
        EXPECT_GT(asked, 10u) << program << ": the pattern no longer finds the lookups";
    }
}

// Forms that must be passed over stand beside the real ones: a key taken from a variable, a text
// with capitals and spaces, a call to another function, and "file.close" followed by two quoted
// texts. In contrast, "slide_number" is accepted because a brace, not a quote, follows its comma.
TEST(StringTables, TheKeyScanReadsEachLookupForm) {
    const std::string source = R"(w.tr("insert_chart"); tr_fill("slide_number", {{"n", x}});
        text("new_chat"), ui_text(spanish, "status.ready") + ui_text_c(g.spanish, "all_files");
        ask(ui_text_c(state.grid->spanish, "run_formulas")); field(ui_text_c(spanish_, "count"));
        ui_c_text(spanish, "find_title"); tr(kRows[i].key); tr("Not a key", "Two texts"); message("Plain");
        {text("file.close", "Close Document", "Cerrar documento"), 0};)";
    EXPECT_EQ(asked_keys(source),
              (std::set<std::string>{"insert_chart", "slide_number", "new_chat", "status.ready", "all_files",
                                     "run_formulas", "count", "find_title"}));
}

// The key "blank" is empty here as well as in the test's English file, so neither source can
// supply a text for it.
const char* builtin_probe(bool spanish) {
    return spanish ? R"({"texts": {"ready": "Listo", "only_builtin": "Solo dentro"}})"
                   : R"({"texts": {"ready": "Ready", "only_builtin": "Built in", "blank": ""}})";
}

// Covers each step of the lookup. "ready" comes from the English file, "only_builtin" is absent
// there and comes from the built-in table, and "blank" and "unknown" end as the key itself. An
// empty entry therefore counts as missing.
TEST(UiTexts, FileThenBuiltInThenKey) {
    const ProgramTexts probe{"probe", builtin_probe};
    kstv::test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "i18n/probe");
    std::ofstream(dir.path() / "i18n/probe/en.json") << R"j({"texts": {"ready": "Ready (file)", "blank": ""}})j";
    std::ofstream(dir.path() / "i18n/probe/es.json") << R"({"texts": [}})";  // bad: the built-ins serve
    set_ui_text_folder(dir.path().string());
    const struct {
        bool spanish;
        const char* key;
        const char* want;
    } cases[] = {
        {false, "ready", "Ready (file)"},       {false, "only_builtin", "Built in"},
        {false, "blank", "blank"},              {false, "unknown", "unknown"},
        {true, "ready", "Listo"},               {true, "only_builtin", "Solo dentro"},
    };
    for (const auto& c : cases) EXPECT_EQ(ui_text(probe, c.spanish, c.key), c.want) << c.key << " " << c.spanish;

    // Another folder is read afresh; without a file there the built-ins serve.
    kstv::test::TempDir empty;
    // The English file's text was already read above, so getting the built-in "Ready" shows that
    // changing the folder drops what was remembered.
    set_ui_text_folder(empty.path().string());
    EXPECT_EQ(ui_text(probe, false, "ready"), "Ready");
    // The folder setting outlives the test, so it is cleared before later code could look in a
    // temporary folder.
    set_ui_text_folder({});
}

TEST(UiTexts, FillReplacesEveryPlace) {
    // Inserted values are not scanned again: the "{n}" that replaces {count} stays as it is, while
    // both places of the original text become 2.
    EXPECT_EQ(fill_ui_text("{n} of {count}, {n}", {{"n", "2"}, {"count", "{n}"}}), "2 of {n}, 2");
    EXPECT_EQ(fill_ui_text("no places", {{"n", "2"}}), "no places");
}

}  // namespace
}  // namespace kestova::app
