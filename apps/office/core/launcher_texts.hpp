// The launcher's own texts, from the UI-string file "<resources>/i18n/office/<lang>.json"
// (object "launcher", key to text). Placeholders in braces ("{name}") are filled by `format`. A
// text missing from the file shows its key, so a gap is seen rather than hidden.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <utility>

namespace kestova::shell {

// Every key of the "launcher" object.
#define KSTV_LAUNCHER_TEXTS(X) \
    X(password_title_repeat) X(password_label_repeat) X(password_caption) X(password_empty) \
    X(password_too_short) X(password_too_long) X(password_differ) X(encrypt_prompt_title) \
    X(encrypt_prompt_label) X(finish_prompt_title) X(finish_prompt_label) X(decrypt_prompt_title) \
    X(password_label) X(open_prompt_title) X(encrypt_caption) X(decrypt_caption) X(open_caption) \
    X(encrypt_done) X(encrypt_nothing) X(encrypt_left_plain) X(encrypt_links) X(encrypt_cancelled) \
    X(decrypt_done) X(decrypt_left_encrypted) X(decrypt_cancelled) X(wrong_password) X(finish_wrong_password) \
    X(open_failed) X(files_one) X(files_many) X(folders_one) X(folders_many) X(reason_taken) \
    X(reason_wrong_password) X(reason_bad_format) X(reason_unreadable) X(reason_too_large) \
    X(reason_write_failed) X(reason_source_kept) X(reason_failed) X(reason_folder_unreadable) \
    X(pass_encrypting) X(pass_decrypting) X(pass_running) X(pass_open_documents) X(pass_partial) \
    X(menu_finish) X(copy_prompt_title) X(copy_ask_label) X(copy_saved) X(copy_kept) X(copy_source_gone) \
    X(copy_write_failed) X(delete_caption) X(delete_contents) X(delete_encrypted) X(delete_question) \
    X(delete_no) X(delete_yes) X(delete_failed) X(new_folder_title) X(new_folder_label) X(rename_title) \
    X(rename_label) X(rename_caption) X(rename_empty) X(rename_invalid) X(rename_taken) X(rename_failed) \
    X(new_folder_failed) X(paste_caption) X(paste_failed) X(items_one) X(items_many) X(paste_into_itself) \
    X(paste_link) X(paste_missing) X(paste_too_long) X(paste_no_name) X(paste_copy_failed) X(paste_image_bad) \
    X(folder_unreadable) X(folder_card) X(folder_up) X(recent_caption) X(recent_gone) X(model_changed) \
    X(menu_cut) X(menu_copy) X(menu_shortcut) X(menu_rename) X(menu_encrypt) X(menu_decrypt) X(menu_delete) \
    X(menu_properties) X(menu_paste) X(folder_empty_title) X(folder_empty_detail)

enum class Text : int {
#define KSTV_TEXT_ENUM(key) key,
    KSTV_LAUNCHER_TEXTS(KSTV_TEXT_ENUM)
#undef KSTV_TEXT_ENUM
    count
};

class LauncherTexts {
public:
    // Reads the file of `lang` under `resource_dir` (missing or bad: every text shows its key,
    // and the reason is logged).
    void load(const std::string& resource_dir, const std::string& lang);

    const std::string& get(Text t) const { return texts_[static_cast<std::size_t>(t)]; }
    // The text with each "{name}" of `values` replaced; unknown placeholders stay.
    std::string format(Text t, std::initializer_list<std::pair<const char*, std::string>> values) const;

    static const char* key(Text t);

private:
    std::array<std::string, static_cast<std::size_t>(Text::count)> texts_;
};

}  // namespace kestova::shell
