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
    kstv_ui_message_box(window, tr("about"), tr("kestova_writer_preview"));
}

void TextEditor::open_help() {
    open_and_say(*this, std::string(KSTV_WRITER_HELP_SITE) + "/help/writer", tr("help"), tr("opened_help_your"));
}

void TextEditor::open_training() {
    open_and_say(*this, std::string(KSTV_WRITER_HELP_SITE) + "/training/writer", tr("training"),
                 tr("opened_training_your"));
}

void TextEditor::open_feedback() {
    open_and_say(*this, std::string("mailto:") + KSTV_WRITER_FEEDBACK_MAIL + "?subject=Kestova%20Writer%20Feedback",
                 tr("feedback"), tr("email_client_opened"));
}

}  // namespace kestova::writer
