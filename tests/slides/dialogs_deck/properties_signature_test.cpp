// Document properties and the seal: the verdict after each kind of change and after its undo,
// the digest against a canonical text hashed here through OpenSSL, the record separator inside a
// text, and fields cut on a character boundary.
#include <openssl/evp.h>

#include <regex>

#include "deck_support.hpp"
#include "kstv_platform/utf8.hpp"

namespace kestova::slides::test {
namespace {

// The verdict is the last line of the message, so these must match that line whole, to the full
// stop.
constexpr const char* kValid = "Signature is VALID: the document has not changed since it was signed.";
constexpr const char* kInvalid = "Signature is INVALID: the document was modified after signing.";

// Hashes apart from the program's own digest code, so the tests can compare the two. The result is
// lower-case hexadecimal, high half of each byte first: 0x1F gives "1f", and the 32 bytes give 64
// characters.
std::string sha256_of(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EXPECT_EQ is needed here, as GoogleTest's ASSERT macros return without a value and cannot be
    // used in a function that returns a string.
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr), 1);
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

class Signature : public DeckDialogs {
protected:
    void SetUp() override {
        // The base must be set up first, since the lines below already work on its slide.
        DeckDialogs::SetUp();
        add_box("Hello");
        slide().boxes[0].font_size = 20;
        Shape sh;
        sh.kind = 1;
        // These fractions are exact in binary and fit in four decimals, so the digest's text form
        // of them, such as 0.0625, involves no rounding.
        sh.x = 0.25f;
        sh.y = 0.5f;
        sh.w = 0.125f;
        sh.h = 0.0625f;
        slide().shapes.push_back(sh);
        slide().notes = "speaker";
    }

    // Seals with `name` (past the verdict of a signed deck); the dialogs shown.
    std::vector<ShownDialog> seal(const std::string& name) {
        // A stored digest makes the command show its verdict before the form. That extra dialog
        // needs its own answer, or the name would be given to the wrong one.
        if (w.deck.properties.signature_digest.empty()) return run("file.signature", {fill_form({name})});
        return run("file.signature", {enter(), fill_form({name})});
    }

    // The verdict line of a verification whose signer form is cancelled.
    std::string verdict() {
        // Cancelling the signer form leaves the seal as it was, so the verdict can be asked for
        // repeatedly within a test.
        const std::vector<ShownDialog> shown = run("file.signature", {enter(), escape()});
        // The fallback text equals neither verdict, so an unexpected sequence of dialogs fails the
        // comparison instead of reading a missing element.
        if (shown.size() != 2 || shown[0].kind != "message") return "(no verdict)";
        const std::string& text = shown[0].text;
        // Without a line break rfind gives npos, and npos + 1 wraps to 0, so a one-line message is
        // returned whole.
        return text.substr(text.rfind('\n') + 1);
    }
};

TEST_F(Signature, SealingStoresNameDigestAndTimeWithoutAnUndoEntry) {
    const std::vector<ShownDialog> shown = seal("Ana");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, "form");  // unsigned: no verdict first
    EXPECT_EQ(shown[0].text, "No PKI certificate. Signer name (empty = remove signature):");
    const DocProperties& p = w.deck.properties;
    EXPECT_EQ(p.signer, "Ana");
    // The digest is taken again after the seal was stored and still matches, so the signature
    // fields are not part of what is hashed.
    EXPECT_EQ(p.signature_digest, w.deck_digest());
    EXPECT_TRUE(std::regex_match(p.signed_at, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2})"))) << p.signed_at;
    EXPECT_EQ(shown[1].title, "Digital Signature");
    EXPECT_EQ(shown[1].text,
              "Document signed and sealed by: Ana\nSHA-256 digest: " + p.signature_digest.substr(0, 16) + "…");
    EXPECT_TRUE(w.dirty);
    EXPECT_TRUE(w.undo_stack.empty());

    // The verdict names the signer and the time.
    const std::vector<ShownDialog> again = run("file.signature", {enter(), escape()});
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].text, "Signed by: Ana\nDate: " + p.signed_at + "\n" + kValid);
    EXPECT_EQ(w.deck.properties.signer, "Ana");
}

