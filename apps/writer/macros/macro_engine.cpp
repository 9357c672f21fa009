/*
 * Records command ids into a list, stores each list as a small JSON file and replays it through a
 * callback. Loading, saving and deleting turn the macro's name into a path first, so names with
 * the same stem share one file. Recording gathers ids in memory between start and stop, and stop
 * hands them to the save, which loads the present file to see whose it is. Editing is a load
 * followed by that same save. Playback works on a loaded copy, with a flag that turns nested
 * playback away.
 */
#include "macro_engine.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app_shell/default_log.hpp"
#include "kstv_platform/atomic_file.hpp"
#include "kstv_platform/folders.hpp"

namespace kestova::writer {

namespace {

constexpr const char* kExtension = ".json";
constexpr off_t kMaxMacroBytes = 1 << 20;  // a macro file is a few hundred bytes

bool keeps(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '_';
}

// The whole file when it is a regular file of sensible size, else nothing.
bool read_small_file(const std::string& path, std::string& text) {
    // The check comes before the open because opening a pipe could block; a file of exactly 1 MiB
    // still passes.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxMacroBytes) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    text = bytes.str();
    return true;
}

}  // namespace

// An empty result travels on through macro_file_path, and load, save and remove take it as
// failure.
std::string macro_folder() {
    const std::string home = kstv::platform::home_dir();
    if (home.empty()) return {};
    const std::string folder = home + "/.kestova/writer_macros";
    if (!kstv::platform::create_directories(folder, nullptr)) return {};
    return folder;
}

// Works byte by byte, so a two-byte UTF-8 letter becomes two underscores: "Año 1/2" gives "A__o
// 1_2".
std::string macro_file_stem(const std::string& name) {
    std::string stem;
    for (const char c : name) stem += keeps(static_cast<unsigned char>(c)) ? c : '_';
    const size_t first = stem.find_first_not_of(' ');
    if (first == std::string::npos) return "macro";
    stem = stem.substr(first, stem.find_last_not_of(' ') - first + 1);
    return stem;
}

std::string macro_file_path(const std::string& name) {
    const std::string folder = macro_folder();
    return folder.empty() ? std::string() : folder + "/" + macro_file_stem(name) + kExtension;
}

void MacroEngine::start_recording(const std::string& name) {
    recording_ = true;
    name_ = name.empty() ? "Macro1" : name;
    steps_.clear();
    app::default_log().info("MacroEngine: recording '{}'", name_);
}

void MacroEngine::record_step(const std::string& id) {
    if (recording_ && !id.empty()) steps_.push_back(id);
}

MacroEngine::StopResult MacroEngine::stop_recording() {
    StopResult result;
    if (!recording_) return result;
    // Recording ends before the save, so a command run while confirm_replace asks is not added to
    // the steps.
    recording_ = false;
    result.steps = steps_.size();
    if (result.steps >= 1) result.saved = save({name_, steps_});
    app::default_log().info("MacroEngine: recorded '{}' with {} step(s)", name_, result.steps);
    // The steps go even when the save failed or was refused; the caller can tell from steps above
    // zero with saved false.
    steps_.clear();
    name_.clear();
    return result;
}

std::vector<std::string> MacroEngine::list() const {
    std::vector<std::string> names;
    const std::string folder = macro_folder();
    if (folder.empty()) return names;
    std::error_code ec;
    // The error_code overloads report errors without throwing; increment sets ec afresh, so an
    // entry whose type cannot be read is only skipped.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension().string() != kExtension) continue;
        const std::string stem = it->path().stem().string();
        Macro macro;
        names.push_back(load(stem, macro) && !macro.name.empty() ? macro.name : stem);
    }
    // unique drops only neighbouring duplicates, so the sort must come first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool MacroEngine::load(const std::string& name, Macro& out) const {
    const std::string path = macro_file_path(name);
    std::string text;
    if (path.empty() || !read_small_file(path, text)) return false;
    try {
        const nlohmann::json root = nlohmann::json::parse(text);
        // Thrown to reach the catch below, which logs a wrong shape and malformed JSON alike; a
        // "name" that is not a string lands there too.
        if (!root.is_object()) throw std::runtime_error("not a JSON object");
        Macro macro;
        macro.name = root.contains("name") ? root.at("name").get<std::string>() : name;
        if (const auto steps = root.find("steps"); steps != root.end() && steps->is_array())
            for (const auto& step : *steps)
                if (step.is_string()) macro.steps.push_back(step.get<std::string>());
        // Assigned only after all reads succeeded, so out is untouched on failure.
        out = std::move(macro);
        return true;
    } catch (const std::exception& e) {
        app::default_log().warn("MacroEngine: parse '{}' failed: {}", path, e.what());
        return false;
    }
}

bool MacroEngine::save(const Macro& macro) {
    const std::string path = macro_file_path(macro.name);
    if (path.empty()) return false;
    // Another name with the same stem would be lost silently: ask first.
    Macro stored;
    if (load(macro.name, stored) && stored.name != macro.name &&
        !(confirm_replace && confirm_replace(stored.name, macro.name)))
        return false;
    std::string text;
    try {
        // The text is built in full before the file is opened, so a failure here leaves the stored
        // macro as it was.
        text = nlohmann::json{{"name", macro.name}, {"steps", macro.steps}}.dump(2, ' ', false);
    } catch (const std::exception& e) {  // a name or step that is not valid UTF-8
        app::default_log().warn("MacroEngine: save '{}' failed: {}", path, e.what());
        return false;
    }
    kstv::platform::AtomicFile file;
    if (!file.open(path)) return false;
    if (std::fwrite(text.data(), 1, text.size(), file.stream()) != text.size()) return false;
    return file.commit();
}

bool MacroEngine::remove(const std::string& name) {
    const std::string path = macro_file_path(name);
    // No load first, so a macro whose JSON is damaged can be deleted too.
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

int MacroEngine::play(const std::string& name, const std::function<void(const std::string&)>& runner) {
    // A step that plays a macro through this engine comes back here and gets 0, so macros cannot
    // nest or loop.
    if (playing_) return 0;
    Macro macro;
    if (!load(name, macro)) return -1;
    playing_ = true;
    int count = 0;
    for (const std::string& step : macro.steps) {
        if (runner) runner(step);
        ++count;
    }
    playing_ = false;
    app::default_log().info("MacroEngine: played '{}' ({} step(s))", name, count);
    return count;
}

bool MacroEngine::steps_of(const std::string& name, std::vector<std::string>& steps) const {
    Macro macro;
    if (!load(name, macro)) return false;
    steps = std::move(macro.steps);
    return true;
}

bool MacroEngine::edit(const std::string& name, const std::vector<std::string>& steps) {
    Macro macro;
    if (!load(name, macro)) return false;
    macro.steps = steps;
    if (!save(macro)) return false;
    app::default_log().info("MacroEngine: edited '{}' -> {} step(s)", macro.name, steps.size());
    return true;
}

}  // namespace kestova::writer
