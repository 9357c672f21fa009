// The mail-merge commands through the program's window: loading recipients (and keeping the old
// list when a file is refused), matching fields, checking fields, the merged PDFs read back by
// qpdf and pdftotext, and the mail links the stub xdg-open receives.
#include <sys/stat.h>

#include <functional>

#include "kstv_platform/utf8.hpp"
#include "review_support.hpp"

namespace kestova::writer::test {
namespace {

// Runs the mail-merge commands and checks what the user would get: message titles and texts,
// merged PDFs and the link handed to xdg-open. A test writes a small CSV, loads it with
// choose_recipients, fills the document with field names that f wraps in guillemets, then runs a
// command while a DialogScript in scope answers its dialogs. Results are read from g_messages,
// which keeps growing during a test, so it is cleared wherever an older message could satisfy a
// check.
std::string f(const std::string& name) { return "\xC2\xAB" + name + "\xC2\xBB"; }

class MailCommandsTest : public ReviewTest {};

TEST_F(MailCommandsTest, RecipientsLoadWithOrWithoutAMarkAndARefusedFileKeepsTheList) {
    // The header check below fails if the three mark bytes end up in the first column name, since
    // "a" must match exactly in both rounds.
    for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
        const std::string path = file("r" + std::to_string(mark.size()) + ".csv", mark + "a,b\r\n1,2\r\n");
        choose_recipients(path);
        EXPECT_EQ(last_title(), "Select Recipients");
        EXPECT_EQ(last_message(), "1 recipients loaded (2 columns):\n" + path);
        EXPECT_EQ(e().merge_source.headers, (std::vector<std::string>{"a", "b"}));
    }
    // The mark's length names each file, r0.csv and then r3.csv, so the list loaded last is
    // r3.csv.
    const std::string kept = at("r3.csv");
    // Each refused with the message, at once (a FIFO's open would block; the large file is not
    // read), and the list loaded before stays.
    const struct {
        const char* what;
        // Each file is made only when its case runs, so creating one cannot disturb the cases
        // before it.
        std::function<std::string()> make;
    } refused_files[] = {
        {"a file of no bytes", [this] { return file("empty.csv", ""); }},
        {"a header row alone", [this] { return file("header.csv", "Name,Email\r\n"); }},
        {"a FIFO", [this] {
             const std::string path = at("pipe.csv");
             EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
             return path;
         }},
        {"a file of 300 MiB", [this] {
             const std::string path = file("huge.csv", "Name\nAna\n");
             // Before the resize this is a valid list with one recipient, so the refusal must come
             // from what the resize adds. The size is 300 * 1048576 = 314572800 bytes.
             fs::resize_file(path, 300u << 20);  // sparse: nothing written but the first line
             return path;
         }},
        {"a missing file", [this] { return at("missing.csv"); }},
    };
    for (const auto& c : refused_files) {
        // Every case expects the same title and text, so without this a case that reported nothing
        // would pass on the previous one's message.
        g_messages.clear();
        e().mail_load_recipients(c.make());
        EXPECT_EQ(last_title(), "Select Recipients") << c.what;
        EXPECT_EQ(last_message(), "Could not read the CSV (a header row and at least one recipient are required).")
            << c.what;
        EXPECT_EQ(e().merge_source.path, kept) << c.what;
    }
    // The path alone would not show that the rows survived; this report also gives the columns and
    // the recipient count.
    w->on_command("mail.datasource");
    EXPECT_EQ(last_title(), "Data Source");
    EXPECT_EQ(last_message(), "Source: " + kept + "\nColumns (2): a, b\nRecipients: 1 (1 included)");
}

TEST_F(MailCommandsTest, MatchFieldsShowsTheColumnsTheHeadersGive) {
    // No field takes the ID column, so it must be missing from the message.
    choose_recipients(file("people.csv", "ID,Full Name,Email address,Saludo\n1,Ana,a@x,Hola\n"));
    DialogScript script({DialogScript::accept()});
    w->on_command("mail.matchfields");
    EXPECT_EQ(last_title(), "Match Fields");
    EXPECT_EQ(last_message(), "Fields matched:\n  Name -> Full Name\n  Address -> Email address\n  Greeting -> Saludo");
    // Without a list the command only says so.
    e().merge_source = {};
    w->on_command("mail.matchfields");
    EXPECT_EQ(last_message(), "No data source. Use Select Recipients (CSV) first.");
}

TEST_F(MailCommandsTest, CheckErrorsListsFieldsWithoutAColumn) {
    choose_recipients(file("people.csv", "Nombre,Email\nAna,a@x\n"));
    // Only Telefono may be reported. GreetingLine, NextRecord and the IF field match no column
    // name either, but they are not plain column fields.
    fill(e(), {"Hola " + f("Nombre") + " " + f("Telefono"), f("GreetingLine") + f("NextRecord") + f("IF:Email:-")});
    w->on_command("mail.checkerrors");
    EXPECT_EQ(last_title(), "Check for Errors");
    EXPECT_EQ(last_message(), "Fields with no CSV column:\n  \xC2\xABTelefono\xC2\xBB\nAvailable columns: Nombre, Email\n"
                              "Use Match Fields or rename the field.");
}

TEST_F(MailCommandsTest, MergedFilesOnePerDocumentReadableByOutsideTools) {
    std::string csv = "Nombre,Nota\n";
    // Parentheses and backslashes have a meaning inside PDF strings, and \xFF is never valid
    // UTF-8. The explicit length 3 keeps the NUL, where a plain literal would end after "n".
    const std::vector<std::string> notes = {"(abierto", "a\\b", std::string("n\0l", 3), "x\xFFy", "fin)"};
    for (int i = 0; i < 5; ++i) csv += "Persona" + std::to_string(i + 1) + "," + notes[static_cast<size_t>(i)] + "\n";
    choose_recipients(file("five.csv", csv));
    // NextRecord moves on to the next recipient within the same document, so each document uses
    // two: five recipients give three documents.
    fill(e(), {"Para " + f("Nombre") + " " + f("Nota"), f("NextRecord") + "y " + f("Nombre")});
    fs::create_directories(at("out"));
    const std::string chosen = at("out/Cartas.pdf");
    // The second run finds the first run's files in place, and the single dialog seen must still
    // be the file chooser.
    for (int run = 0; run < 2; ++run) {
        DialogScript script({type_text_and_accept(chosen)});
        w->on_command("mail.savedocs");
        EXPECT_EQ(script.seen().size(), 1u) << "no question before replacing";
        EXPECT_EQ(last_title(), "Finish & Merge");
        EXPECT_EQ(last_message(), "3 merged document(s) generated:\n" + at("out/Cartas-1.pdf\n") + at("out/Cartas-2.pdf\n") +
                                      at("out/Cartas-3.pdf\n"));
    }
    EXPECT_FALSE(fs::exists(at("out/Cartas-4.pdf")));
    // The third document has no sixth recipient to move to, so both of its halves show Persona5.
    const std::vector<std::pair<std::string, std::string>> halves = {
        {"Persona1", "Persona2"}, {"Persona3", "Persona4"}, {"Persona5", "Persona5"}};
    for (int n = 1; n <= 3; ++n) {
        const std::string pdf = at("out/Cartas-" + std::to_string(n) + ".pdf");
        const auto [ok, out] = check_with("qpdf --check", pdf);
        EXPECT_TRUE(ok) << pdf << "\n" << out;
        const std::string text = pdf_text(pdf);
        const auto& [first, second] = halves[static_cast<size_t>(n - 1)];
        EXPECT_NE(text.find("Para " + first), std::string::npos) << text;
        EXPECT_NE(text.find("y " + second), std::string::npos) << text;
    }
    EXPECT_NE(pdf_text(at("out/Cartas-1.pdf")).find("(abierto"), std::string::npos);
    EXPECT_NE(pdf_text(at("out/Cartas-2.pdf")).find("n"), std::string::npos);
    // "Cartas" without an extension gives the same names; a cancelled chooser writes nothing.
    fs::remove_all(at("out"));
    fs::create_directories(at("out"));
    {
        DialogScript script({type_text_and_accept(at("out/Cartas"))});
        w->on_command("mail.savedocs");
    }
    EXPECT_TRUE(fs::exists(at("out/Cartas-3.pdf")));
    // Drops the message of the finished merge above, so that an empty list proves the cancelled
    // run reported nothing.
    g_messages.clear();
    {
        DialogScript script({DialogScript::cancel()});
        w->on_command("mail.savedocs");
    }
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(MailCommandsTest, MailLinksCarryTheEncodedAddressSubjectAndBody) {
    // Left unencoded, the ? and & in Ana's address would start new mailto parameters, here a bcc.
    choose_recipients(file("mail.csv", "Nombre,Email\nAna,ana@x.es?bcc=e@v&x\nSin,\n"));
    fill(e(), {"Hola " + f("Nombre") + " \xC3\xB1", "adi\xC3\xB3s"});
    // The file name of this path becomes the subject of the link.
    e().path = at("Documents/Carta.docx");
    {
        // The recipient without an address gets a message and the list again; Esc then ends.
        DialogScript script({DialogScript::choose_row(1), DialogScript::choose_row(0)});
        w->on_command("mail.emaildocs");
    }
    EXPECT_NE(std::find_if(g_messages.begin(), g_messages.end(),
                           [](const Message& m) { return m.text == "That recipient has no email in the CSV."; }),
              g_messages.end());
    const auto runs = xdg_runs(1);
    // Exactly one launch with one argument: choosing the recipient without an address must not
    // open a link.
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].size(), 1u);
    EXPECT_EQ(runs[0][0], "mailto:ana@x.es%3Fbcc%3De@v%26x?subject=Carta.docx&body=Hola%20Ana%20%C3%B1%0D%0Aadi%C3%B3s");
}

