// The assistant panel's text operations and "rev.translate" through the program's window: what
// each operation adds to the chat, the document left as it was, and the translation's preview.
#include "review_support.hpp"

namespace kestova::writer::test {
namespace {

// Runs the assistant's text commands through the window's on_command and compares the chat, the
// last result and the paragraphs with fixed texts. One test walks a table of commands over a short
// document and then clears the chat. The other asks for a translation twice, first of an empty
// document and then of one long paragraph, with a DialogScript alive around each call to answer
// the dialog.
class TextOpsTest : public ReviewTest {};

TEST_F(TextOpsTest, OperationsAddTheirResultAndLeaveTheDocument) {
    // Seven words are five here plus two in the second paragraph. The upper-case text joins the
    // paragraphs with one space, while the bullets take one line per sentence, so two paragraphs
    // give three bullets.
    fill(e(), {"Hola mundo. Otra frase aqui.", "segundo parrafo"});
    const struct {
        const char* command;
        std::string shown;
    } cases[] = {
        {"ai.wordcount", "7 palabras en el documento."},
        {"rev.wordcount", "7 palabras en el documento."},
        {"ai.paracount", "1 parrafos."},
        {"ai.readtime", "~1 min de lectura."},
        {"ai.upper", "HOLA MUNDO. OTRA FRASE AQUI. SEGUNDO PARRAFO"},
        {"ai.bullets", "- Hola mundo.\n- Otra frase aqui.\n- segundo parrafo"},
    };
    for (const auto& c : cases) {
        w->on_command(c.command);
        // Fatal on purpose: back() on an empty list is undefined.
        ASSERT_FALSE(e().ai_messages.empty()) << c.command;
        EXPECT_EQ(e().ai_messages.back().text, c.shown) << c.command;
        EXPECT_FALSE(e().ai_messages.back().from_user);
        EXPECT_EQ(e().text_op_result, c.shown);
    }
    EXPECT_TRUE(e().ai_panel_visible);
    EXPECT_EQ(paragraphs(*w), (std::vector<std::string>{"Hola mundo. Otra frase aqui.", "segundo parrafo"}));
    w->on_command("ai.clear");
    EXPECT_TRUE(e().ai_messages.empty());
    EXPECT_EQ(e().text_op_result, "");
}

TEST_F(TextOpsTest, TranslateShowsTheRequestWithAPreviewAndTheReply) {
    {
        DialogScript script({DialogScript::accept()});
        w->on_command("rev.translate");
    }
    EXPECT_EQ(last_message(), "No text to translate.");
    EXPECT_TRUE(e().ai_messages.empty());
    // Byte 80 falls inside a two-byte letter: 79 bytes are shown before "...".
    const std::string source = std::string(79, 'a') + "\xC3\xA9" + std::string(20, 'b');
    fill(e(), {source});
    {
        // One Down and Return choose the second row, which the request below names as English.
        DialogScript script({DialogScript::choose_row(1)});
        w->on_command("rev.translate");
    }
    ASSERT_EQ(e().ai_messages.size(), 2u);
    EXPECT_TRUE(e().ai_messages[0].from_user);
    EXPECT_EQ(e().ai_messages[0].text, "Translate to English: \"" + std::string(79, 'a') + "...\"");
    EXPECT_FALSE(e().ai_messages[1].from_user);
    EXPECT_FALSE(e().ai_messages[1].text.empty());
}

}  // namespace
}  // namespace kestova::writer::test
