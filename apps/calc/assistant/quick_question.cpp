/*
 * Runs one question through two modal prompts: the first collects it, the chat answers it, and the
 * second displays the answer. The tier in the title is worked out separately from the chat call.
 */
#include "quick_question.hpp"

#include <vector>

#include "kstv_ai.h"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr int32_t kQuestionBytes = 1024;

}  // namespace

// Decides from fixed inputs, not from the question; only local_available is looked up.
int32_t assistant_dialog_tier() {
    kstv_ai_cascade_input input{};
    input.agent_confidence = 1.0;
    input.learn_confidence = -1.0;
    input.local_confidence = -1.0;
    input.agent_available = 1;
    input.learn_available = 0;
    input.local_available = kstv_ai_has_local_llm();
    input.cloud_enabled = 0;
    input.cloud_online = 0;
    input.threshold = 0;
    return kstv_ai_cascade_decide(&input, nullptr);
}

void show_assistant_dialog(kstv_ui_window* window, bool spanish, const std::string& selection) {
    if (kstv_ai_is_initialized() == 0) {
        kstv_ai_options options{KSTV_AI_ABI_VERSION, {0, 0, 0}};
        kstv_ai_init(&options, nullptr);
    }
    const char* title = ui_text_c(spanish, "kestova_assistant");
    char question[kQuestionBytes] = {};
    int32_t length = 0;
    if (kstv_ui_prompt_text(window, title, ui_text_c(spanish, "type_question"), "", question,
                            kQuestionBytes, &length) != KSTV_OK ||
        length <= 0)
        return;
    const std::string asked(question, static_cast<size_t>(length));
    const int32_t tier = assistant_dialog_tier();

    const char* context = selection.empty() ? nullptr : selection.c_str();
    size_t size = 0;
    // Called without a buffer to learn the reply's size; the second call fills the buffer, and its
    // status alone decides whether there is an answer.
    kstv_ai_chat(asked.c_str(), context, nullptr, &size, nullptr);
    std::vector<char> reply(size + 1, '\0');
    size_t got = reply.size();
    std::string answer;
    if (kstv_ai_chat(asked.c_str(), context, reply.data(), &got, nullptr) == KSTV_OK) answer.assign(reply.data(), got);
    if (answer.empty()) answer = ui_text_c(spanish, "no_answer");

    const std::string shown_title = fill_ui_text(ui_text(spanish, "answer_from"), {{"tier", kstv_ai_tier_name(tier)}});
    // One byte more than the answer, for the terminator. Whatever the user edits in this box is
    // discarded.
    std::vector<char> buffer(answer.size() + 1, '\0');
    int32_t shown = 0;
    kstv_ui_prompt_text(window, shown_title.c_str(), ui_text_c(spanish, "assistant_result"),
                        answer.c_str(), buffer.data(), static_cast<int32_t>(buffer.size()), &shown);
}

}  // namespace kestova::calc
