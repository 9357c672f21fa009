// Opening from an https address against servers on 127.0.0.1: the test's own certificate is
// trusted through kstv_net's test seam, which also points the names "docs.test" at the servers.
#include <memory>

#include "documents_support.hpp"
#include "remote_open.hpp"
#include "support/http_file_server.hpp"
#include "support/test_certificate.hpp"
#include "test_trust.hpp"

namespace kestova::writer::test {
namespace {

using kstv::test::HttpFileServer;
using kstv::test::Route;

TEST(RemoteAddress, Checks) {
    const std::string base = "https://docs.test/";
    EXPECT_TRUE(url_text_is_safe(base + std::string(2048 - base.size(), 'a')));
    EXPECT_FALSE(url_text_is_safe(base + std::string(2049 - base.size(), 'a')));
    EXPECT_FALSE(url_text_is_safe(""));
    for (const char* bad : {"https://a b/x.docx", "https://a/<x>.docx", "https://a/\"x.docx", "https://a/x\x7f.docx",
                            "https://a/x|y.docx", "https://a/x\\y.docx", "https://a/x\n.docx"})
        EXPECT_FALSE(url_text_is_safe(bad)) << bad;
    EXPECT_TRUE(url_text_is_safe("https://a/caf\xC3\xA9.docx"));
    EXPECT_TRUE(url_has_http_scheme("HTTPS://a/x"));
    EXPECT_TRUE(url_has_http_scheme("http://a/x"));
    EXPECT_FALSE(url_has_http_scheme("ftp://a/x.docx"));
    EXPECT_FALSE(url_has_http_scheme("https:/a"));
    const struct {
        const char* address;
        const char* extension;
    } cases[] = {{"HTTPS://Host/Dir/Report.DOCX?x=1#top", ".docx"}, {"https://h/a.b/file", ""},
                 {"https://h/file.", ""},                            {"https://h/x.rtf#f.odt", ".rtf"},
                 {"https://h/notes.odt", ".odt"},                    {"https://h.docx", ".docx"}};
    for (const auto& c : cases) EXPECT_EQ(url_extension(c.address), c.extension) << c.address;
}

TEST(RemoteAddress, ContentChecks) {
    kstv::test::TempDir dir;
    const std::string rtf = (dir / "a.rtf").string(), docx = (dir / "a.docx").string();
    write_file(rtf, "{\\rtf1 x}");
    EXPECT_TRUE(remote_content_is_document(rtf, ".rtf"));
    write_file(rtf, "{\\rt");
    EXPECT_FALSE(remote_content_is_document(rtf, ".rtf"));
    write_file(docx, "<html>not found</html>");
    EXPECT_FALSE(remote_content_is_document(docx, ".docx"));
    ASSERT_TRUE(write_zip(docx, {{"other.xml", "x"}}));
    EXPECT_FALSE(remote_content_is_document(docx, ".docx"));
    ASSERT_TRUE(write_zip(docx, {{"word/document.xml", "<w:document/>"}}));
    EXPECT_TRUE(remote_content_is_document(docx, ".docx"));
    EXPECT_FALSE(remote_content_is_document(docx, ".odt"));
}

class RemoteOpenTest : public ShellTest {
protected:
    RemoteOpenTest()
        : certificate(std::make_unique<kstv::test::TestCertificate>(std::vector<std::string>{"docs.test"}, dir.str())),
          https(std::make_unique<HttpFileServer>(certificate.get())),
          http(std::make_unique<HttpFileServer>(nullptr)) {}
    void SetUp() override {
        ShellTest::SetUp();
        kestova::net::TestTrust trust;
        trust.ca_file = certificate->ca_file();
        for (const HttpFileServer* s : {https.get(), http.get()})
            trust.connect_to.push_back("docs.test:" + std::to_string(s->port()) + ":127.0.0.1:" +
                                       std::to_string(s->port()));
        kestova::net::set_test_trust(trust);
    }
    void TearDown() override {
        kestova::net::clear_test_trust();
        ShellTest::TearDown();
    }

    // Starts the download and pumps the window until its paint has run the completion step.
    void open(MainWindow& w, const std::string& address) {
        ASSERT_TRUE(start_remote_open(*w.editor, address));
        EXPECT_EQ(w.editor->remote_status, "Downloading: " + address);
        const bool ended = kstv::test::poll_until(
            [&] {
                kstv_ui_test_pump(5);
                return !w.editor->remote_job;
            },
            std::chrono::milliseconds(60000));
        ASSERT_TRUE(ended);
    }
    // What the downloads left in the temporary folder.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.str())) {
            const std::string name = entry.path().filename();
            if (name.find("remote") != std::string::npos || name.find(".part") != std::string::npos ||
                name.find("download") != std::string::npos)
                out.push_back(entry.path().string());
        }
        return out;
    }
    std::string served_docx(const std::string& text) {
        const std::string path = (dir / "served.docx").string();
        BareEditor b;
        b.editor.insert_text(text);
        EXPECT_TRUE(export_docx(b.editor, path));
        return read_file(path);
    }

    kstv::test::TempDir dir;
    std::unique_ptr<kstv::test::TestCertificate> certificate;
    std::unique_ptr<HttpFileServer> https, http;
};

