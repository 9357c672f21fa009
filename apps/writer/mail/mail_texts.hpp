// Texts the mail-merge commands share.
#pragma once

#include "text_editor.hpp"

namespace kestova::writer {

// Shared so that commands word a missing source the same way; mail_check_errors shows it before
// any field is collected.
inline const char* mail_text_no_source(const TextEditor& e) {
    return e.tr("no_data_source");
}

inline const char* mail_text_no_recipients(const TextEditor& e) {
    return e.tr("no_recipients_use");
}

inline const char* mail_text_all_excluded(const TextEditor& e) {
    return e.tr("every_recipient_excluded");
}

}  // namespace kestova::writer
