// Kestova-Writer's settings file: the input as home/.kestova/writer.cfg, read by load_settings
// into a fresh editor state; the switches it gives are written back by save_settings and must
// read back the same.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor_aids.hpp"
#include "writer_editor.hpp"

namespace {

constexpr size_t kMaxInput = 64 << 10;

const std::string& settings_path() {
    static const std::string path = [] {
        ::setenv("HOME", kstv::fuzz::scratch_dir().c_str(), 1);
        ::unsetenv("USERPROFILE");
        const std::string p = kestova::writer::writer_settings_path();
        if (p.empty()) KSTV_FUZZ_FAIL("settings path");
        return p;
    }();
    return path;
}

void load(kestova::writer::TextEditor& e) {
    e.settings_loaded = false;
    e.autocorrect = true;
    e.autoformat = true;
    kestova::writer::load_settings(e);
    if (!e.settings_loaded) KSTV_FUZZ_FAIL("read once per editor");
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    // The program's own files, as save_settings writes them (under the harness's home).
    settings_path();
    kestova::writer::TextEditor& e = kstv::fuzz::writer_editor();
    for (const bool correct : {false, true})
        for (const bool format : {false, true}) {
            e.autocorrect = correct;
            e.autoformat = format;
            kestova::writer::save_settings(e);
            seeds.push_back({std::string("saved-") + (correct ? "1" : "0") + (format ? "1" : "0") + ".cfg",
                             kstv::fuzz::read_whole(settings_path())});
        }
    seeds.push_back({"words.cfg", "autocorrect=on\r\nautoformat=true\r\n# note\n=\nautocorrect=\nunknown=1"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return -1;
    kestova::writer::TextEditor& e = kstv::fuzz::writer_editor();
    kstv::fuzz::write_whole(settings_path(), data, size);
    load(e);
    const bool correct = e.autocorrect, format = e.autoformat;
    kestova::writer::save_settings(e);
    load(e);
    if (e.autocorrect != correct || e.autoformat != format) KSTV_FUZZ_FAIL("saved switches read back");
    return 0;
}