// The seal covers texts, shape kinds and positions, and notes, but not the look of the text, so
// font size, bold and colour leave it valid. Moving the shape by 0.01 takes its x from 0.2500 to
// 0.2600, which shows in the four hashed decimals.
TEST_F(Signature, ContentChangesBreakTheSealAndUndoRestoresIt) {
    struct Case {
        const char* what;
        std::function<void(Slide&)> change;
        bool valid;
    } cases[] = {
        {"font size", [](Slide& s) { s.boxes[0].font_size = 44; }, true},
        {"bold and colour", [](Slide& s) { s.boxes[0].bold = true; s.boxes[0].color = 0xFF00FF00; }, true},
        {"one character", [](Slide& s) { s.boxes[0].text = "Hellp"; }, false},
        {"shape moved", [](Slide& s) { s.shapes[0].x += 0.01f; }, false},
        {"shape kind", [](Slide& s) { s.shapes[0].kind = 2; }, false},
        {"notes edited", [](Slide& s) { s.notes += "!"; }, false},
    };
    seal("Ana");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The change is made directly on the slide, so the snapshot for the undo has to be taken
        // by hand first. Undoing it leaves the sealed deck ready for the next case.
        w.push_undo();
        c.change(slide());
        EXPECT_EQ(verdict(), c.valid ? kValid : kInvalid);
        w.undo();
        EXPECT_EQ(verdict(), kValid);
        EXPECT_EQ(w.deck.properties.signer, "Ana");
    }
}

TEST_F(Signature, UndoBringsBackTheSignatureFieldsOfItsEntry) {
    seal("Ana");
    const DocProperties sealed = w.deck.properties;
    // This snapshot holds the first text with Ana's seal. Sealing pushes no entry of its own, so
    // one undo goes past Bea's seal back to it, and the restored text and digest agree again.
    w.push_undo();
    slide().boxes[0].text = "changed";
    seal("Bea");  // a second seal over the changed text
    EXPECT_EQ(verdict(), kValid);
    w.undo();
    EXPECT_EQ(w.deck.properties.signer, "Ana");
    EXPECT_EQ(w.deck.properties.signature_digest, sealed.signature_digest);
    EXPECT_EQ(verdict(), kValid);
}

TEST_F(Signature, AnEmptyNameRemovesTheSeal) {
    seal("Ana");
    // Lowered so that the flag found raised below can only come from removing the seal.
    w.dirty = false;
    const std::vector<ShownDialog> shown = run("file.signature", {enter(), fill_form({""})});
    ASSERT_EQ(shown.size(), 2u);  // the verdict, then the form; no seal message
    EXPECT_TRUE(w.deck.properties.signer.empty());
    EXPECT_TRUE(w.deck.properties.signature_digest.empty());
    EXPECT_TRUE(w.deck.properties.signed_at.empty());
    EXPECT_TRUE(w.dirty);

    // A digest stored without a name.
    w.deck.properties.signature_digest = w.deck_digest();
    const std::vector<ShownDialog> nameless = run("file.signature", {enter(), escape()});
    ASSERT_FALSE(nameless.empty());
    // The stored digest alone decides that a deck counts as signed. The name is replaced by a
    // placeholder, and as the time is empty too, the date line is left out.
    EXPECT_EQ(nameless[0].text, std::string("Signed by: (no name)\n") + kValid);
}

