// UNIQUE's choice of keys through canonical hashes, with the quadratic comparison as fallback.
#include "kernels/distinct_keys.hpp"

#include <cmath>
#include <cstring>
#include <memory>
#include <algorithm>

#include "kernels/array_keys.hpp"
#include "unicode_text.hpp"

namespace kestova::compute::internal {

namespace {

// Classes of values under compare_values: values of one class equal exactly the same values.
enum Tag : uint8_t {
    Blank,        // kind empty
    Zero,         // the number 0 (FALSE, -0)
    Num,          // any other number
    EmptyText,    // ""
    ZeroText,     // "0"
    Txt,          // any other text, case folded
    Err,          // an error, by its code folded
    ZeroLike,     // lambda or array without a first element: compares as the text "0"
    Wild,         // NaN: equal to every number and blank, so it joins no bucket
    Unhashable,   // an odd value (a lambda or array not comparing as "0"): the quadratic path
};

uint64_t mix(uint64_t h, uint64_t x) { return h ^ (x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }

Tag tag_of(const Value& v_in) {
    const Value& v = v_in.scalar();
    switch (v.kind) {
        case Value::Empty: return Blank;
        case Value::Number:
            if (std::isnan(v.num)) return Wild;
            return v.num == 0.0 ? Zero : Num;
        case Value::Text:
            if (v.str.empty()) return EmptyText;
            return v.str == "0" ? ZeroText : Txt;
        case Value::Error: return Err;
        default: return v.num == 0.0 ? ZeroLike : Unhashable;
    }
}

bool same_class(const Value& a_in, const Value& b_in, Tag t) {
    const Value& a = a_in.scalar();
    const Value& b = b_in.scalar();
    if (t == Num) return a.num == b.num;
    if (t == Txt || t == Err) return compare_case_blind(a.str, b.str) == 0;
    return true;
}

// Merged hash (equal values always alike) and exact hash (one class, one hash) of one value.
void hash_value(const Value& v_in, Tag t, uint64_t& merged, uint64_t& exact) {
    const Value& v = v_in.scalar();
    uint64_t x = 0;
    switch (t) {
        case Num: {
            std::memcpy(&x, &v.num, sizeof x);
            break;
        }
        case Txt:
        case Err: x = hash_case_blind(v.str); break;
        default: break;
    }
    const bool zero_bucket = t == Blank || t == Zero || t == EmptyText || t == ZeroText || t == ZeroLike;
    merged = zero_bucket ? mix(merged, 0) : mix(mix(merged, t), x);
    exact = mix(mix(exact, t), x);
}

struct Keys {
    const ArrayData& data;
    bool by_column;
    int32_t count() const { return by_column ? data.cols : data.rows; }
    int32_t length() const { return by_column ? data.rows : data.cols; }
    const Value& at(int32_t k, int32_t i) const {
        const auto cols = static_cast<size_t>(data.cols);
        return by_column ? data.values[static_cast<size_t>(i) * cols + static_cast<size_t>(k)]
                         : data.values[static_cast<size_t>(k) * cols + static_cast<size_t>(i)];
    }
    std::vector<Value> key(int32_t k) const {
        std::vector<Value> out;
        out.reserve(static_cast<size_t>(length()));
        for (int32_t i = 0; i < length(); ++i) out.push_back(at(k, i));
        return out;
    }
};

// The rule itself: every key counted against every other.
std::vector<int32_t> quadratic(const Keys& keys, bool exactly_once) {
    const int32_t n = keys.count();
    std::vector<std::vector<Value>> all;
    all.reserve(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) all.push_back(keys.key(k));
    std::vector<int32_t> kept;
    for (int32_t k = 0; k < n; ++k) {
        int64_t equal = 0;
        for (int32_t j = 0; j < n; ++j) equal += rows_equal(all[static_cast<size_t>(k)], all[static_cast<size_t>(j)]) ? 1 : 0;
        bool seen = false;
        for (int32_t j : kept)
            if (rows_equal(all[static_cast<size_t>(j)], all[static_cast<size_t>(k)])) {
                seen = true;
                break;
            }
        if (seen || (exactly_once && equal != 1)) continue;
        kept.push_back(k);
    }
    return kept;
}

// An open-addressing table from 64-bit hashes to the first signature holding them.
class HashIndex {
public:
    explicit HashIndex(size_t expected) {
        size_t cap = 16;
        while (cap < expected + expected / 2) cap <<= 1;
        slots_.assign(cap, Slot{});
        mask_ = cap - 1;
    }
    // Asks for the memory of h's first slot ahead of a lookup.
    void prefetch(uint64_t h) const { __builtin_prefetch(&slots_[static_cast<size_t>(finish(h)) & mask_]); }
    // The value stored for h, or -1; changes nothing.
    int32_t peek(uint64_t h) const {
        size_t i = static_cast<size_t>(finish(h)) & mask_;
        while (slots_[i].value >= 0 && slots_[i].key != h) i = (i + 1) & mask_;
        return slots_[i].value;
    }
    // The slot's value for h (-1 when new; the caller stores into it).
    int32_t& at(uint64_t h) {
        size_t i = static_cast<size_t>(finish(h)) & mask_;
        while (slots_[i].value >= 0 && slots_[i].key != h) i = (i + 1) & mask_;
        slots_[i].key = h;
        return slots_[i].value;
    }

private:
    struct Slot {
        uint64_t key = 0;
        int32_t value = -1;
    };
    static uint64_t finish(uint64_t h) {
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return h;
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

// Keys of one canonical form.
struct Signature {
    int32_t rep = 0;          // first key of this form
    int32_t next_exact = -1;  // next signature with the same exact hash
    int32_t next_bucket = -1; // next signature with the same merged hash
    int32_t first_bucket = -1;
    int32_t eq = -1;          // index into the lists of equal signatures, -1 until needed
    int64_t count = 0;        // keys of this form
    bool kept = false;        // a key of this form is in the result
    bool wild = false;        // holds a NaN
    // A one-element key's class and number, so that matching it reads no value of the array.
    Tag tag = Blank;
    double num = 0;
};

}  // namespace

std::vector<int32_t> distinct_keys(const ArrayData& data, bool by_column, bool exactly_once) {
    const Keys keys{data, by_column};
    const int32_t n = keys.count(), len = keys.length();
    std::vector<int32_t> sig_of(static_cast<size_t>(std::max(n, 0)));
    std::vector<Signature> sigs;
    HashIndex by_exact(static_cast<size_t>(std::max(n, 0)));
    std::unique_ptr<HashIndex> by_merged;  // made for the first key with a blank-like element
    std::vector<int32_t> wild_sigs;
    std::vector<Tag> tags(static_cast<size_t>(std::max(len, 0)));

    // The exact hashes first, so that each lookup below can ask for its slot well ahead: a large
    // table is otherwise one cache miss per key.
    constexpr int32_t kAhead = 16;
    std::vector<uint64_t> exact_of;
    if (n > 4096) {
        exact_of.resize(static_cast<size_t>(n));
        for (int32_t k = 0; k < n; ++k) {
            uint64_t merged = 0, exact = 0;
            for (int32_t i = 0; i < len; ++i) {
                const Tag t = tag_of(keys.at(k, i));
                if (t == Unhashable) return quadratic(keys, exactly_once);
                hash_value(keys.at(k, i), t, merged, exact);
            }
            exact_of[static_cast<size_t>(k)] = exact;
        }
    }
    for (int32_t k = 0; k < n; ++k) {
        if (!exact_of.empty()) {
            // The slot of a key well ahead, and the signature of one nearer, whose slot came in.
            if (k + kAhead < n) by_exact.prefetch(exact_of[static_cast<size_t>(k + kAhead)]);
            if (k + kAhead / 2 < n) {
                const int32_t near = by_exact.peek(exact_of[static_cast<size_t>(k + kAhead / 2)]);
                if (near >= 0) __builtin_prefetch(&sigs[static_cast<size_t>(near)]);
            }
        }
        uint64_t merged = 0, exact = 0;
        bool zero_like = false, wild = false;
        for (int32_t i = 0; i < len; ++i) {
            const Tag t = tag_of(keys.at(k, i));
            if (t == Unhashable) return quadratic(keys, exactly_once);
            tags[static_cast<size_t>(i)] = t;
            wild = wild || t == Wild;
            zero_like = zero_like || t == Blank || t == Zero || t == EmptyText || t == ZeroText || t == ZeroLike;
            hash_value(keys.at(k, i), t, merged, exact);
        }
        int32_t& head = by_exact.at(exact);
        int32_t s = head;
        for (; s >= 0; s = sigs[static_cast<size_t>(s)].next_exact) {
            const Signature& candidate = sigs[static_cast<size_t>(s)];
            const int32_t rep = candidate.rep;
            if (len == 1 && (tags[0] != Txt && tags[0] != Err)) {
                if (candidate.tag == tags[0] && (tags[0] != Num || candidate.num == keys.at(k, 0).scalar().num)) break;
                continue;
            }
            bool same = true;
            for (int32_t i = 0; i < len && same; ++i) {
                const Tag t = tags[static_cast<size_t>(i)];
                same = tag_of(keys.at(rep, i)) == t && same_class(keys.at(k, i), keys.at(rep, i), t);
            }
            if (same) break;
        }
        if (s < 0) {
            s = static_cast<int32_t>(sigs.size());
            Signature sig;
            sig.rep = k;
            sig.next_exact = head;
            head = s;
            // Without a blank-like element a key equals only keys of its own form: it needs no
            // bucket. The others share buckets in which equal keys always meet.
            sig.first_bucket = s;
            sig.wild = wild;
            if (len == 1) {
                sig.tag = tags[0];
                sig.num = keys.at(k, 0).scalar().num;
            }
            if (wild) {
                wild_sigs.push_back(s);
            } else if (zero_like) {
                if (!by_merged) by_merged = std::make_unique<HashIndex>(static_cast<size_t>(n));
                int32_t& bucket = by_merged->at(merged);
                if (bucket >= 0) {
                    Signature& first = sigs[static_cast<size_t>(bucket)];
                    sig.first_bucket = bucket;
                    sig.next_bucket = first.next_bucket;
                    first.next_bucket = s;
                } else {
                    bucket = s;
                }
            }
            sigs.push_back(sig);
        }
        ++sigs[static_cast<size_t>(s)].count;
        sig_of[static_cast<size_t>(k)] = s;
    }

    // Signatures that may equal other forms (those of a shared bucket, and, when there are keys
    // with a NaN, all of them) are compared once, the first time one of them is met: bucket
    // mates and NaN keys for an ordinary form, every other form for a NaN key.
    auto same_keys = [&keys, len](int32_t a, int32_t b) {
        for (int32_t i = 0; i < len; ++i)
            if (compare_values(keys.at(a, i), keys.at(b, i)) != 0) return false;
        return true;
    };
    std::vector<std::vector<int32_t>> equal_lists;
    std::vector<int32_t> kept;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t si = sig_of[static_cast<size_t>(k)];
        Signature& sig = sigs[static_cast<size_t>(si)];
        if (sig.kept) continue;
        const Signature& first = sigs[static_cast<size_t>(sig.first_bucket)];
        bool seen = false;
        int64_t equal = sig.count;
        if (first.next_bucket >= 0 || !wild_sigs.empty()) {
            if (sig.eq < 0) {
                std::vector<int32_t> list;
                auto consider = [&](int32_t o) {
                    if (o != si && same_keys(sig.rep, sigs[static_cast<size_t>(o)].rep)) list.push_back(o);
                };
                if (sig.wild) {
                    for (int32_t o = 0; o < static_cast<int32_t>(sigs.size()); ++o) consider(o);
                } else {
                    if (first.next_bucket >= 0)
                        for (int32_t o = sig.first_bucket; o >= 0; o = sigs[static_cast<size_t>(o)].next_bucket) consider(o);
                    for (int32_t o : wild_sigs) consider(o);
                }
                sig.eq = static_cast<int32_t>(equal_lists.size());
                equal_lists.push_back(std::move(list));
            }
            for (int32_t o : equal_lists[static_cast<size_t>(sig.eq)]) {
                seen = seen || sigs[static_cast<size_t>(o)].kept;
                equal += sigs[static_cast<size_t>(o)].count;
            }
        }
        if (seen || (exactly_once && equal != 1)) continue;
        sig.kept = true;
        kept.push_back(k);
    }
    return kept;
}

}  // namespace kestova::compute::internal