TEST_F(RemoteOpenTest, ADocumentOpensUntitled) {
    https->set_route("/files/report.docx", Route::file(served_docx("remote one\nremote two")));
    https->set_route("/files/report.docx?v=1", Route::file(served_docx("remote one\nremote two")));
    https->set_route("/notes.rtf", Route::file("{\\rtf1 from rtf}"));
    MainWindow* w = open_window();
    w->editor->path = home.str() + "/mine.docx";
    open(*w, https->url("docs.test", "/files/report.docx?v=1"));
    EXPECT_EQ(texts_of(*w->editor), (std::vector<std::string>{"remote one", "remote two"}));
    EXPECT_TRUE(w->editor->path.empty());
    EXPECT_EQ(w->editor->remote_status, "");
    open(*w, https->url("docs.test", "/notes.rtf"));
    EXPECT_EQ(texts_of(*w->editor), (std::vector<std::string>{"from rtf"}));
    // An http address redirected to https is followed.
    http->set_route("/moved.docx", Route::redirect(302, https->url("docs.test", "/files/report.docx")));
    open(*w, http->url("docs.test", "/moved.docx"));
    EXPECT_EQ(texts_of(*w->editor), (std::vector<std::string>{"remote one", "remote two"}));
    EXPECT_TRUE(leftovers().empty()) << ::testing::PrintToString(leftovers());
}

TEST_F(RemoteOpenTest, RefusedDownloadsLeaveTheDocumentAndNoFiles) {
    https->set_route("/page.docx", Route::file("<html><body>Sign in</body></html>"));
    https->set_route("/big.docx", Route::generated((64ull << 20) + 1));
    Route unsized = Route::generated((64ull << 20) + 4096);
    unsized.send_length = false;
    https->set_route("/unsized.docx", unsized);
    https->set_route("/missing.docx", Route::error(404));
    http->set_route("/plain.docx", Route::file(served_docx("plain")));
    https->set_route("/letter.rtf", Route::file("PK\x03\x04 not rich text"));
    https->set_route("/down.docx", Route::redirect(302, http->url("docs.test", "/plain.docx")));
    const struct {
        std::string address;
        std::string status;
    } cases[] = {
        {https->url("docs.test", "/page.docx"), "Open from URL failed: the content is not a .docx document"},
        {https->url("docs.test", "/big.docx"), "Open from URL failed: the document is larger than 64 MiB"},
        {https->url("docs.test", "/unsized.docx"), "Open from URL failed: the document is larger than 64 MiB"},
        {https->url("docs.test", "/missing.docx"), "Open from URL failed: kstv_net: HTTP 404"},
        {http->url("docs.test", "/plain.docx"), "Open from URL failed: kstv_net: refusing non-https final URL"},
        {https->url("docs.test", "/letter.rtf"), "Open from URL failed: the content is not a .rtf document"},
        // A redirect from https to http is not followed.
        {https->url("docs.test", "/down.docx"), "Open from URL failed: kstv_net: HTTP 302"},
    };
    MainWindow* w = open_window();
    w->editor->insert_text("mine");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        open(*w, c.address);
        EXPECT_EQ(w->editor->remote_status, c.status);
        EXPECT_EQ(texts_of(*w->editor), (std::vector<std::string>{"mine"}));
        EXPECT_TRUE(leftovers().empty()) << ::testing::PrintToString(leftovers());
    }
}

TEST_F(RemoteOpenTest, ASupersededFinishedDownloadIsDeleted) {
    https->set_route("/first.docx", Route::file(served_docx("first")));
    https->set_route("/second.docx", Route::file(served_docx("second")));
    MainWindow* w = open_window();
    // The first download finishes, but no paint takes it before the second request.
    ASSERT_TRUE(start_remote_open(*w->editor, https->url("docs.test", "/first.docx")));
    const auto job = w->editor->remote_job;
    ASSERT_TRUE(kstv::test::poll_until(
        [&] {
            std::lock_guard lock(job->lock);
            return job->done;
        },
        std::chrono::milliseconds(60000)));
    EXPECT_FALSE(leftovers().empty());
    open(*w, https->url("docs.test", "/second.docx"));
    EXPECT_EQ(texts_of(*w->editor), (std::vector<std::string>{"second"}));
    EXPECT_TRUE(leftovers().empty()) << ::testing::PrintToString(leftovers());
}

TEST_F(RemoteOpenTest, AddressesAreCheckedBeforeAnyDownload) {
    MainWindow* w = open_window();
    const std::string base = https->url("docs.test", "/");
    const std::string at_limit = base + std::string(2048 - base.size() - 5, 'a') + ".docx";
    ASSERT_EQ(at_limit.size(), 2048u);
    https->set_route(at_limit.substr(base.size() - 1), Route::file(served_docx("long name")));
    open(*w, at_limit);
    EXPECT_EQ(texts_of(*w->editor), (std::vector<std::string>{"long name"}));
    const std::string over = base + std::string(2049 - base.size() - 5, 'a') + ".docx";
    for (const std::string& address : {over, std::string("ftp://docs.test/a.docx"), base + "a b.docx", base + "x.pdf"}) {
        DialogScript script({DialogScript::accept()});
        EXPECT_FALSE(start_remote_open(*w->editor, address));
        EXPECT_EQ(script.seen(), (std::vector<std::string>{"KestovaPromptWindow|Open from URL"}));
        EXPECT_FALSE(w->editor->remote_job);
    }
    // The prompt: blanks around "https://" alone do nothing.
    DialogScript script({type_text_and_accept("  https://  ")});
    w->on_command("file.openremote");
    EXPECT_EQ(script.seen(), (std::vector<std::string>{"KestovaPromptWindow|Open from URL"}));
    EXPECT_FALSE(w->editor->remote_job);
}

}  // namespace
}  // namespace kestova::writer::test
