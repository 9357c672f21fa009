// The assistant panel's quick text operations over the whole document (kstv_ai's rule-based
// operations, on the UI thread), "ai.clear", and "rev.translate" through kstv_ai's chat. Results
// go to the panel's chat list; the document is never changed.
#include <string>
#include <vector>

#include "editor_dialogs.hpp"
#include "kstv_ai.h"
#include "kstv_platform/utf8.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// The paragraphs joined by one blank.
std::string whole_text(const TextEditor& e) {
    std::string out;
    for (int32_t p = 0; p < e.paragraph_count(); ++p) {
        if (p > 0) out += ' ';
        out += e.read_paragraph(p);
    }
    return out;
}

void ensure_ai() {
    if (kstv_ai_is_initialized() == 0) {
        kstv_ai_options options{};
        options.abi_version = 1;
        kstv_ai_init(&options, nullptr);
    }
}

// kstv_ai's two-step output: the size first, then the text into a buffer of that size.
template <typename Call>
std::string two_step(Call call) {
    size_t size = 0;
    call(nullptr, &size);
    if (size == 0) return {};
    std::string out(size, '\0');
    if (call(out.data(), &size) != KSTV_OK) return {};
    out.resize(std::min(size, out.size()));
    while (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

}  // namespace

void TextEditor::ai_text_op(int32_t code) {
    if (!ai_panel_visible) ai_panel_visible = true;
    run_text_op(code);
}

void TextEditor::run_text_op(int32_t code) {
    ensure_ai();
    if (code == 6) {
        text_op_result.clear();
        ai_messages.clear();
        retire_assist_job();
        repaint();
        return;
    }
    if (code < 1 || code > 13) return;
    // No attachments are kept by this editor yet, so the operations that put them first see the
    // document alone.
    const std::string input = whole_text(*this);
    const auto op = static_cast<kstv_ai_text_op_kind>(code <= 5 ? code - 1 : code);
    const std::string result = two_step([&](char* out, size_t* size) {
        return kstv_ai_text_op(op, input.c_str(), -1, out, size, nullptr);
    });
    std::string shown;
    switch (code) {
        case 2: shown = result + " palabras en el documento."; break;
        case 7: shown = result + " parrafos."; break;
        case 8: shown = result + " caracteres."; break;
        case 9: shown = "~" + result + " min de lectura."; break;
        case 12: shown = "Palabras clave: " + result; break;
        default: shown = result; break;
    }
    text_op_result = shown;
    ai_messages.push_back({false, shown});
    repaint();
}

void TextEditor::review_translate() {
    if (window == nullptr) return;
    static const std::vector<std::string> kLanguages = {"Espanol", "English", "Portugues", "Francais", "Deutsch",
                                                        "Italiano"};
    const int32_t chosen = list_dialog(*this, tr("translate_to"), kLanguages);
    if (chosen < 0 || chosen >= static_cast<int32_t>(kLanguages.size())) return;
    const std::string& language = kLanguages[static_cast<size_t>(chosen)];
    std::string source = selection_text();
    if (source.empty()) source = whole_text(*this);
    if (source.empty()) {
        say(*this, tr("translate"), tr("no_text_translate"));
        return;
    }
    ensure_ai();
    const std::string instruction = tr("translate_text_lead") + language;
    std::string reply = two_step([&](char* out, size_t* size) {
        return kstv_ai_chat(instruction.c_str(), source.c_str(), out, size, nullptr);
    });
    if (reply.empty()) reply = tr("no_answer");
    std::string preview = source;
    if (preview.size() > 80) preview = preview.substr(0, kstv::platform::utf8_prefix_length(preview, 80)) + "...";
    ai_messages.push_back({true, tr("translate_to_lead") + language + ": \"" + preview + "\""});
    ai_messages.push_back({false, reply});
    ai_panel_visible = true;
    repaint();
}

}  // namespace kestova::writer
