// Kestova-Writer's recent-files list: the input as home/.kestova/writer.recent, read by
// load_recent into a fresh editor (at most 12 paths, none empty, no line break, no carriage
// return at the end); one more path added moves to the front and the file written then must read
// back as the list in memory.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "writer_editor.hpp"

namespace {

constexpr size_t kMaxInput = 64 << 10;

const std::string& recent_path() {
    static const std::string path = [] {
        ::setenv("HOME", kstv::fuzz::scratch_dir().c_str(), 1);
        ::unsetenv("USERPROFILE");
        const std::string p = kestova::writer::TextEditor::recent_file_path();
        if (p.empty()) KSTV_FUZZ_FAIL("recent path");
        return p;
    }();
    return path;
}

std::vector<std::string> read_list() {
    kestova::writer::TextEditor& e = kstv::fuzz::writer_editor();
    e.recent_loaded = false;
    e.recent_files.clear();
    e.load_recent();
    if (e.recent_files.size() > 12) KSTV_FUZZ_FAIL("more than 12 paths");
    for (const std::string& path : e.recent_files)
        if (path.empty() || path.find('\n') != std::string::npos || path.back() == '\r') KSTV_FUZZ_FAIL("bad path");
    return e.recent_files;
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    recent_path();
    kestova::writer::TextEditor& e = kstv::fuzz::writer_editor();
    e.recent_loaded = true;
    e.recent_files.clear();
    for (int i = 0; i < 13; ++i) e.recent_add("/home/user/Documents/report " + std::to_string(i) + ".docx");
    seeds.push_back({"saved.recent", kstv::fuzz::read_whole(recent_path())});
    seeds.push_back({"crlf.recent", "\r\n/a/one.docx\r\n\r\n/a/two.docx\r\n\xC3\xA9t\xC3\xA9.docx\n\r\r\n"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return -1;
    kstv::fuzz::write_whole(recent_path(), data, size);
    std::vector<std::string> list = read_list();
    kestova::writer::TextEditor& e = kstv::fuzz::writer_editor();
    e.recent_add("/added.docx");
    if (e.recent_files.front() != "/added.docx" || e.recent_files.size() > 12) KSTV_FUZZ_FAIL("added path first");
    list = e.recent_files;
    if (read_list() != list) KSTV_FUZZ_FAIL("written list reads back");
    return 0;
}
