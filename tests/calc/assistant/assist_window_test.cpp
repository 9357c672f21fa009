// The assistant in the program's real window: the start-up request through calc-driver (a
// command, its taught phrase in the learn store file, or a generated answer from the local model
// daemon with the attachments in front), the ribbon's ai commands and the quick question dialog.
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "../calc_window.hpp"
#include "../driver_support.hpp"
#include "assist_fixture.hpp"
#include "quick_question.hpp"
#include "support/fake_daemon.hpp"

namespace kestova::calc::test {
namespace {

using kstv::test::FakeDaemon;

// Only lines that hold the key use up nth, because nth-- is reached after both other tests have
// passed. With nth 1 the first "assist" line is skipped and the second returned, however many
// lines lie between. The pointer leads into answers.lines, so answers must outlive it; too few
// matches give nullptr, which callers check before they dereference.
const nlohmann::json* answer_with(const DriverAnswers& answers, const char* key, size_t nth = 0) {
    for (const nlohmann::json& line : answers.lines)
        if (line.is_object() && line.contains(key) && nth-- == 0) return &line;
    return nullptr;
}

class StartupRequest : public AssistTest {};

TEST_F(StartupRequest, ACommandRunsAndItsPhraseIsSavedInTheLearnStore) {
    kstv::test::TempDir dir, xdg;
    // LOCALAPPDATA is emptied so that the store lands below XDG_DATA_HOME, where the test reads it
    // back.
    const DriverAnswers out = run_driver(dir, "dump assist\nset A1 5\ndump cells\n", "--lang en",
                                         "LOCALAPPDATA= XDG_DATA_HOME='" + xdg.str() +
                                             "' KSTV_AI_ASK='pon formato de moneda en B2'");
    ASSERT_EQ(out.exit_code, 0);
    const nlohmann::json* assist = answer_with(out, "assist");
    ASSERT_NE(assist, nullptr);
    EXPECT_EQ((*assist)["assist"]["text"], "\xE2\x9C\x93 fmt.currency");
    EXPECT_EQ((*assist)["assist"]["open"], true);
    const nlohmann::json* cells = answer_with(out, "cells");
    ASSERT_NE(cells, nullptr);
    // The currency format was applied while A1 was still empty and shows once 5 is entered. The
    // "en B2" in the phrase does not move it there.
    EXPECT_EQ((*cells)["cells"]["A1"]["display"], "$5.00");

    const std::string folder = xdg.str() + "/Kestova";
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    // The mask drops the file type bits. lstat looks at the entry itself, so a symbolic link in
    // the folder's place would not pass for its target.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string store = kstv::test::read_text(folder + "/kestova_calc.learn");
    // Each record is the command, a tab, the phrase and a line feed. Searching with the line feed
    // included pins the phrase's end, so a longer phrase does not match.
    EXPECT_NE(store.find("fmt.currency\tpon formato de moneda en B2\n"), std::string::npos);
    for (const char* phrase : {"hoja profesional", "formato de impresi\xC3\xB3n", "mise en forme professionnelle"})
        EXPECT_NE(store.find(std::string("format.professional\t") + phrase + "\n"), std::string::npos) << phrase;
    // The search resumes one past the last match, otherwise it would find the same record for
    // ever. The agent row for this command lists 21 phrases, so the 18 here are not simply a copy
    // of that row. A record added, lost or written twice changes the count.
    size_t professional = 0;
    for (size_t at = store.find("format.professional\t"); at != std::string::npos;
         at = store.find("format.professional\t", at + 1))
        ++professional;
    EXPECT_EQ(professional, 18u);
}

class StartupWithDaemon : public AssistTest {
protected:
    // gtest builds a new fixture for each test, so each one gets its own daemon and its recorded
    // prompts start empty.
    void SetUp() override {
        AssistTest::SetUp();
        use_daemon(daemon);
    }
    FakeDaemon daemon;
};

TEST_F(StartupWithDaemon, TheAttachmentGoesInFrontAndTheAnswerStreams) {
    kstv::test::TempDir dir;
    const std::string attached = (dir / "a.txt").string();
    kstv::test::write_text(attached, "hola");
    // The reply's head at once, its pieces a while later, so the first look finds "Thinking…".
    const std::string reply = FakeDaemon::streamed_reply({"Un ", "cuento."});
    // The 4 steps over the blank line's own bytes, so the first piece is exactly the status line
    // and headers and the second is the whole body.
    const size_t head = reply.find("\r\n\r\n") + 4;
    // The pause has to outlast the driver's start and first dump; if it were too short, that dump
    // could already hold answer text.
    daemon.set_generate_reply({reply.substr(0, head), reply.substr(head)}, 3000);
    const DriverAnswers out = run_driver(dir, "dump assist\nwait assist\ndump assist\ndump status\n", "--lang en",
                                         "KSTV_AI_ATTACH='" + attached + "' KSTV_AI_ASK='cu\xC3\xA9ntame algo'");
    ASSERT_EQ(out.exit_code, 0);
    const nlohmann::json* first = answer_with(out, "assist", 0);
    const nlohmann::json* last = answer_with(out, "assist", 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ((*first)["assist"]["text"], "Thinking\xE2\x80\xA6");
    ASSERT_EQ((*first)["assist"]["attachments"].size(), 1u);
    EXPECT_EQ((*first)["assist"]["attachments"][0]["name"], "a.txt");
    EXPECT_EQ((*last)["assist"]["text"], "Un cuento.");
    // "hola" is followed by two line feeds: one ends the attachment's block, the other separates
    // the block from the request. Comparing the whole vector also proves that just one prompt was
    // sent.
    EXPECT_EQ(prompts(daemon), (std::vector<std::string>{"[Attached document: a.txt]\nhola\n\ncu\xC3\xA9ntame algo"}));
}

TEST_F(StartupWithDaemon, AnAttachmentNamingACommandRunsNone) {
    kstv::test::TempDir dir;
    const std::string attached = (dir / "b.txt").string();
    // This text is itself a phrase of fmt.currency. Matching the request with its attachment in
    // front would format cells; only the typed words may choose a command.
    kstv::test::write_text(attached, "formato de moneda");
    daemon.set_pieces({"vale"}, 0);
    // The key and the mouse press come before the status dump, so last_command must also stay
    // empty through ordinary cell input.
    const DriverAnswers out = run_driver(dir, "wait assist\nkey Right\nmouse press 300 300\ndump assist\ndump status\n",
                                         "--lang en",
                                         "KSTV_AI_ATTACH='" + attached + "' KSTV_AI_ASK='cu\xC3\xA9ntame algo'");
    ASSERT_EQ(out.exit_code, 0);
    const nlohmann::json* assist = answer_with(out, "assist");
    const nlohmann::json* status = answer_with(out, "status");
    ASSERT_NE(assist, nullptr);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ((*assist)["assist"]["text"], "vale");
    EXPECT_EQ((*status)["status"]["last_command"], "");  // nothing was dispatched
    EXPECT_EQ(prompts(daemon).size(), 1u);
}

// The ribbon's assistant commands in the real window.
class AssistWindow : public CalcWindow {
protected:
    void SetUp() override {
        CalcWindow::SetUp();
        // The copy has to be taken before the install, since TearDown puts it back for the tests
        // that follow.
        saved = assistant_services();
        install_assistant_services();
        empty_service_registry();
    }
    void TearDown() override {
        // The grid goes while the services it ran with are still installed, so calls made during
        // its destruction reach the same table that served it.
        main.grid.reset();
        assistant_services() = saved;
        CalcWindow::TearDown();
    }
    AssistantServices saved;
};

struct DialogLog {
    std::vector<std::string> titles;
    std::vector<std::string> answers;  // what the answer prompt held
};
// Global because the dialog hooks are lambdas without captures and cannot reach a test's locals.
// It outlives a test, hence the reset before use.
DialogLog g_dialogs;

TEST_F(AssistWindow, QuickQuestionTitlesItsAnswerWithTheAgentTier) {
    open_main();
    set("A1", "El informe anual presenta ventas y costes.");
    g_dialogs = {};
    // The hook must be set before the command, which has run both dialogs by the time it returns.
    // The second hook is set from inside the first, so it catches the next dialog, the answer, and
    // closes it.
    kstv_ui_test_on_next_dialog(
        [](kstv_ui_window* dialog, const char*, const char* title, void*) {
            g_dialogs.titles.push_back(title);
            kstv_ui_test_text(dialog, "resumen", 0);
            kstv_ui_test_key(dialog, 13, 1, 0, 0);
            kstv_ui_test_key(dialog, 13, 0, 0, 0);
            kstv_ui_test_on_next_dialog(
                [](kstv_ui_window* answer, const char*, const char* answer_title, void*) {
                    g_dialogs.titles.push_back(answer_title);
                    press(answer, 27);
                },
                nullptr);
        },
        nullptr);
    main.on_ribbon_command("ai.chat");
    EXPECT_EQ(g_dialogs.titles, (std::vector<std::string>{"Kestova Assistant", "Answer (agent)"}));
    EXPECT_EQ(assistant_dialog_tier(), 0);
    EXPECT_EQ(in("A1"), "El informe anual presenta ventas y costes.");  // nothing written
}

TEST_F(AssistWindow, AskRunsTheTypedRequest) {
    open_main();
    set("A1", "7");
    kstv_ui_test_on_next_dialog(
        [](kstv_ui_window* dialog, const char*, const char*, void*) {
            kstv_ui_test_text(dialog, "porcentaje", 0);
            kstv_ui_test_key(dialog, 13, 1, 0, 0);
            kstv_ui_test_key(dialog, 13, 0, 0, 0);
        },
        nullptr);
    main.on_ribbon_command("ai.ask");
    EXPECT_EQ(g->assist_text, "\xE2\x9C\x93 fmt.percent");
    // Percent shows the value times 100 with two decimals, so 7 becomes 700.00%.
    EXPECT_EQ(g->cell_display_text(0, 0), "700.00%");
    // Cancelled: nothing runs.
    kstv_ui_test_on_next_dialog([](kstv_ui_window* dialog, const char*, const char*, void*) { press(dialog, 27); },
                                nullptr);
    // Without this the text of the first run would remain, and the check after the cancelled
    // dialog could not tell whether anything ran.
    g->assist_text.clear();
    main.on_ribbon_command("ai.ask");
    EXPECT_EQ(g->assist_text, "");
}

TEST_F(AssistWindow, PanelFramesLookRight) {
    open_main();
    set("A1", "hola mundo");
    set("A2", "presupuesto anual del equipo");
    select("A1", "A2");
    main.on_ribbon_command("ai.panel");
    main.on_ribbon_command("ai.keywords");
    kstv::test::TempDir dir;
    kstv::test::write_text((dir / "notas.txt").string(), "x");
    g->add_attachment((dir / "notas.txt").string());
    // The hit lists are filled by painting, so a frame has to be drawn before their sizes are
    // checked below.
    kstv_ui_request_repaint(main.window);
    kstv_ui_test_pump(50);
    const std::string png = (dir / "panel.png").string();
    ASSERT_EQ(kstv_ui_test_capture_png(main.window, png.c_str()), KSTV_OK);
    // The capture lies in a temporary folder. Naming a file in this variable keeps a copy to look
    // at; unset or empty keeps none.
    if (const char* keep = std::getenv("KSTV_TEST_KEEP_PNG"); keep != nullptr && *keep != '\0')
        std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
    EXPECT_FALSE(g->assist_text.empty());
    EXPECT_EQ(g->assist_panel_hits.size(), 11u);
    EXPECT_EQ(g->attachment_hits.size(), 1u);
}

}  // namespace
}  // namespace kestova::calc::test
