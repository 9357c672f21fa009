// "file.properties" and "file.sign" in the program's window, their dialogs answered through the
// toolkit's test seam: properties stored in English, cut to their fields and kept on Cancel; the
// signature block with the digest that sha256sum gives for the same text, the passphrase only
// required and never written anywhere.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "documents/documents_support.hpp"

namespace kestova::writer::test {
namespace {

std::vector<std::pair<std::string, std::string>> g_boxes;  // title, text

int32_t record_box(kstv_ui_window*, const char* title, const char* text) {
    g_boxes.emplace_back(title != nullptr ? title : "", text != nullptr ? text : "");
    return 1;
}

// Standard error of the process while it lives (the default logger writes there).
class StderrCapture {
public:
    explicit StderrCapture(std::string path) : path_(std::move(path)) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    std::string text() {
        restore();
        return read_file(path_);
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

class PropertiesSigningTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        g_boxes.clear();
        output_system().message_box = &record_box;
        w = open_window();
        certificate = temp.str() + "/my cert.pfx";
        write_file(certificate, "not read");
    }
    std::string sha256sum(const std::string& text) {
        write_file(temp.str() + "/digest-input", text);
        const auto [ok, out] = run_command("sha256sum '" + temp.str() + "/digest-input'");
        EXPECT_TRUE(ok);
        return out.substr(0, 64);
    }
    MainWindow* w = nullptr;
    std::string certificate;
};

TEST_F(PropertiesSigningTest, PropertiesAreStoredInEnglishAndCancelKeepsThem) {
    TextEditor& e = *w->editor;
    e.setup.properties[0] = std::string(300, 't');
    e.setup.properties[4] = "Memo";
    e.setup.properties[5] = "Not a status";
    {
        DialogScript script({DialogScript::cancel()});
        w->on_command("file.properties");
        EXPECT_EQ(script.seen(), (std::vector<std::string>{"KestovaDialogWindow|Document Properties"}));
    }
    EXPECT_EQ(e.setup.properties[0].size(), 300u);
    EXPECT_EQ(e.setup.properties[5], "Not a status");
    for (const char* lang : {"en", "es"}) {
        e.language_mode = std::string(lang) == "es" ? 1 : 2;
        e.setup.properties[4] = "Memo";
        e.setup.properties[5] = "Not a status";
        DialogScript script({DialogScript::accept()});
        w->on_command("file.properties");
        EXPECT_EQ(script.seen()[0], e.language_mode == 1 ? "KestovaDialogWindow|Propiedades del documento"
                                                         : "KestovaDialogWindow|Document Properties");
        EXPECT_EQ(e.setup.properties[0], std::string(255, 't'));  // shown cut to its field, stored so
        EXPECT_EQ(e.setup.properties[4], "Memo");                 // "Memorando" in Spanish, stored in English
        EXPECT_EQ(e.setup.properties[5], "");                     // a value of no list: the empty choice
    }
}

TEST_F(PropertiesSigningTest, SigningAppendsTheBlockWithTheDigestOfTheTextBefore) {
    TextEditor& e = *w->editor;
    e.language_mode = 2;
    e.insert_text("abc\ndef");
    StderrCapture err(temp.str() + "/stderr.txt");
    {
        DialogScript script({type_text_and_accept(certificate), type_text_and_accept("s3cret-phrase"),
                             type_text_and_accept("Ana Signer")});
        w->on_command("file.sign");
        EXPECT_EQ(script.seen(), (std::vector<std::string>{"KestovaFileWindow|Select certificate",
                                                           "KestovaPromptWindow|Digital Signature",
                                                           "KestovaPromptWindow|Digital Signature"}));
    }
    const std::vector<std::string> paras = paragraphs(*w);
    ASSERT_EQ(paras.size(), 7u);
    EXPECT_EQ(paras[2], "\xE2\x94\x80\xE2\x94\x80 Digitally Signed \xE2\x94\x80\xE2\x94\x80");
    EXPECT_EQ(paras[3], "Signer: Ana Signer");
    EXPECT_EQ(paras[4], "Certificate: my cert.pfx");  // the file name alone
    EXPECT_EQ(paras[5].rfind("Date: ", 0), 0u);
    EXPECT_EQ(paras[5].size(), 6 + 20u);  // 2026-12-17T04:34:36Z
    EXPECT_EQ(paras[6], "SHA-256: " + sha256sum("abc def"));
    EXPECT_TRUE(e.setup.properties[1].empty());  // the typed signer is not kept as the author
    e.sync_para_fmts();
    EXPECT_EQ(e.para_fmts[2].border, 1);
    EXPECT_FLOAT_EQ(e.para_fmts[2].font_size, 10);
    for (int p = 2; p < 7; ++p) EXPECT_EQ(e.para_fmts[static_cast<size_t>(p)].text_color, 0xFF3A3A3Au);
    EXPECT_EQ(e.para_fmts[1].text_color, 0u);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].first, "Digital Signature");
    EXPECT_NE(kstv_text_document_is_dirty(e.doc), 0);
    // A second signature covers the first block; the author signs without being asked.
    e.setup.properties[1] = "Autora";
    const std::string before = e.document_text();
    {
        DialogScript script({type_text_and_accept(certificate), type_text_and_accept("x")});
        w->on_command("file.sign");
        EXPECT_EQ(script.seen().size(), 2u);
    }
    const auto second = paragraphs(*w);
    ASSERT_EQ(second.size(), 12u);
    EXPECT_EQ(second[8], "Signer: Autora");
    EXPECT_EQ(second[11], "SHA-256: " + sha256sum(before));
    // One undo step takes a whole block back.
    w->on_command("edit.undo");
    EXPECT_EQ(paragraphs(*w).size(), 7u);
    const std::string logged = err.text() + read_file(logs.log_file("writer"));
    EXPECT_NE(logged.find("document_sign: signer='Ana Signer' cert='my cert.pfx' sha256="), std::string::npos) << logged;
    EXPECT_EQ(logged.find("s3cret-phrase"), std::string::npos);
}

