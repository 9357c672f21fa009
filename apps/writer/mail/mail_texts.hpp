// Texts the mail-merge commands share.
#pragma once

#include "text_editor.hpp"

namespace kestova::writer {

inline const char* mail_text_no_source(const TextEditor& e) {
    return e.tr("No data source. Use Select Recipients (CSV) first.",
                "Sin origen de datos. Usa Seleccionar destinatarios (CSV) primero.");
}

inline const char* mail_text_no_recipients(const TextEditor& e) {
    return e.tr("No recipients. Use Select Recipients (CSV) first.",
                "Sin destinatarios. Usa Seleccionar destinatarios (CSV) primero.");
}

inline const char* mail_text_all_excluded(const TextEditor& e) {
    return e.tr("Every recipient is excluded (Edit Recipient List).",
                "Todos los destinatarios estan excluidos (Editar lista).");
}

}  // namespace kestova::writer
