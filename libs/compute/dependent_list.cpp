// Dependent lists with O(1) insertion and removal.
#include "dependent_list.hpp"

namespace kestova::compute::internal {

// Keeps keyed entries in one of three forms: none, one held inline, or a heap vector once a second
// arrives. A find over more than 16 entries builds a hash table of places, which append_unlisted
// and erase then keep in step with the vector. Both insert and erase search first and so may
// trigger that build. A vector that shrinks to one entry stays on the heap until it empties.
DependentList::Places::Places(size_t count) {
    // Doubling from 16 keeps the slot count a power of two, as the masks need; 17 keys get 64
    // slots.
    size_t n = 16;
    while (n < count * 2) n *= 2;
    slots_.resize(n);
}

uint32_t DependentList::Places::find(int64_t key) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = home(key);; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        // Every probe ends here at the latest for a missing key, because set leaves at least half
        // the slots empty.
        if (s.place == kNone) return kNone;
        if (s.key == key) return s.place;
    }
}

void DependentList::Places::set(int64_t key, uint32_t place) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    // Taken after grow, which changes the slot count and every home.
    const size_t mask = slots_.size() - 1;
    size_t i = home(key);
    for (; slots_[i].place != kNone; i = (i + 1) & mask)
        if (slots_[i].key == key) {
            slots_[i].place = place;
            return;
        }
    slots_[i] = Slot{key, place};
    ++used_;
}

void DependentList::Places::erase(int64_t key) {
    const size_t mask = slots_.size() - 1;
    size_t i = home(key);
    for (;; i = (i + 1) & mask) {
        if (slots_[i].place == kNone) return;
        if (slots_[i].key == key) break;
    }
    // Moves back the entries after the hole that may no longer be reached past it.
    for (size_t j = (i + 1) & mask; slots_[j].place != kNone; j = (j + 1) & mask) {
        // With 16 slots, a hole at 14 and an entry at 1, home 15 stays, but home 13 moves: its
        // probe would stop at the hole.
        const size_t h = home(slots_[j].key);
        // The entry at j stays when its home lies cyclically in (i, j].
        const bool stays = i <= j ? (h > i && h <= j) : (h > i || h <= j);
        if (stays) continue;
        slots_[i] = slots_[j];
        i = j;
    }
    slots_[i] = Slot{};
    --used_;
}

void DependentList::Places::grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    // The set calls below count each key again.
    used_ = 0;
    for (const Slot& s : old)
        if (s.place != kNone) set(s.key, s.place);
}

size_t DependentList::find(int64_t key) const {
    More* const m = more();
    if (m && !m->position && m->items.size() > kSearchLimit) {
        auto position = std::make_unique<Places>(m->items.size());
        for (size_t i = 0; i < m->items.size(); ++i) position->set(m->items[i].key, static_cast<uint32_t>(i));
        m->position = std::move(position);
    }
    if (m && m->position) {
        const uint32_t place = m->position->find(key);
        // A missing key gives size(), as the linear search does.
        return place == Places::kNone ? size() : place;
    }
    const Dependent* items = begin();
    const size_t n = size();
    for (size_t i = 0; i < n; ++i)
        if (items[i].key == key) return i;
    return n;
}

bool DependentList::insert(int64_t key, Cell* cell) {
    if (find(key) != size()) return false;
    append_unlisted(key, cell);
    return true;
}

void DependentList::append_unlisted(int64_t key, Cell* cell) {
    if (more_ == 0) {
        one_ = Dependent{key, cell};
        more_ = 1;
        return;
    }
    More* m = more();
    if (!m) {
        auto made = std::make_unique<More>();
        made->items.reserve(2);
        made->items.push_back(one_);
        m = made.release();
        more_ = reinterpret_cast<uintptr_t>(m);
    }
    m->items.push_back(Dependent{key, cell});
    if (m->position) m->position->set(key, static_cast<uint32_t>(m->items.size() - 1));
}

void DependentList::erase(int64_t key) {
    const size_t n = size();
    const size_t i = find(key);
    if (i == n) return;
    More* const m = more();
    if (!m) {
        more_ = 0;
        return;
    }
    std::vector<Dependent>& items = m->items;
    // The last entry takes the freed place.
    if (i + 1 != n) {
        items[i] = items[n - 1];
        // Removing place 1 of 5 remaps the key from place 4 to 1.
        if (m->position) m->position->set(items[i].key, static_cast<uint32_t>(i));
    }
    if (m->position) m->position->erase(key);
    items.pop_back();
    if (items.empty()) drop_more();
}

}  // namespace kestova::compute::internal
