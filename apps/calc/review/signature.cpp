// The Digital Signature dialog: the saved workbook's SHA-256 thumbprint, the stored signer, date
// and whether the file still has the signed digest; Sign Document records a new signature in the
// document properties and writes their sidecar. An integrity record, not a cryptographic
// signature: no key or certificate is involved.
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "digest.hpp"
#include "edit_routines.hpp"
#include "kstv_io.h"
#include "style_attributes.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Size of the buffer handed to the name prompt. The name kept is at most kSignerLimit, one byte
// less, so a reported length of 128 or more cannot make the string constructor read past the
// buffer.
constexpr int32_t kSignerBytes = 128;
constexpr size_t kSignerLimit = 127;

// The whole file; false when it cannot be read.
bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    size_t size = 0;
    kstv_error err{};
    // Size query: without a buffer the call only has to fill in the size. KSTV_ERR_FAILURE is let
    // through like KSTV_OK here, and the second call, with a buffer, must return KSTV_OK.
    const kstv_result asked = kstv_io_read_file(path.c_str(), nullptr, &size, &err);
    if (asked != KSTV_OK && asked != KSTV_ERR_FAILURE) return false;
    if (size == 0) return true;
    bytes.resize(size);
    size_t length = size;
    err = kstv_error{};
    // The length test refuses a file whose size changed between the two calls, so a partial
    // content is never digested.
    if (kstv_io_read_file(path.c_str(), bytes.data(), &length, &err) != KSTV_OK || length != size) return false;
    return true;
}

std::string local_time_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = {};
    // An empty result stands for a failed conversion; the dialog then leaves out the date line.
    if (localtime_r(&now, &local) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0)
        return {};
    return text;
}

}  // namespace

// Returns an empty text when there is no saved file, when it cannot be read or when it holds no
// bytes. digital_signature takes that as "cannot be signed".
std::string CellGrid::current_file_sha256() const {
    if (file_path.empty()) return {};
    std::vector<uint8_t> bytes;
    if (!read_whole_file(file_path, bytes) || bytes.empty()) return {};
    const Digest digest = digest_sha256(bytes.data(), bytes.size());
    return thumbprint_text(digest.data());
}

void CellGrid::digital_signature() {
    if (window == nullptr) return;
    commit_edit();
    // A copy, so the digest and the sidecar written after the dialogs belong to the file this
    // command started with.
    const std::string path = file_path;
    const std::string thumbprint = current_file_sha256();
    const bool signable = !path.empty() && !thumbprint.empty();
    std::string text;
    std::vector<std::string> choices;
    if (signable) {
        text = std::string(ui_text_c(spanish, "document_sha_256_thumbprint")) + thumbprint +
               "\n\n";
        if (!props.sig_signer.empty()) {
            text += std::string(ui_text_c(spanish, "signed_by")) + props.sig_signer;
            if (!props.sig_when.empty()) text += std::string("\n") + ui_text_c(spanish, "date") + props.sig_when;
            text += "\n";
            uint8_t now[32];
            const bool read = file_sha256(path, now);
            Digest digest{};
            std::copy(now, now + 32, digest.begin());
            // A file that could not be read now is shown as changed, because the digest is
            // compared only after a successful read.
            text += read && digest_to_hex(digest) == props.sig_hash
                        ? ui_text_c(spanish, "integrity_signature_matches_file")
                        : ui_text_c(spanish, "integrity_file_changed_since");
        } else {
            text += ui_text_c(spanish, "status_not_signed");
        }
        choices = {ui_text_c(spanish, "sign_document"), ui_text_c(spanish, "close")};
    } else {
        text = ui_text_c(spanish, "save_workbook_save_xlsx");
        choices = {ui_text_c(spanish, "close")};
    }
    const std::string title = std::string(ui_text_c(spanish, "digital_signature")) + text;
    std::vector<const char*> items;
    // The items point into the strings of choices, which must stay unchanged until the dialog
    // returns.
    for (const std::string& c : choices) items.push_back(c.c_str());
    const int32_t chosen =
        kstv_ui_list_dialog(window, title.c_str(), items.data(), static_cast<int32_t>(items.size()), 0, nullptr);
    // Entry 0 is Sign Document only when signable; otherwise entry 0 is Close, so the index alone
    // does not decide.
    if (!signable || chosen != 0) return;

    char signer[kSignerBytes] = {};
    int32_t length = 0;
    if (kstv_ui_prompt_text(window, ui_text_c(spanish, "sign_document"),
                            ui_text_c(spanish, "signer_name"), props.author.c_str(), signer,
                            kSignerBytes, &length) != KSTV_OK ||
        length <= 0)
        return;
    const std::string name(signer, std::min(static_cast<size_t>(length), kSignerLimit));

    const char* box_title = ui_text_c(spanish, "digital_signature_title");
    std::vector<uint8_t> bytes;
    // Read again after the dialogs, so the stored digest is that of the bytes present at signing
    // time.
    if (!read_whole_file(path, bytes)) {
        // A file that cannot be read is not signed with the digest of no bytes.
        kstv_ui_message_box(window, box_title, ui_text_c(spanish, "could_not_read_workbook"));
        request_repaint();
        return;
    }
    // The properties are changed in memory first, because save_properties writes them from there.
    // This copy undoes the change when the sidecar cannot be written.
    const DocProperties before = props;
    props.sig_signer = name;
    // Stored as digest_to_hex writes it, the form the later match test compares with, not as the
    // thumbprint text.
    props.sig_hash = digest_to_hex(digest_sha256(bytes.data(), bytes.size()));
    props.sig_when = local_time_text();
    if (!save_properties(path)) {
        props = before;
        kstv_ui_message_box(window, box_title, ui_text_c(spanish, "could_not_write_document"));
        request_repaint();
        return;
    }
    kstv_ui_message_box(window, box_title,
                        (std::string(ui_text_c(spanish, "document_signed_by")) + name).c_str());
    set_status(ui_text(spanish, "document_signed"));
    request_repaint();
}

}  // namespace kestova::calc
