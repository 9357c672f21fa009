// The workbook lock's mutex: per-thread slots for shared holders, a flag and a mutex for the
// exclusive one.
#include "workbook_mutex.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "fast_thread_local.hpp"

namespace kestova::compute::internal {

namespace {

KSTV_FAST_THREAD_LOCAL WorkbookMutex::Slot* thread_slot = nullptr;

}  // namespace

// Takes the thread's slot out of the list when the thread ends.
struct WorkbookSlotOwner {
    WorkbookMutex* mutex = nullptr;
    ~WorkbookSlotOwner() {
        if (mutex && thread_slot) mutex->forget_slot(thread_slot);
        thread_slot = nullptr;
    }
};

namespace {

thread_local WorkbookSlotOwner slot_owner;

}  // namespace

WorkbookMutex& WorkbookMutex::instance() {
    static WorkbookMutex* m = new WorkbookMutex();
    return *m;
}

WorkbookMutex::Slot& WorkbookMutex::own_slot() {
    if (thread_slot) return *thread_slot;
    auto* slot = new Slot();
    {
        std::lock_guard<std::mutex> lock(slots_mutex_);
        slots_.push_back(slot);
    }
    slot_owner.mutex = this;
    thread_slot = slot;
    return *slot;
}

void WorkbookMutex::forget_slot(Slot* slot) {
    {
        std::lock_guard<std::mutex> lock(slots_mutex_);
        slots_.erase(std::remove(slots_.begin(), slots_.end(), slot), slots_.end());
    }
    delete slot;
}

void WorkbookMutex::lock_shared() {
    Slot& slot = own_slot();
    for (;;) {
        // The slot goes up before the flag is read, and the exclusive holder raises the flag before
        // it reads the slots: one of the two sees the other.
        slot.shared.store(1, std::memory_order_seq_cst);
        if (raised_.load(std::memory_order_seq_cst) == 0) return;
        slot.shared.store(0, std::memory_order_release);
        std::lock_guard<std::mutex> wait(exclusive_);  // until the exclusive holder lets go
    }
}

void WorkbookMutex::unlock_shared() { thread_slot->shared.store(0, std::memory_order_release); }

void WorkbookMutex::lock() {
    exclusive_.lock();
    raised_.store(1, std::memory_order_seq_cst);
    // Shared holds last one call each: wait for them by looking again, first at once, then
    // giving the processor away, then sleeping a little longer each time.
    std::lock_guard<std::mutex> lock(slots_mutex_);
    for (Slot* slot : slots_) {
        for (int round = 0; slot->shared.load(std::memory_order_seq_cst) != 0; ++round) {
            if (round < 64) continue;
            if (round < 128) std::this_thread::yield();
            else std::this_thread::sleep_for(std::chrono::microseconds(std::min(round - 127, 200)));
        }
    }
}

void WorkbookMutex::unlock() {
    raised_.store(0, std::memory_order_release);
    exclusive_.unlock();
}

}  // namespace kestova::compute::internal
