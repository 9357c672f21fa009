// The heap payloads handed to tasks as their user pointer. A queued task that is cancelled never
// runs, so it never frees its payload: the payloads are kept here until the task function or the
// submitter takes them back, whichever comes first (each is taken exactly once), and those never
// taken are freed at process exit.
#pragma once

#include <algorithm>
#include <list>
#include <memory>
#include <mutex>

namespace kestova::assistant {

template <class Payload>
class TaskPayloads {
public:
    // Keeps the payload; the pointer to pass as the task's user pointer.
    Payload* keep(std::unique_ptr<Payload> payload) {
        std::lock_guard lock(lock_);
        kept_.push_back(std::move(payload));
        return kept_.back().get();
    }
    // The payload behind `user`, now the caller's; null when it was taken already.
    std::unique_ptr<Payload> take(const void* user) {
        std::lock_guard lock(lock_);
        const auto it = std::find_if(kept_.begin(), kept_.end(), [user](const auto& p) { return p.get() == user; });
        if (it == kept_.end()) return nullptr;
        std::unique_ptr<Payload> owned = std::move(*it);
        kept_.erase(it);
        return owned;
    }

private:
    std::mutex lock_;
    std::list<std::unique_ptr<Payload>> kept_;
};

}  // namespace kestova::assistant
