/*
 * Maps an operation number to one text function and returns its result as a string, with counts
 * written in decimal. The summary is the one case with two sources: it asks the shared model first
 * and falls back to picking sentences from the text. The other cases depend on the text alone.
 */
#include "operations.hpp"

#include "kstv_ai.h"
#include "shared_model.hpp"
#include "text_ops.hpp"

namespace kestova::ai {

namespace {

constexpr std::size_t kKeywordCount = 8;
constexpr std::size_t kSummarySentences = 3;
constexpr int32_t kSummaryTokens = 130;
constexpr std::string_view kSummaryInstruction = "Conclusion ejecutiva (3 oraciones, tono profesional):\n";

// An empty answer covers a missing model, a failed run and an answer that is too short, so each of
// them leads to the extractive summary.
std::string executive_summary(std::string_view text) {
    std::string answer = local_generate(kSummaryInstruction, text, kSummaryTokens);
    if (!answer.empty()) return answer;
    return extractive_summary(text, kSummarySentences);
}

}  // namespace

std::optional<std::string> compute_text_op(int32_t op, std::string_view text) {
    switch (op) {
        case KSTV_AI_OP_SUMMARY: return executive_summary(text);
        case KSTV_AI_OP_WORD_COUNT: return std::to_string(count_words(text));
        case KSTV_AI_OP_UPPER: return to_upper_latin1(text);
        case KSTV_AI_OP_LOWER: return to_lower_latin1(text);
        case KSTV_AI_OP_TITLE: return to_title_case(text);
        case KSTV_AI_OP_COLLAPSE_SPACES: return collapse_spaces(text);
        case KSTV_AI_OP_SENTENCE_COUNT: return std::to_string(split_sentences(text).size());
        case KSTV_AI_OP_PARAGRAPH_COUNT: return std::to_string(count_paragraphs(text));
        case KSTV_AI_OP_CHAR_COUNT: return std::to_string(count_code_points(text));
        case KSTV_AI_OP_READING_MINUTES: return std::to_string(reading_minutes(text, kWordsPerMinute));
        case KSTV_AI_OP_SENTENCE_CASE: return to_sentence_case(text);
        case KSTV_AI_OP_BULLETS: return make_bullets(text);
        case KSTV_AI_OP_KEYWORDS: return extract_keywords(text, kKeywordCount);
        case KSTV_AI_OP_OUTLINE: return make_outline(text);
        // An empty optional marks an unknown number; an empty string is a valid result, such as
        // upper-casing an empty text.
        default: return std::nullopt;
    }
}

}  // namespace kestova::ai
