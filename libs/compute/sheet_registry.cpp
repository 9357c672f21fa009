// The process-wide registry of sheets: ids, names, lookups and destruction.
#include "fast_thread_local.hpp"
#include "sheet.hpp"
#include "workbook_mutex.hpp"

namespace kestova::compute::internal {

// Hands out sheets by id or name and tracks how each thread holds the workbook lock. Two locks are
// at work: the registry mutex guards the id, name and dependency maps for a short stretch inside
// one function, while the workbook lock can span a whole call and is tracked per thread in
// workbook_hold. An open bulk update keeps its thread's lock shared between calls, with levels
// counted both per thread and in the sheet's bulk_holders. destroy_sheet raises destroy_epoch,
// which outdates the pointers find_sheet_held remembers.
SheetRegistry& registry() {
    static SheetRegistry* r = new SheetRegistry();  // never destroyed: exit-time callers stay safe
    return *r;
}

namespace {

WorkbookMutex& workbook_mutex() { return WorkbookMutex::instance(); }

// Raised by every destruction of a sheet, before the sheet goes.
std::atomic<uint64_t> destroy_epoch{0};

// The sheet this thread looked up last, good while no sheet was destroyed since.
struct LastLookup {
    // Zero marks an empty entry; find_sheet_held turns id 0 away before comparing, so a fresh
    // thread's entry never matches.
    SheetId id = 0;
    Sheet* sheet = nullptr;
    uint64_t epoch = 0;
};
KSTV_FAST_THREAD_LOCAL LastLookup last_lookup;

}  // namespace

// How this thread holds the workbook lock: 0 not at all, 1 shared, 2 exclusive. It must change
// with every lock and unlock, because release picks its unlock from it.
KSTV_FAST_THREAD_LOCAL int workbook_hold = 0;
KSTV_FAST_THREAD_LOCAL int32_t bulk_hold_levels = 0;
// True between two calls of an open bulk update, when the lock is held but no call owns it.
KSTV_FAST_THREAD_LOCAL bool bulk_hold_resting = false;

void WorkbookLock::acquire(bool exclusive) {
    if (workbook_hold != 0) {
        if (!bulk_hold_resting) return;  // inside another call: it keeps what it holds
        // The first call since the thread's bulk update left the lock shared.
        bulk_hold_resting = false;
        owner_ = true;
        if (exclusive) make_exclusive();
        return;
    }
    if (exclusive) workbook_mutex().lock();
    else workbook_mutex().lock_shared();
    workbook_hold = exclusive ? 2 : 1;
    owner_ = true;
}

void WorkbookLock::release() {
    if (bulk_hold_levels > 0) {
        // A bulk update of this thread is open: the lock stays shared until it ends.
        if (workbook_hold == 2) {
            // Going from exclusive to shared leaves a moment without a hold, in which another
            // thread may write.
            workbook_mutex().unlock();
            workbook_hold = 0;
            workbook_mutex().lock_shared();
            workbook_hold = 1;
        }
        // Lets the next acquire on this thread take over as owner instead of counting as nested.
        bulk_hold_resting = true;
        return;
    }
    if (workbook_hold == 2) workbook_mutex().unlock();
    else workbook_mutex().unlock_shared();
    workbook_hold = 0;
}

void WorkbookLock::make_exclusive() {
    // Only the owning call may change the mode; for a nested call this does nothing.
    if (!owner_ || workbook_hold == 2) return;
    // The shared hold goes first, since an exclusive lock waits for sharers, this thread among
    // them. Another writer may get in between, so anything read before must be read again.
    workbook_mutex().unlock_shared();
    workbook_hold = 0;
    workbook_mutex().lock();
    workbook_hold = 2;
}

namespace {

// The address of a thread-local differs between running threads, so it serves as a key for the
// calling one.
const void* thread_token() { return &bulk_hold_levels; }

// The pointer goes into bulk_holders and is good only until that vector next changes.
std::pair<const void*, int32_t>* own_levels(Sheet& sheet) {
    for (auto& h : sheet.bulk_holders)
        if (h.first == thread_token()) return &h;
    return nullptr;
}

}  // namespace

void WorkbookLock::bulk_level_opened(Sheet& sheet) {
    if (auto* h = own_levels(sheet)) ++h->second;
    else sheet.bulk_holders.emplace_back(thread_token(), 1);
    ++bulk_hold_levels;
}

void WorkbookLock::bulk_level_closed(Sheet& sheet) {
    auto* h = own_levels(sheet);
    if (!h) return;  // another thread's level: its hold stays until it closes one of its own
    // The entry goes when its count reaches zero; the pointer difference gives its index.
    if (--h->second == 0) sheet.bulk_holders.erase(sheet.bulk_holders.begin() + (h - sheet.bulk_holders.data()));
    --bulk_hold_levels;
}

void WorkbookLock::bulk_levels_dropped(Sheet& sheet) {
    auto* h = own_levels(sheet);
    if (!h) return;
    // Takes off all of this thread's levels on the sheet at once: with 3 open and 2 of them here,
    // 1 remains. The lock itself is left to release.
    bulk_hold_levels -= h->second;
    sheet.bulk_holders.erase(sheet.bulk_holders.begin() + (h - sheet.bulk_holders.data()));
}

namespace {

struct SpareWalkBuffers {
    static constexpr size_t kKept = 4;
    std::mutex mutex;
    std::vector<WalkBuffers> kept;
};
SpareWalkBuffers& spare_walk_buffers() {
    static SpareWalkBuffers* spares = new SpareWalkBuffers();  // never destroyed, like the registry
    return *spares;
}

}  // namespace

WalkBuffers take_spare_walk_buffers() {
    SpareWalkBuffers& spares = spare_walk_buffers();
    std::lock_guard<std::mutex> lock(spares.mutex);
    if (spares.kept.empty()) return WalkBuffers();
    WalkBuffers b = std::move(spares.kept.back());
    spares.kept.pop_back();
    return b;
}

void keep_spare_walk_buffers(WalkBuffers&& buffers) {
    // Buffers that never grew save no allocation, so they take no slot.
    if (buffers.nodes.capacity() == 0) return;
    buffers.clear_walk();
    SpareWalkBuffers& spares = spare_walk_buffers();
    std::lock_guard<std::mutex> lock(spares.mutex);
    // Past kKept sets the buffers are not stored, which bounds the memory held here.
    if (spares.kept.size() < SpareWalkBuffers::kKept) spares.kept.push_back(std::move(buffers));
}

SheetId create_sheet() {
    SheetRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    const SheetId id = reg.next_id++;
    reg.by_handle.emplace(id, std::make_shared<Sheet>(id));
    return id;
}

// The caller must already hold the registry mutex; find_sheet would lock it a second time, which
// std::mutex does not allow.
SheetPtr find_sheet_locked(SheetId id) {
    auto& m = registry().by_handle;
    auto it = m.find(id);
    return it == m.end() ? nullptr : it->second;
}

SheetPtr find_sheet(SheetId id) {
    if (id == 0) return nullptr;
    std::lock_guard<std::mutex> lock(registry().mutex);
    return find_sheet_locked(id);
}

Sheet* find_sheet_held(SheetId id) {
    if (id == 0) return nullptr;
    // Read before the map is searched. If a destruction comes in between, say from 5 to 6, the
    // entry is stored with 5 and the next call searches again.
    const uint64_t epoch = destroy_epoch.load(std::memory_order_acquire);
    if (last_lookup.id == id && last_lookup.epoch == epoch) return last_lookup.sheet;
    Sheet* found = nullptr;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        auto& m = registry().by_handle;
        auto it = m.find(id);
        if (it != m.end()) found = it->second.get();
    }
    // A miss is not remembered, because creating a sheet does not raise the epoch. The plain
    // pointer owns nothing, so the caller must see that the sheet stays alive.
    if (found) last_lookup = LastLookup{id, found, epoch};
    return found;
}

