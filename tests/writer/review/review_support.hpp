// Fixtures of the review tests: an editor window on private folders with the stub xdg-open first
// on PATH (output_support.hpp), every message box recorded, and recipient files written beside
// the test.
#pragma once

#include <string>
#include <vector>

#include "output/output_support.hpp"

namespace kestova::writer::test {

class ReviewTest : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        output_system().message_box = &record_message;
        g_messages.clear();
        w = open_window();
        ASSERT_NE(w, nullptr);
        w->editor->language_mode = 2;  // English texts
    }
    TextEditor& e() { return *w->editor; }
    std::string last_message() const { return g_messages.empty() ? "" : g_messages.back().text; }
    std::string last_title() const { return g_messages.empty() ? "" : g_messages.back().title; }

    // The file at `name` under the home folder with these bytes; its path.
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = at(name);
        write_file(path, bytes);
        return path;
    }
    // "mail.recipients" with the chooser answered by `path`.
    void choose_recipients(const std::string& path) {
        DialogScript script({type_text_and_accept(path)});
        w->on_command("mail.recipients");
    }

    MainWindow* w = nullptr;
};

}  // namespace kestova::writer::test