// Each record starts with the separator and a letter: S with the slide index, B for a box, H for a
// shape's kind and rectangle, C for a cell and N for notes. Within a slide they come in the order
// boxes, shapes, cells, notes. Slide 1 has no notes and so no N record.
TEST_F(Signature, DigestIsTheSha256OfTheCanonicalText) {
    Table t;
    t.rows = 1;
    t.cols = 2;
    t.cells.resize(2);
    t.cells[0].text = "x";
    t.cells[1].text = "y";
    slide().tables.push_back(t);
    w.deck.add_blank_slide();
    slide(1).boxes.push_back(text_box_at(0, 0, 1, 1, "Second"));
    // Literals are split after \x1F where B or C follows, because a hexadecimal escape takes every
    // hexadecimal digit after it. S, H and N are not such digits and need no split.
    const std::string text = std::string("\x1FS0\x1F") + "BHello" + "\x1FH1:0.2500,0.5000,0.1250,0.0625" +
                             "\x1F" "Cx\x1F" "Cy\x1FNspeaker\x1FS1\x1F" "BSecond";
    EXPECT_EQ(w.deck_digest(), sha256_of(text));
}

// A separator inside a text is doubled. One box holding "a", the separator and "Bb" would
// otherwise give the same bytes as the two boxes "a" and "b".
TEST_F(Signature, ARecordSeparatorInsideATextCannotImitateABoundary) {
    Presentation one, two;
    one.add_blank_slide();
    one.slides[0].boxes.push_back(text_box_at(0, 0, 1, 1, "a\x1F" "Bb"));
    two.add_blank_slide();
    two.slides[0].boxes.push_back(text_box_at(0, 0, 1, 1, "a"));
    two.slides[0].boxes.push_back(text_box_at(0, 0, 1, 1, "b"));
    w.deck = one;
    const std::string first = w.deck_digest();
    w.deck = two;
    EXPECT_NE(first, w.deck_digest());
    EXPECT_EQ(w.deck_digest(), sha256_of("\x1FS0\x1F" "Ba\x1F" "Bb"));
    w.deck = one;
    EXPECT_EQ(first, sha256_of("\x1FS0\x1F" "Ba\x1F\x1F" "Bb"));

    // The same in notes and cells.
    w.deck.slides[0].notes = "n\x1FNm";
    EXPECT_EQ(w.deck_digest(), sha256_of("\x1FS0\x1F" "Ba\x1F\x1F" "Bb\x1FNn\x1F\x1FNm"));
}

TEST_F(Signature, PropertiesAreCutOnACharacterBoundary) {
    // "é" takes bytes 510 and 511, so 511 bytes would end inside it.
    const std::string title = std::string(510, 't') + "é" + std::string(88, 'u');
    ASSERT_EQ(title.size(), 600u);
    w.deck.properties.title = title;
    w.deck.properties.author = "Ana";
    // With 1023 letters before it, the two-byte "ñ" takes bytes 1023 and 1024. It does not fit
    // whole and is dropped whole.
    w.deck.properties.comments = std::string(1023, 'c') + "ñ";
    LogCapture log;
    // Nothing is typed, yet confirming stores the fields again from the form, which is where the
    // long ones are cut.
    const std::vector<ShownDialog> shown = run("file.properties", {enter()});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Document Properties");
    const DocProperties& p = w.deck.properties;
    EXPECT_LE(p.title.size(), 511u);
    EXPECT_TRUE(kstv::platform::is_valid_utf8(p.title));
    EXPECT_EQ(p.title, std::string(510, 't'));
    EXPECT_EQ(p.author, "Ana");
    EXPECT_EQ(p.comments, std::string(1023, 'c'));
    EXPECT_TRUE(w.dirty);
    EXPECT_TRUE(w.undo_stack.empty());
    // The log line carries the title as stored after the cut, not the 600 bytes it had before.
    EXPECT_NE(log.text().find("slides: document properties updated (title='" + p.title + "')"), std::string::npos);

    // Typed values are stored; a cancelled form stores nothing.
    run("file.properties", {fill_form({"Plan", std::nullopt, "Budget", "q3, plan", "none"})});
    EXPECT_EQ(p.title, "Plan");
    EXPECT_EQ(p.subject, "Budget");
    EXPECT_EQ(p.keywords, "q3, plan");
    EXPECT_EQ(p.comments, "none");
    w.dirty = false;
    run("file.properties", {escape()});
    EXPECT_EQ(p.title, "Plan");
    EXPECT_FALSE(w.dirty);
}

}  // namespace
}  // namespace kestova::slides::test
