// The records of the assistant's work between the UI thread and a worker: one request shared
// with a task (AssistJob, its answer guarded by its mutex), the files attached to the next
// question, and the small measures of the assistant's local operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assistant/attachments.hpp"
#include "assistant/streamed_answer.hpp"
#include "kstv_ui.h"

namespace kestova::slides {

// One request: what was asked, with the answer streamed into the shared part (window, mutex,
// answer, updated). Held by the main window and the task that runs it; the later owner frees it.
struct AssistJob : assistant::StreamedAnswer {
    std::string request;  // the attachments' context followed by the question
    std::string context;  // the current slide's non-empty box texts joined by line feeds
    bool spanish = true;  // the UI language when asked
};

// A file attached to the next questions: its text or picture description read once, when added.
using AssistAttachment = assistant::Attachment;
inline constexpr size_t kMaxAttachments = assistant::max_attachments;

// One phase of the demonstration deck's schedule.
struct PhaseSpan {
    int32_t activities = 0;
    int32_t first_start = 9999;
    int32_t last_finish = 0;
};

struct WordCount {
    std::string word;
    int32_t count = 0;
};

// WCAG 2.0 relative luminance and contrast ratio (alpha ignored).
double srgb_to_linear(uint32_t channel);
double relative_luminance(uint32_t argb);
double contrast_ratio(uint32_t a, uint32_t b);

// Counts `word` (4 bytes or more) in first-seen order and empties it.
void count_word(std::string& word, std::vector<WordCount>& counts);

// index x step + base, in single precision.
struct LinearPosition {
    float base = 0.05f, step = 0.094f;
    float operator()(int32_t index) const { return static_cast<float>(index) * step + base; }
};

}  // namespace kestova::slides
