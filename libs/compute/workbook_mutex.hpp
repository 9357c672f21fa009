// The mutex under the workbook lock (WorkbookLock): held shared by many threads or by one alone.
//
// A shared hold is one atomic exchange on the holding thread's own slot and a plain store to let
// go, so a load that takes and drops it for each of a million cells pays little; holding it alone
// raises a flag, then waits until every thread's slot is clear. A thread asking to share it while
// the flag is up steps back and waits for the exclusive holder to go, so a waiting exclusive
// holder is not kept out by a stream of sharers.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kestova::compute::internal {

class WorkbookMutex {
public:
    // The process's one such mutex (a thread keeps one slot, for it); never destroyed, so that
    // threads ending at exit may still take their slots out.
    static WorkbookMutex& instance();
    WorkbookMutex(const WorkbookMutex&) = delete;
    WorkbookMutex& operator=(const WorkbookMutex&) = delete;

    // A thread holds it at most once at a time (WorkbookLock keeps nested calls from asking again).
    void lock_shared();
    void unlock_shared();
    void lock();
    void unlock();

    // One thread's slot, on a cache line of its own.
    struct alignas(64) Slot {
        std::atomic<uint32_t> shared{0};
    };

private:
    WorkbookMutex() = default;
    Slot& own_slot();
    void forget_slot(Slot* slot);
    friend struct WorkbookSlotOwner;

    std::mutex exclusive_;               // held by the exclusive holder for as long as it holds
    std::atomic<uint32_t> raised_{0};    // 1 while an exclusive holder holds or waits
    std::mutex slots_mutex_;             // guards slots_
    std::vector<Slot*> slots_;           // every thread that ever shared it and is still alive
};

}  // namespace kestova::compute::internal
