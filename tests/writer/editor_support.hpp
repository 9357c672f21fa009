// Fixtures of the word processor's tests: an editor over a fresh text document without a window,
// typing through the character callback as UTF-16 units, a measuring stand-in of fixed advances,
// and a runtime with an initialised toolkit for clipboard and window tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "support/temp_dir.hpp"
#include "text_editor.hpp"

namespace kestova::writer::test {

// Windows virtual-key codes used by the tests.
enum Vk : int32_t { kBack = 8, kTab = 9, kEnter = 13, kEsc = 27, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38,
                    kRight = 39, kDown = 40, kDelete = 46, kF3 = 114 };

// Every measured byte advances 10 pixels per 10 pixels of size (bold 12), so widths are easy to
// read in expectations; every call is counted.
inline int g_measure_calls = 0;
inline float fixed_measure_font(kstv_canvas*, const char*, int32_t length, float size, int32_t style, const char*) {
    ++g_measure_calls;
    return static_cast<float>(length) * size / 10.0f * ((style & 1) != 0 ? 1.2f : 1.0f);
}
inline float fixed_measure_styled(kstv_canvas*, const char*, int32_t length, float size, int32_t) {
    ++g_measure_calls;
    return static_cast<float>(length) * size / 10.0f;
}

inline void type(TextEditor& e, const std::u16string& units) {
    for (const char16_t u : units) e.on_char(u);
}
inline void type(TextEditor& e, const std::string& ascii) {
    for (const char c : ascii) e.on_char(static_cast<unsigned char>(c));
}

inline std::vector<std::string> paragraphs(const TextEditor& e) {
    std::vector<std::string> out;
    for (int32_t p = 0; p < e.paragraph_count(); ++p) out.push_back(e.read_paragraph(p));
    return out;
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(editor.init());
        editor.measure_text_font = fixed_measure_font;
        editor.measure_text_styled = fixed_measure_styled;
    }
    // The document's paragraphs replaced by these, caret at the end.
    void set_text(const std::vector<std::string>& paras) {
        std::string joined;
        for (size_t i = 0; i < paras.size(); ++i) joined += (i ? "\n" : "") + paras[i];
        editor.insert_text(joined);
    }
    std::pair<int32_t, int32_t> caret() const {
        int32_t p = 0, o = 0;
        editor.caret(&p, &o);
        return {p, o};
    }
    uint32_t flags_at(int32_t p, int32_t o) { return editor.char_fmt_at(p, o).flags; }
    void select(int32_t ap, int32_t ao, int32_t cp, int32_t co) {
        editor.anchor_para = ap;
        editor.anchor_offset = ao;
        editor.set_caret(cp, co);
    }

    TextEditor editor;
};

// A home folder, the runtime and the toolkit (offscreen), shut down after the test.
class UiEditorTest : public EditorTest {
protected:
    void SetUp() override {
        setenv("HOME", home.str().c_str(), 1);
        setenv("USERPROFILE", home.str().c_str(), 1);
        setenv("LOCALAPPDATA", home.str().c_str(), 1);
        kstv_init_options options{"writer", KSTV_RUNTIME_ABI_VERSION, 0};
        ASSERT_EQ(kstv_init(&options, nullptr), KSTV_OK);
        kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
        ASSERT_EQ(kstv_ui_init(&ui, nullptr), KSTV_OK);
        while (kstv_ui_test_pump(0) == 1) kstv_ui_run_event_loop();
        EditorTest::SetUp();
    }
    void TearDown() override {
        kstv_ui_shutdown();
        kstv_shutdown();
    }
    kstv::test::TempDir home;
};

}  // namespace kestova::writer::test
