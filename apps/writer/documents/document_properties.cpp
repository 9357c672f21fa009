// The document as a whole: its text in one string, the properties dialog ("file.properties"),
// whose category and status are stored in English and shown in the UI language, and signing
// ("file.sign"), which appends a five-line block with the SHA-256 digest of the text before it.
#include <algorithm>
#include <cstring>

#include "app_shell/default_log.hpp"
#include "document_output.hpp"
#include "output_system.hpp"
#include "text_editor.hpp"
#include "utc_time.hpp"

namespace kestova::writer {

namespace {

// Slots of setup.properties. The .docx export reads the same six by plain number and keeps its two
// times in slots 6 and 7, so these values cannot be moved here alone.
enum Property { kTitle = 0, kAuthor = 1, kSubject = 2, kKeywords = 3, kCategory = 4, kStatus = 5 };

// The dialog hands back only a position, so the order here must be that of the translated choices,
// with the empty entry 0 for "none set". A new entry also needs the clamp in document_properties
// raised.
constexpr const char* kCategories[] = {"", "General", "Report", "Memo", "Letter", "Proposal", "Manual"};
constexpr const char* kStatuses[] = {"", "Draft", "In review", "Final", "Approved"};

// The position of the text in the list, 0 when absent.
template <size_t N>
int32_t index_of(const char* const (&list)[N], const std::string& text) {
    for (size_t i = 0; i < N; ++i)
        if (text == list[i]) return static_cast<int32_t>(i);
    return 0;
}

// A buffer holding the text, cut at a character start to fit with its terminator.
std::vector<char> text_buffer(const std::string& text, size_t capacity) {
    std::vector<char> buffer(capacity, '\0');
    // One byte is held back for the terminator. A 300-byte text in a 256-byte buffer starts at n =
    // 255; while the byte at n is a UTF-8 continuation byte, n steps back, so the cut falls
    // between two characters. The capacity must be at least 1.
    size_t n = std::min(text.size(), capacity - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer.data(), text.data(), n);
    return buffer;
}

std::string last_component(const std::string& path) {
    // Both separators count, so "C:\keys\me.pfx" and "/keys/me.pfx" both give "me.pfx"; a name
    // without one comes back whole.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Joins the paragraphs with one space, not a line break. document_sign hashes exactly this string,
// so a change to the separator changes the digest of an unchanged document.
std::string TextEditor::document_text() const {
    if (doc == nullptr) return {};
    std::string out;
    const int32_t count = paragraph_count();
    for (int32_t p = 0; p < count; ++p) {
        if (p > 0) out += ' ';
        out += read_paragraph(p);
    }
    return out;
}

void TextEditor::document_properties() {
    if (window == nullptr) return;
    std::string* props = setup.properties;
    std::vector<char> title = text_buffer(props[kTitle], 256), author = text_buffer(props[kAuthor], 256),
                      subject = text_buffer(props[kSubject], 512), keywords = text_buffer(props[kKeywords], 512);
    // The fields only point into the four vectors above, which the dialog edits in place; the
    // vectors must not be resized or destroyed until the texts are read back.
    kstv_ui_form_field fields[6]{};
    const auto text_field = [&](kstv_ui_form_field& f, const char* label, std::vector<char>& buffer) {
        f.kind = 0;
        f.label = label;
        f.text = buffer.data();
        f.text_capacity = static_cast<int32_t>(buffer.size());
    };
    text_field(fields[0], tr("title"), title);
    text_field(fields[1], tr("author"), author);
    text_field(fields[2], tr("subject"), subject);
    text_field(fields[3], tr("keywords"), keywords);
    fields[4].kind = 2;
    fields[4].label = tr("category");
    fields[4].choices = tr("general_report_memo");
    // A stored text that is not in the list selects entry 0, the empty one.
    fields[4].selected = index_of(kCategories, props[kCategory]);
    fields[5].kind = 2;
    fields[5].label = tr("status");
    fields[5].choices = tr("draft_review_final");
    fields[5].selected = index_of(kStatuses, props[kStatus]);
    // Cancelling returns before any property is touched; the edits stay in the local buffers.
    if (kstv_ui_form_dialog(window, tr("document_properties"), fields, 6) == 0) return;
    // Assigned from a char pointer, so the text ends at the first zero byte and not at the
    // buffer's full size.
    props[kTitle] = title.data();
    props[kAuthor] = author.data();
    props[kSubject] = subject.data();
    props[kKeywords] = keywords.data();
    // The clamp bounds match the last positions of the two arrays, 6 and 4, so a selection of -1
    // reads entry 0 and not memory before the array.
    props[kCategory] = kCategories[std::clamp(fields[4].selected, 0, 6)];
    props[kStatus] = kStatuses[std::clamp(fields[5].selected, 0, 4)];
    app::default_log().info("document_properties: title='{}' author='{}'", props[kTitle], props[kAuthor]);
    repaint();
}

void TextEditor::document_sign() {
    if (doc == nullptr || window == nullptr) return;
    const char* title = tr("digital_signature");
    const char* filters[] = {tr("certificates_pfx_p12"),
                             "*.pfx;*.p12;*.cer;*.pem;*.crt", tr("all_files"), "*.*"};
    kstv_ui_file_dialog_options options{};
    options.struct_size = sizeof options;
    options.title = tr("select_certificate");
    options.default_extension = "pfx";
    options.filters = filters;
    options.filter_count = 2;
    char certificate[1040] = "";
    int32_t cert_len = 0;
    if (kstv_ui_open_file_dialog(window, &options, certificate, sizeof certificate, &cert_len, nullptr) != KSTV_OK ||
        cert_len <= 0)
        return;
    // The passphrase is asked in a masked box; it is only required, never kept or logged.
    {
        char passphrase[128] = "";
        int32_t length = 0;
        kstv_ui_prompt_password(window, title, tr("certificate_passphrase_label"),
                                passphrase, sizeof passphrase, &length);
        // Only whether something was typed survives; the buffer is overwritten before the branch,
        // so both ways out of the block leave after it.
        const bool given = length > 0;
        std::memset(passphrase, 0, sizeof passphrase);
        if (!given) {
            show_message(window, title, tr("passphrase_required_sign"));
            return;
        }
    }
    // The author property serves as signer; the name is asked for only when that is empty, and
    // giving none ends the signing with the document unchanged.
    std::string signer = setup.properties[kAuthor];
    if (signer.empty()) {
        char name[128] = "";
        int32_t length = 0;
        kstv_ui_prompt_text(window, title, tr("signer_name_label"), "", name, sizeof name, &length);
        if (length <= 0) return;
        signer.assign(name, static_cast<size_t>(length));
    }
    // Taken before the block is inserted, so the digest covers the text without its own signature
    // lines.
    const std::string text = document_text();
    const std::string digest = sha256_hex(text.data(), text.size());
    const std::string when = utc_now();
    const std::string cert_name = last_component(std::string(certificate, static_cast<size_t>(cert_len)));
    const std::string lines[5] = {
        tr("digitally_signed"), tr("signer_lead") + signer,
        tr("certificate_lead") + cert_name, tr("date_lead") + when,
        "SHA-256: " + digest,
    };
    // The splits and inserts are grouped as one edit. With 3 paragraphs, last is 2, the split at
    // its end opens paragraph 3, and the five lines fill 3 to 7.
    begin_edit_group();
    const int32_t last = paragraph_count() - 1;
    set_caret(last, paragraph_length(last));
    do_split(last, paragraph_length(last));
    const int32_t first = last + 1;
    for (int32_t i = 0; i < 5; ++i) {
        const auto length = static_cast<int32_t>(lines[i].size());
        do_insert(first + i, 0, lines[i].data(), length);
        // No split after the fifth line, so no empty paragraph is left behind the block.
        if (i < 4) do_split(first + i, length);
    }
    end_edit_group();
    set_caret(first + 4, paragraph_length(first + 4));
    anchor_para = -1;
    // The splits added paragraphs, so the formats are brought in step before para_fmts is indexed
    // at the new ones.
    sync_para_fmts();
    para_fmts[static_cast<size_t>(first)].border = 1;
    para_fmts[static_cast<size_t>(first)].font_size = 10;
    for (int32_t p = first; p < first + 5 && p < static_cast<int32_t>(para_fmts.size()); ++p)
        para_fmts[static_cast<size_t>(p)].text_color = 0xFF3A3A3A;
    show_message(window, title, tr("document_signed_signature"));
    app::default_log().info("document_sign: signer='{}' cert='{}' sha256={}", signer, cert_name, digest);
    repaint();
}

}  // namespace kestova::writer