TEST_F(MailCommandsTest, LongMergedBodyIsCutOnACharacterStart) {
    choose_recipients(file("mail.csv", "Nombre,Email\nAna,a@x\n"));
    // The field and its space take 11 bytes, so the loop stops at 701. Merging shortens them to
    // the 4 bytes of "Ana ", which leaves 694, still over 600.
    std::string long_text = f("Nombre") + " ";  // "Ana " then two-byte letters across byte 600
    while (long_text.size() < 700) long_text += "\xC3\xA9";
    fill(e(), {long_text});
    {
        DialogScript script({DialogScript::choose_row(0)});
        w->on_command("mail.emaildocs");
    }
    const auto runs = xdg_runs(1);
    ASSERT_EQ(runs.size(), 1u);
    const std::string link = runs[0][0];
    // The body is the last parameter, so everything after the 6 characters of "&body=" belongs to
    // it.
    const std::string encoded = link.substr(link.find("&body=") + 6);
    std::string body;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%') {
            body.push_back(static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16)));
            // Skips the two hex digits; the loop's own step passes the percent sign.
            i += 2;
        } else {
            body.push_back(encoded[i]);
        }
    }
    EXPECT_LE(body.size(), 600u);
    // The lower bound catches a cut that drops more than it needs to: ending on a whole two-byte
    // letter never costs more than one byte.
    EXPECT_GE(body.size(), 598u);
    EXPECT_TRUE(kstv::platform::is_valid_utf8(body));
    EXPECT_EQ(body.rfind("Ana ", 0), 0u);
    // This test sets no document path, so the subject is the general title instead of a file name.
    EXPECT_NE(link.find("?subject=Merged%20document&body="), std::string::npos) << link;
}

}  // namespace
}  // namespace kestova::writer::test
