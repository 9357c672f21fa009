// The Help tab: About, and the help, training and feedback links, opened through shell_open.
// The site and the mailbox are build settings (KSTV_WRITER_HELP_SITE, KSTV_WRITER_FEEDBACK_MAIL).
#include "text_editor.hpp"

#ifndef KSTV_WRITER_HELP_SITE
#define KSTV_WRITER_HELP_SITE "https://kestova.org"
#endif
#ifndef KSTV_WRITER_FEEDBACK_MAIL
#define KSTV_WRITER_FEEDBACK_MAIL "feedback@kestova.org"
#endif

namespace kestova::writer {

namespace {

void open_and_say(const TextEditor& e, const std::string& address, const char* title, const char* text) {
    e.shell_open(address.c_str());
    if (e.window != nullptr) kstv_ui_message_box(e.window, title, text);
}

}  // namespace

void TextEditor::show_about() {
    if (window == nullptr) return;
    kstv_ui_message_box(window, tr("About", "Acerca de"),
                        tr("Kestova Writer\nPreview build: features may still change.",
                           "Kestova Writer\nVersion preliminar: las funciones aun pueden cambiar."));
}

void TextEditor::open_help() {
    open_and_say(*this, std::string(KSTV_WRITER_HELP_SITE) + "/help/writer", tr("Help", "Ayuda"),
                 tr("Opened help in your browser.", "Se abrio la ayuda en tu navegador."));
}

void TextEditor::open_training() {
    open_and_say(*this, std::string(KSTV_WRITER_HELP_SITE) + "/training/writer", tr("Training", "Capacitacion"),
                 tr("Opened training in your browser.", "Se abrio la guia en tu navegador."));
}

void TextEditor::open_feedback() {
    open_and_say(*this, std::string("mailto:") + KSTV_WRITER_FEEDBACK_MAIL + "?subject=Kestova%20Writer%20Feedback",
                 tr("Feedback", "Comentarios"), tr("Email client opened.", "Se abrio el cliente de correo."));
}

}  // namespace kestova::writer