TEST_F(PropertiesSigningTest, NothingIsSignedWithoutAPassphraseCertificateOrSigner) {
    TextEditor& e = *w->editor;
    e.insert_text("only text");
    const struct {
        std::vector<DialogScript::Step> steps;
        size_t boxes;
        const char* lang;
    } cases[] = {
        {{type_text_and_accept(certificate), DialogScript::accept()}, 1, "en"},   // empty passphrase
        {{type_text_and_accept(certificate), DialogScript::cancel()}, 1, "es"},   // cancelled passphrase
        {{DialogScript::cancel()}, 0, "en"},                                      // no certificate
        {{type_text_and_accept(certificate), type_text_and_accept("p"), DialogScript::accept()}, 0, "en"},  // no signer
    };
    for (const auto& c : cases) {
        g_boxes.clear();
        e.language_mode = std::string(c.lang) == "es" ? 1 : 2;
        DialogScript script(c.steps);
        w->on_command("file.sign");
        EXPECT_EQ(paragraphs(*w), (std::vector<std::string>{"only text"}));
        ASSERT_EQ(g_boxes.size(), c.boxes);
        if (c.boxes == 1) {
            EXPECT_EQ(g_boxes[0].second, e.language_mode == 1 ? "Se requiere la frase de contrasena para firmar."
                                                              : "A passphrase is required to sign.");
        }
    }
    // An empty document signs to six paragraphs; the digest is that of the empty text.
    e.new_document();
    e.setup.properties[1] = "Ana";
    DialogScript script({type_text_and_accept(certificate), type_text_and_accept("p")});
    w->on_command("file.sign");
    const auto paras = paragraphs(*w);
    ASSERT_EQ(paras.size(), 6u);
    EXPECT_EQ(paras[5], "SHA-256: e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace kestova::writer::test
