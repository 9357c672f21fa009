// Document properties and the certificate-free signature: a typed signer name sealed with the
// SHA-256 of the deck's content text and the local time. Verifying recomputes the digest; the
// name and the properties are not part of what is hashed.
#include <string>

#include "dialog_fields.hpp"
#include "file_support.hpp"
#include "main_window.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

namespace {

// Size in bytes of the signer name buffer, terminator included.
constexpr size_t kSignerCapacity = 256;

// The member pointer lets one loop fill the form and another store it back, so a new property
// needs just a row in the table below.
struct PropertyRow {
    const char* key;  // its text in the string table
    size_t capacity;
    std::string DocProperties::*field;
};

constexpr PropertyRow kPropertyRows[] = {
    {"title_label", 512, &DocProperties::title},
    {"author_label", 256, &DocProperties::author},
    {"subject", 512, &DocProperties::subject},
    {"keywords", 512, &DocProperties::keywords},
    {"comments_label", 1024, &DocProperties::comments},
};

}  // namespace

// Sealing and verifying both go through here, which keeps their digests comparable.
std::string MainWindow::deck_digest() const { return deck_fingerprint(); }

void MainWindow::prompt_document_properties() {
    if (window == nullptr) return;
    constexpr size_t kRows = sizeof kPropertyRows / sizeof kPropertyRows[0];
    // The form fields point into these buffers, so they must not be resized or moved until the
    // texts have been read back.
    std::vector<std::vector<char>> texts(kRows);
    kstv_ui_form_field fields[kRows];
    for (size_t i = 0; i < kRows; ++i) {
        const PropertyRow& row = kPropertyRows[i];
        texts[i].assign(row.capacity, '\0');
        ::slides::fill_field(texts[i].data(), row.capacity, deck.properties.*row.field);
        fields[i] = {0, tr(row.key), texts[i].data(), static_cast<int32_t>(row.capacity), 0, nullptr, 0};
    }
    // Edits live in the buffers until now, so cancelling leaves the properties as they were.
    if (kstv_ui_form_dialog(window, tr("document_properties"), fields,
                            static_cast<int32_t>(kRows)) != 1)
        return;
    // Each buffer is read as a C string, up to its first zero byte.
    for (size_t i = 0; i < kRows; ++i) deck.properties.*kPropertyRows[i].field = texts[i].data();
    dirty = true;
    slides_log().info("slides: document properties updated (title='{}')", deck.properties.title);
    request_repaint();
}

// Reports on an existing signature first, then offers the name form in either case. Confirming a
// name seals the deck, an empty name removes the signature, and cancelling changes nothing.
void MainWindow::prompt_digital_signature() {
    if (window == nullptr) return;
    const char* title = tr("digital_signature");
    DocProperties& p = deck.properties;
    // A non-empty digest is what marks the deck as signed; the signer name may be empty and then
    // shows a placeholder.
    if (!p.signature_digest.empty()) {
        // Recomputed from the present content, so a change to the hashed text since sealing makes
        // the two differ.
        const bool valid = deck_digest() == p.signature_digest;
        std::string text = tr_fill("signed_by", {{"name", p.signer.empty() ? tr("no_name") : p.signer}});
        if (!p.signed_at.empty()) text += "\n" + tr_fill("signed_on", {{"date", p.signed_at}});
        text += "\n";
        text += valid ? tr("signature_valid")
                      : tr("signature_invalid");
        kstv_ui_message_box(window, title, text.c_str());
    }
    char name[kSignerCapacity] = {};
    ::slides::fill_field(name, sizeof name, p.signer);
    kstv_ui_form_field field{0, tr("signer_name_prompt"),
                             name, static_cast<int32_t>(sizeof name), 0, nullptr, 0};
    if (kstv_ui_form_dialog(window, title, &field, 1) != 1) return;
    DocProperties& target = deck.properties;
    target.signer = name;
    dirty = true;
    // Confirming the prefilled name seals again, with a digest of the content as it is now and a
    // new time.
    if (!target.signer.empty()) {
        target.signature_digest = deck_digest();
        target.signed_at = compose_timestamp();
        // The message shows the first 16 characters of the digest; the log gets it whole.
        const std::string text = tr_fill("signed_and_sealed",
                                         {{"name", target.signer}, {"digest", target.signature_digest.substr(0, 16)}});
        kstv_ui_message_box(window, title, text.c_str());
        slides_log().info("slides: digital signature name='{}' sealed digest={}", target.signer,
                          target.signature_digest);
    } else {
        // Digest and time are cleared together, so the next call finds no signature to report.
        target.signature_digest.clear();
        target.signed_at.clear();
        slides_log().info("slides: digital signature removed");
    }
    request_repaint();
}

}  // namespace kestova::slides
