/*
 * Collects answer pieces from a worker for the UI thread; several pieces arriving between two
 * frames are taken as one update.
 */
#include "assistant/streamed_answer.hpp"

namespace kestova::assistant {

uint8_t assist_stream_chunk(const char* piece, void* target) {
    auto* job = static_cast<StreamedAnswer*>(target);
    if (piece == nullptr || job == nullptr) return 1;
    {
        std::lock_guard lock(job->mutex);
        job->answer += piece;
        job->updated = true;
    }
    if (job->window != nullptr) kstv_ui_request_repaint(job->window);
    return 1;
}

bool take_updated_answer(StreamedAnswer& target, std::string& out) {
    std::lock_guard lock(target.mutex);
    if (!target.updated) return false;
    // Hands over the whole answer so far, not just the new pieces, so the caller replaces its text
    // instead of appending.
    out = target.answer;
    target.updated = false;
    return true;
}

}  // namespace kestova::assistant
