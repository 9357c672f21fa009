// The records of the assistant's work between the UI thread and a worker: one request shared
// with a task (AssistJob, its answer guarded by its mutex), the files attached to the next
// question, and the small measures of the assistant's local operations.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kstv_ui.h"

namespace kestova::slides {

struct AssistJob {
    std::string request;
    std::string context;  // the current slide's non-empty box texts joined by line feeds
    bool spanish = true;
    kstv_ui_window* window = nullptr;  // repainted by the worker and the stream
    std::mutex mutex;                  // guards the three fields below
    std::string answer;
    bool answer_changed = false;
    bool done = false;
};

// The streaming callback of a request (a kstv_text_fn shape): appends the piece to the job's
// answer under its mutex, marks it changed, repaints the job's window; always 1 (go on).
int32_t assist_stream_chunk(const char* piece, void* job);

struct AssistAttachment {
    std::string path;  // never byte-equal between two attachments
    std::string name;  // last component of the path
    std::string text;  // a document's text or a picture's description; may be empty
    bool is_image = false;
};

inline constexpr size_t kMaxAttachments = 6;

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
