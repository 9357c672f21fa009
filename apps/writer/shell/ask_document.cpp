/*
 * Takes one question from the user and shows the answer together with the tier's name. The
 * question comes from a prompt, the context is the text of all paragraphs, and the answer is
 * fetched in two calls, first its length and then its bytes. The tier is worked out separately and
 * appears just in the title; it is not passed to the chat call. The document is read and never
 * written.
 */
#include "ask_document.hpp"

#include <algorithm>
#include <vector>

#include "kstv_ai.h"
#include "ui_language.hpp"

namespace kestova::writer {

namespace {

constexpr int32_t kQuestionBytes = 1024;

}  // namespace

int32_t assistant_tier() {
    kstv_ai_cascade_input input{};
    // The agent enters with full confidence, while the learned store and the cloud are switched
    // off. The presence of a local model is the one input that can vary, and its confidence stays
    // at -1.
    input.agent_confidence = 1.0;
    input.agent_available = 1;
    input.learn_confidence = -1.0;
    input.learn_available = 0;
    input.local_confidence = -1.0;
    input.local_available = kstv_ai_has_local_llm() != 0 ? 1 : 0;
    input.cloud_enabled = 0;
    input.cloud_online = 0;
    input.threshold = 0;
    return kstv_ai_cascade_decide(&input, nullptr);
}

std::string document_plain_text(kstv_text_document* document) {
    std::string text;
    if (document == nullptr) return text;
    const int32_t count = kstv_text_document_paragraph_count(document);
    for (int32_t p = 0; p < count; ++p) {
        const int64_t size = kstv_text_document_paragraph_size(document, p);
        if (size > 0) {
            std::string bytes(static_cast<size_t>(size), '\0');
            // Capacity on the way in, length on the way out; the text is cut to the smaller of the
            // two.
            size_t io = static_cast<size_t>(size);
            if (kstv_text_document_paragraph_read(document, p, bytes.data(), &io, nullptr) == KSTV_OK) {
                bytes.resize(std::min(io, bytes.size()));
                text += bytes;
            }
        }
        // The separator does not depend on whether the paragraph gave any text: "a", an empty
        // paragraph and "b" become "a", two spaces and "b". None follows the last paragraph.
        if (p + 1 < count) text += ' ';
    }
    return text;
}

void ask_about_document(kstv_ui_window* window, kstv_text_document* document, bool spanish) {
    if (window == nullptr) return;
    if (kstv_ai_is_initialized() == 0) {
        kstv_ai_options options{};
        options.abi_version = KSTV_AI_ABI_VERSION;
        kstv_ai_init(&options, nullptr);
    }
    char question[kQuestionBytes] = {};
    int32_t length = 0;
    // Leaving here comes before the document is read and the chat is called, so a cancelled
    // question costs neither.
    if (kstv_ui_prompt_text(window, ui_c_text(spanish, "kestova_assistant"), ui_c_text(spanish, "what_do_you"),
                            "", question, kQuestionBytes, &length) != KSTV_OK ||
        length <= 0)
        return;
    const int32_t tier = assistant_tier();
    const std::string context = document_plain_text(document);
    size_t needed = 0;
    kstv_ai_chat(question, context.c_str(), nullptr, &needed, nullptr);
    // One byte more than the reported length, and the copy below stops short of the last byte, so
    // the closing zero is never taken into the answer.
    std::vector<char> buffer(needed + 1, '\0');
    size_t got = buffer.size();
    std::string answer;
    if (kstv_ai_chat(question, context.c_str(), buffer.data(), &got, nullptr) == KSTV_OK)
        answer.assign(buffer.data(), std::min(got, buffer.size() - 1));
    // Covers a failed call as well as an answer without text.
    if (answer.empty()) answer = ui_c_text(spanish, "no_answer");
    // The translated text supplies the opening bracket, so each language's entry for "answer" has
    // to end with one.
    const std::string title = std::string(ui_c_text(spanish, "answer")) + kstv_ai_tier_name(tier) + ")";
    // The prompt serves as a viewer with the answer as its starting text. It needs a buffer to
    // write back to, sized for the answer and its closing zero; what it returns is not used.
    std::vector<char> shown(answer.size() + 1, '\0');
    int32_t shown_length = 0;
    kstv_ui_prompt_text(window, title.c_str(), ui_c_text(spanish, "assistant_result_label"),
                        answer.c_str(), shown.data(), static_cast<int32_t>(shown.size()), &shown_length);
}

}  // namespace kestova::writer
