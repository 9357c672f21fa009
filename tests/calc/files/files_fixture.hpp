// Fixtures of the file tests: a grid without a window whose dialogs and questions are answered by
// the test, in private home, temporary and work folders.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "file_commands.hpp"
#include "file_support.hpp"
#include "support/temp_dir.hpp"

namespace kestova::calc::test {

struct Answers {
    static std::string& path() {
        static std::string p;
        return p;
    }
    static bool& yes() {
        static bool y = false;
        return y;
    }
    static int& questions() {
        static int n = 0;
        return n;
    }
    static int& dialogs() {
        static int n = 0;
        return n;
    }
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline bool exists(const std::string& path) { return std::ifstream(path).good(); }

// What a shell command writes to its standard output.
inline std::string command_output(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, pipe.get())) > 0) out.append(buf, n);
    return out;
}

// Whether Debian's Python has the independent workbook reader and writer.
inline bool have_openpyxl() { return std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") == 0; }

// A script of this folder (the fixtures' producers and checkers).
inline std::string files_script(const char* name) {
    const char* src = getenv("KSTV_SOURCE_DIR");
    return std::string(src != nullptr ? src : ".") + "/tests/calc/files/" + name;
}

// A Python script of this folder run by Debian's Python on `args` (shell words, quoted by the
// caller): its exit status, or what it writes to its standard output.
inline int run_files_script(const char* name, const std::string& args) {
    return std::system(("/usr/bin/python3 '" + files_script(name) + "' " + args).c_str());
}
inline std::string files_script_output(const char* name, const std::string& args) {
    return command_output("/usr/bin/python3 '" + files_script(name) + "' " + args);
}

// The lines of `text` that begin with `prefix`.
inline std::string lines_with(const std::string& text, const std::string& prefix) {
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out += line + "\n";
    return out;
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", home.str().c_str(), 1);
        setenv("USERPROFILE", home.str().c_str(), 1);
        const char* old_tmp = getenv("TMPDIR");
        had_tmp = old_tmp != nullptr;
        if (had_tmp) saved_tmp = old_tmp;
        setenv("TMPDIR", tmp.str().c_str(), 1);
        saved = file_commands();
        Answers::path().clear();
        Answers::yes() = false;
        Answers::questions() = 0;
        Answers::dialogs() = 0;
        file_commands().ask_path = [](CellGrid&, int32_t, const std::string&) {
            ++Answers::dialogs();
            return Answers::path();
        };
        file_commands().ask_yes_no = [](CellGrid&, const std::string&) {
            ++Answers::questions();
            return Answers::yes();
        };
        ASSERT_TRUE(grid.init(false));
        grid.spanish = false;
    }
    void TearDown() override {
        grid.finish_saves(true);
        file_commands() = saved;
        if (had_tmp) setenv("TMPDIR", saved_tmp.c_str(), 1);
        else unsetenv("TMPDIR");
    }

    void set(const char* a1, const char* text, kstv_sheet* sheet = nullptr) {
        int32_t c = 0, r = 0;
        ASSERT_EQ(kstv_compute_parse_ref(a1, &c, &r), KSTV_OK) << a1;
        kstv_sheet_set_cell(sheet != nullptr ? sheet : grid.sheet, c, r, text, nullptr);
    }
    std::string input(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return read_cell_text(grid.sheet, c, r, false);
    }
    std::string shown(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return read_cell_text(grid.sheet, c, r, true);
    }
    int32_t kind(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return kstv_sheet_cell_kind(grid.sheet, c, r);
    }
    // Saves the workbook as .xlsx at the path and waits for the write.
    void save_xlsx_at(const std::string& path) {
        Answers::path() = path;
        grid.save_xlsx(true);
        grid.finish_saves(true);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // The hidden rows of the current sheet, from the first to `last_row`.
    std::vector<int32_t> hidden(int32_t last_row) const {
        std::vector<int32_t> rows;
        for (int32_t r = 0; r <= last_row; ++r)
            if (grid.is_row_hidden(r)) rows.push_back(r);
        return rows;
    }

    kstv::test::TempDir home, tmp, dir;
    FileCommands saved;
    bool had_tmp = false;
    std::string saved_tmp;
    CellGrid grid;
};

}  // namespace kestova::calc::test
