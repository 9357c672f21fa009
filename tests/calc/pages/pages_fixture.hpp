// Fixtures of the page tests: a grid without a window in private home and temporary folders, and
// readers of the PDFs it renders (the project's own text extractor and poppler's tools, when
// installed, as independent readers).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "kstv_pdf.h"
#include "page_setup.hpp"
#include "support/temp_dir.hpp"

namespace kestova::calc::test {

// Runs shell tools, moves whole files in and out of strings, and picks page boxes, words and text
// out of PDFs, for a fixture that owns a grid without a window. The fixture points the home and
// temporary folders at private ones before it starts the grid; render then writes the grid's PDF
// to a work folder and returns the path that the readers take. A tool that is not installed shows
// up as empty output and not as an error, so a test that depends on one should ask have_tool
// first.
inline std::string run_command(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, pipe.get())) > 0) out.append(buf, n);
    return out;
}

// The shell's own "command -v" exits with 0 only when it can resolve the name, so the tool itself
// is not run.
inline bool have_tool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A file that does not exist reads as an empty string, which lets a caller poll for one that is
// still to be written.
inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file when
// this returns. Earlier contents are replaced.
inline void spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every MediaBox of the file as "W H".
inline std::vector<std::string> media_boxes(const std::string& pdf) {
    std::vector<std::string> out;
    // Only boxes that start at 0 0 and stand uncompressed in the file's bytes are matched.
    const std::regex box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), box); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str() + " " + (*it)[2].str());
    return out;
}

// One word of `pdftotext -bbox`: its page (1-based), text and box in points from the top left.
struct Word {
    int page = 0;
    std::string text;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Walks the tool's output once, keeping a running page number. Word texts keep their HTML escapes,
// so an ampersand reads as "&amp;".
inline std::vector<Word> pdf_words(const std::string& path) {
    std::vector<Word> words;
    const std::string html = run_command("pdftotext -bbox '" + path + "' - 2>/dev/null");
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    int page = 0;
    size_t pos = 0;
    while (true) {
        const size_t next_page = html.find("<page ", pos);
        const size_t next_word = html.find("<word ", pos);
        if (next_word == std::string::npos) break;
        // Whichever tag comes first is handled first: a page tag ahead of the next word raises the
        // page number, so each word is counted to the page that encloses it.
        if (next_page != std::string::npos && next_page < next_word) {
            ++page;
            pos = next_page + 1;
            continue;
        }
        const size_t end = html.find("</word>", next_word);
        std::smatch m;
        // The 7 is the length of "</word>", so the piece holds exactly one element and the pattern
        // cannot run into the next.
        const std::string piece = html.substr(next_word, end + 7 - next_word);
        if (std::regex_search(piece, m, word))
            words.push_back({page, m[5].str(), std::stod(m[1].str()), std::stod(m[2].str()), std::stod(m[3].str()),
                             std::stod(m[4].str())});
        pos = end;
    }
    return words;
}

inline std::string extract_text(const std::string& path) {
    size_t len = 0;
    // The first call passes no buffer and only asks for the size; the second fills a buffer of
    // that size. The length counts a closing null, which is dropped at the end.
    if (kstv_pdf_extract_text_file(path.c_str(), nullptr, &len) != 1 || len == 0) return {};
    std::string text(len, '\0');
    if (kstv_pdf_extract_text_file(path.c_str(), text.data(), &len) != 1) return {};
    text.resize(len > 0 ? len - 1 : 0);
    return text;
}

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", home.str().c_str(), 1);
        setenv("USERPROFILE", home.str().c_str(), 1);
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        // had_tmp keeps an unset variable apart from an empty one, so TearDown can put back
        // either.
        const char* old_tmp = getenv("TMPDIR");
        had_tmp = old_tmp != nullptr;
        if (had_tmp) saved_tmp = old_tmp;
        setenv("TMPDIR", tmp.str().c_str(), 1);
        ASSERT_TRUE(grid.init(false));
        grid.spanish = false;
    }
    void TearDown() override {
        if (had_tmp) setenv("TMPDIR", saved_tmp.c_str(), 1);
        else unsetenv("TMPDIR");
    }
    void set(int32_t col, int32_t row, const std::string& text) {
        kstv_sheet_set_cell(grid.sheet, col, row, text.c_str(), nullptr);
    }
    // Renders the grid to a file of the work folder and answers its path ("" when nothing printed).
    std::string render(const std::string& name = "out.pdf") {
        std::vector<uint8_t> bytes;
        if (!grid.render_pdf(bytes)) return {};
        const std::string path = (dir / name).string();
        spit(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }
    // Text of one page by poppler (empty without it).
    static std::string page_text(const std::string& path, int page) {
        return run_command("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + path +
                           "' - 2>/dev/null");
    }
    static int page_count(const std::string& pdf) {
        int n = 0;
        // "/Type /Page" is also the start of "/Type /Pages", the nodes of the page tree, so those
        // twelve-character matches are left out of the count.
        for (size_t p = pdf.find("/Type /Page"); p != std::string::npos; p = pdf.find("/Type /Page", p + 1))
            if (pdf.compare(p, 12, "/Type /Pages") != 0) ++n;
        return n;
    }

    // Declared before the grid, so the folders are created before it and destroyed after it.
    kstv::test::TempDir home, tmp, dir;
    bool had_tmp = false;
    std::string saved_tmp;
    CellGrid grid;
};

}  // namespace kestova::calc::test
