// The assistant panel's one-line composer: typing and editing keys while it has the focus, and
// submitting a request (added to the conversation with a placeholder for the answer, its context
// built from the attachments and the document's text, the background request started).
#include "text_bytes.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

constexpr int32_t kVkBack = 8, kVkEnter = 13, kVkEscape = 27;

// Strips blanks and tabs at both ends but newlines only at the end. Text of nothing but these
// characters gives an empty string.
std::string trimmed_request(const std::string& text) {
    const size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const size_t b = text.find_last_not_of(" \t\n");
    return b == std::string::npos || b < a ? std::string() : text.substr(a, b - a + 1);
}

}  // namespace

void TextEditor::composer_ask(const std::string& text) {
    ai_panel_visible = true;
    composer_focused = true;
    composer_text = text;
    composer_submit();
}

void TextEditor::composer_set_text(const std::string& text) {
    ai_panel_visible = true;
    composer_focused = true;
    composer_text = text;
    repaint();
}

// Returns whether the composer took the input. With the focus, control characters and 127 are
// swallowed without being added; Enter and Backspace act through composer_on_key.
bool TextEditor::composer_on_char(uint32_t code_unit) {
    if (!composer_focused) return false;
    if (code_unit < 32 || code_unit == 127) return true;
    composer_text += text_bytes::utf8_of(code_unit);
    repaint();
    return true;
}

// While the composer has the focus every key counts as handled, even those it ignores.
bool TextEditor::composer_on_key(int32_t key) {
    if (!composer_focused) return false;
    switch (key) {
    case kVkEnter: composer_submit(); break;
    case kVkEscape:
        composer_focused = false;
        repaint();
        break;
    case kVkBack:
        if (!composer_text.empty()) {
            // Removes one whole UTF-8 character: for the two bytes C3 B1 the loop drops B1, and
            // the line after it drops the lead byte C3.
            while (!composer_text.empty() && text_bytes::is_continuation(static_cast<unsigned char>(composer_text.back())))
                composer_text.pop_back();
            if (!composer_text.empty()) composer_text.pop_back();
        }
        repaint();
        break;
    default: break;
    }
    return true;
}

// A blank request does nothing and leaves the typed text in place.
void TextEditor::composer_submit() {
    const std::string request = trimmed_request(composer_text);
    if (request.empty()) return;
    composer_text.clear();
    ai_messages.push_back({true, request});
    ai_follow = true;
    // The attachments go ahead of the document's text, separated by a newline.
    const std::string text = document_text(), attached = attachments_context();
    const std::string context = attached.empty() ? text : attached + "\n" + text;
    // Taken before the push, so it is the placeholder's index. start_assist_job reads it, and also
    // the busy flag set below, so both must be in place before that call.
    answer_index = static_cast<int64_t>(ai_messages.size());
    ai_messages.push_back({false, tr("thinking_more")});
    ai_busy = true;
    // The cloud is used only if the chosen model's name begins with "Nube".
    const bool cloud = ai_model_choice.size() >= 4 && ai_model_choice.compare(0, 4, "Nube") == 0;
    start_assist_job(request, context, cloud);
    repaint();
}

std::string TextEditor::attachments_context() const { return assistant::attachments_context(attachments, is_spanish()); }

void TextEditor::ai_attach_file(const std::string& file) {
    if (assistant::add_attachment(attachments, file, is_spanish())) repaint();
}

}  // namespace kestova::writer
