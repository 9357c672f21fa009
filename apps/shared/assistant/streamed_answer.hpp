// The part of an assistant job that a streamed answer is written into: shared by the UI thread,
// which takes the answer when it paints, and the worker, whose stream callback appends to it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "kstv_ui.h"

namespace kestova::assistant {

struct StreamedAnswer {
    kstv_ui_window* window = nullptr;  // repainted when the answer grows; set before the job starts
    std::mutex mutex;                  // guards `answer` and `updated`
    std::string answer;
    bool updated = false;  // the answer changed and the UI thread has not taken it yet
};

// The kstv_text_fn of a request, `target` a StreamedAnswer: appends the piece under the mutex,
// marks it updated and then (unlocked) repaints the window. Always 1: a generation is never
// stopped here, so a cancelled request only keeps its answer from being shown. Null pieces or
// targets do nothing.
uint8_t assist_stream_chunk(const char* piece, void* target);

// Moves a changed answer into `out` (copying it, clearing `updated`); false when nothing changed.
bool take_updated_answer(StreamedAnswer& target, std::string& out);

}  // namespace kestova::assistant
