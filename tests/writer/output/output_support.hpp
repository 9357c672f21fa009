// Fixtures of the output tests: an editor window on private folders (shell_support.hpp), a stub
// xdg-open first on PATH that records each run's arguments, a print double behind the output
// seam, and the outside checkers (qpdf, pdftotext, xmllint, python3's zipfile) run on what the
// program wrote.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "documents/documents_support.hpp"
#include "output_system.hpp"
#include "print_output.hpp"
#include "support/poll.hpp"
#include "support/xdg_stub.hpp"

namespace kestova::writer::test {

namespace fs = std::filesystem;

// What the print double was handed: the file, whether it existed then, and its bytes.
struct PrintCall {
    std::string path;
    bool existed = false;
    std::string bytes;
};
inline std::vector<PrintCall> g_print_calls;
inline int g_print_answer = 1;  // the job id the double answers

inline int print_double(const std::string& path, const std::string&, std::string*) {
    PrintCall call{path, fs::exists(path), read_file(path)};
    g_print_calls.push_back(call);
    return g_print_answer;
}

// Every message box a command shows, recorded in place of the box (output_system().message_box).
struct Message {
    std::string title, text;
};
inline std::vector<Message> g_messages;
inline int32_t record_message(kstv_ui_window*, const char* title, const char* text) {
    g_messages.push_back({title != nullptr ? title : "", text != nullptr ? text : ""});
    return 0;
}

class OutputTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        output_system().print_file = &print_double;
        // The opener as the program starts it: xdg-open from PATH (the stub below).
        output_system().open = &open_with_xdg_open;
        g_print_calls.clear();
        g_print_answer = 1;
        fs::create_directories(at("Documents"));
        kstv::test::install_xdg_stub(home.str());
        const char* path = std::getenv("PATH");
        old_path_ = path != nullptr ? path : "";
        setenv("PATH", (at("bin") + ":" + old_path_).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", old_path_.c_str(), 1);
        ShellTest::TearDown();
    }

    std::string at(const std::string& name) const { return home.str() + "/" + name; }

    std::vector<std::vector<std::string>> xdg_runs(size_t wait_for = 0) const {
        return kstv::test::xdg_stub_runs(home.str(), wait_for);
    }

    // Paragraph texts typed into the window's editor, one per entry.
    static void fill(TextEditor& e, const std::vector<std::string>& paras) {
        std::string joined;
        for (size_t i = 0; i < paras.size(); ++i) joined += (i ? "\n" : "") + paras[i];
        e.insert_text(joined);
    }

    std::string old_path_;
};

// Runs a checker over a file: exit status 0 and its output.
inline std::pair<bool, std::string> check_with(const std::string& command, const std::string& path) {
    return run_command(command + " '" + path + "' 2>&1");
}

inline std::string pdf_text(const std::string& path) {
    return run_command("pdftotext -layout '" + path + "' - 2>&1").second;
}

}  // namespace kestova::writer::test