SheetPtr sheet_by_name(const std::string& lower_name) {
    SheetRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    auto it = reg.by_name.find(lower_name);
    if (it == reg.by_name.end()) return nullptr;
    return find_sheet_locked(it->second);
}

std::vector<SheetPtr> all_sheets() {
    SheetRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    std::vector<SheetPtr> out;
    out.reserve(reg.by_handle.size());
    for (auto& [id, s] : reg.by_handle) out.push_back(s);
    return out;
}

void destroy_sheet(SheetId id) {
    SheetPtr doomed;  // released after the registry mutex, outside every lock
    {
        SheetRegistry& reg = registry();
        std::lock_guard<std::mutex> lock(reg.mutex);
        auto it = reg.by_handle.find(id);
        if (it != reg.by_handle.end()) {
            destroy_epoch.fetch_add(1, std::memory_order_acq_rel);
            doomed = std::move(it->second);
            reg.by_handle.erase(it);
        }
        auto n = reg.name_of.find(id);
        if (n != reg.name_of.end()) {
            auto b = reg.by_name.find(n->second);
            // A later sheet may have taken the same name: if 3 and then 5 are named "sales",
            // by_name holds 5, and destroying 3 must leave that entry.
            if (b != reg.by_name.end() && b->second == id) reg.by_name.erase(b);
            reg.name_of.erase(n);
        }
        for (auto e = reg.cross_sheet_dependents.begin(); e != reg.cross_sheet_dependents.end();) {
            if (e->first.sheet == id) {
                e = reg.cross_sheet_dependents.erase(e);
                continue;
            }
            for (auto d = e->second.begin(); d != e->second.end();) {
                if (d->sheet == id) d = e->second.erase(d);
                else ++d;
            }
            if (e->second.empty()) e = reg.cross_sheet_dependents.erase(e);
            else ++e;
        }
        auto& ranges = reg.cross_range_dependents;
        for (size_t i = 0; i < ranges.size();) {
            if (ranges[i].precedent_sheet == id || ranges[i].dependent.sheet == id) {
                // The last edge fills the gap and i stays put, so the moved edge is tested too.
                // The order of the edges is not kept.
                ranges[i] = ranges.back();
                ranges.pop_back();
            } else {
                ++i;
            }
        }
    }
}

void set_sheet_name(SheetId id, const std::string& name) {
    const std::string lower = to_lower(name);
    std::string old;
    {
        SheetRegistry& reg = registry();
        std::lock_guard<std::mutex> lock(reg.mutex);
        auto n = reg.name_of.find(id);
        if (n != reg.name_of.end()) {
            old = n->second;
            auto b = reg.by_name.find(n->second);
            if (b != reg.by_name.end() && b->second == id) reg.by_name.erase(b);
            reg.name_of.erase(n);
        }
        if (!lower.empty()) {
            reg.by_name[lower] = id;
            reg.name_of[id] = lower;
        }
    }
    // Formulas writing either name now read another sheet (or none): give them their edges.
    if (!lower.empty()) refresh_sheet_name_users(lower);
    // A rename that changes only case, such as "Sales" to "SALES", keeps the lower-case name and
    // needs one refresh. Both refreshes run with the registry mutex released.
    if (!old.empty() && old != lower) refresh_sheet_name_users(old);
}

}  // namespace kestova::compute::internal
