// Fixtures of the documents area's tests: editor windows on private folders (shell_support.hpp),
// documents built through the editor, packages made with the project's own zip writer, and
// python3-docx as an independent reader of saved files.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "docx_files.hpp"
#include "file_commands.hpp"
#include "import_readers.hpp"
#include "kstv_io.h"
#include "support/clean_utf8.hpp"
#include "shell_support.hpp"

namespace kestova::writer::test {

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes written as `name` in the folder; its path.
inline std::string file_in(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
    const std::string path = (dir / name).string();
    write_file(path, bytes);
    return path;
}

// A zip package of the given entries, written with the I/O library's zip writer.
inline bool write_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    kstv_zip_writer* zip = nullptr;
    if (kstv_zip_writer_create(path.c_str(), &zip, nullptr) != KSTV_OK) return false;
    for (const auto& [name, data] : entries)
        if (kstv_zip_writer_add_entry(zip, name.c_str(), data.data(), data.size(), 6, nullptr) != KSTV_OK) return false;
    return kstv_zip_writer_close(zip, nullptr) == KSTV_OK;
}

inline long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The standard output of a command, and whether it exited with 0.
inline std::pair<bool, std::string> run_command(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {false, out};
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    return {::pclose(pipe) == 0, out};
}

// A script beside this file.
inline std::string documents_script(const char* name) {
    return std::string(kstv::test::source_dir()) + "/tests/writer/documents/" + name;
}

// A checker script beside this file run on its arguments: its lines, one case each
// ("<case>\tok" when it holds), led by a failure line when the script itself failed.
inline std::vector<std::string> checker_cases(const char* script, const std::string& args) {
    const auto [ok, out] = run_command("/usr/bin/python3 '" + documents_script(script) + "' " + args + " 2>&1");
    std::vector<std::string> lines;
    std::stringstream s(out);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    if (!ok) lines.insert(lines.begin(), "checker\tFAIL\t" + out);
    return lines;
}

// Every case of a checker held, and there were as many as expected.
inline void expect_all_ok(const std::vector<std::string>& cases, size_t expected) {
    EXPECT_EQ(cases.size(), expected) << ::testing::PrintToString(cases);
    for (const std::string& line : cases) EXPECT_NE(line.find("\tok"), std::string::npos) << line;
}

inline bool have_python_docx() { return std::system("/usr/bin/python3 -c 'import docx' >/dev/null 2>&1") == 0; }

// Typed into a prompt or a chooser's name field over its text, then Return; a text event holds at
// most 31 bytes, so longer text goes in pieces. Escape follows, so a chooser that refused the
// answer is cancelled rather than left waiting.
inline DialogScript::Step type_text_and_accept(const std::string& text) {
    return [text](kstv_ui_window* d) {
        press(d, SDLK_a, KMOD_LCTRL);
        for (size_t i = 0; i < text.size();) {
            size_t n = std::min<size_t>(31, text.size() - i);
            while (n > 0 && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) --n;
            kstv_ui_test_text(d, text.substr(i, n).c_str(), 0);
            i += n;
        }
        press(d, SDLK_RETURN);
        press(d, SDLK_ESCAPE);
    };
}

// What python3-docx reads from a package, one fact a line (read_docx_facts.py beside this file).
inline std::vector<std::string> docx_facts(const std::string& path) {
    const std::string script = documents_script("read_docx_facts.py");
    const auto [ok, out] = run_command("/usr/bin/python3 '" + script + "' '" + path + "' 2>&1");
    std::vector<std::string> lines;
    std::stringstream s(out);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    if (!ok) lines.insert(lines.begin(), "FAILED");
    return lines;
}

// An editor without a window, for the model-level cases.
struct BareEditor {
    BareEditor() { editor.init(); }
    std::vector<std::string> paragraphs() const {
        std::vector<std::string> out;
        for (int32_t p = 0; p < editor.paragraph_count(); ++p) out.push_back(editor.read_paragraph(p));
        return out;
    }
    TextEditor editor;
};

// Paragraph texts of an editor.
inline std::vector<std::string> texts_of(const TextEditor& e) {
    std::vector<std::string> out;
    for (int32_t p = 0; p < e.paragraph_count(); ++p) out.push_back(e.read_paragraph(p));
    return out;
}

using kstv::test::clean_reader_text;
using kstv::test::clean_utf8;

// The seconds a fuzz loop runs: KSTV_WRITER_FUZZ_SECONDS when set, else `fallback`.
inline double fuzz_seconds(double fallback) {
    if (const char* env = std::getenv("KSTV_WRITER_FUZZ_SECONDS")) {
        const double s = std::atof(env);
        if (s > 0) return s;
    }
    return fallback;
}

}  // namespace kestova::writer::test
