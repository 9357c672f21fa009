// UNIQUE's choice of keys through canonical hashes, with the quadratic comparison as fallback.
#include "kernels/distinct_keys.hpp"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "kernels/array_keys.hpp"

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
    Unhashable,   // NaN, or an odd value: take the quadratic path
};

uint64_t mix(uint64_t h, uint64_t x) { return h ^ (x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }

uint64_t folded_hash(const std::string& s) {
    uint64_t f = 1469598103934665603ULL;
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        f = (f ^ c) * 1099511628211ULL;
    }
    return f;
}

bool folded_equal(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

Tag tag_of(const Value& v_in) {
    const Value& v = v_in.scalar();
    switch (v.kind) {
        case Value::Empty: return Blank;
        case Value::Number:
            if (std::isnan(v.num)) return Unhashable;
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
    if (t == Txt || t == Err) return folded_equal(a.str, b.str);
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
        case Err: x = folded_hash(v.str); break;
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

// Keys of one canonical form.
struct Signature {
    int32_t rep = 0;        // first key of this form
    int64_t count = 0;      // keys of this form
    int32_t bucket = 0;     // merged bucket
    int32_t next = -1;      // next signature with the same exact hash
    bool kept = false;      // a key of this form is in the result
    bool eq_ready = false;
    std::vector<int32_t> eq;  // signatures whose keys equal this one's, itself included
};

}  // namespace

std::vector<int32_t> distinct_keys(const ArrayData& data, bool by_column, bool exactly_once) {
    const Keys keys{data, by_column};
    const int32_t n = keys.count(), len = keys.length();
    std::vector<int32_t> sig_of(static_cast<size_t>(std::max(n, 0)));
    std::vector<Signature> sigs;
    std::unordered_map<uint64_t, int32_t> by_exact;
    std::unordered_map<uint64_t, int32_t> bucket_ids;
    std::vector<std::vector<int32_t>> buckets;
    by_exact.reserve(static_cast<size_t>(std::max(n, 0)));
    std::vector<Tag> tags(static_cast<size_t>(std::max(len, 0)));

    for (int32_t k = 0; k < n; ++k) {
        uint64_t merged = 0, exact = 0;
        for (int32_t i = 0; i < len; ++i) {
            const Tag t = tag_of(keys.at(k, i));
            if (t == Unhashable) return quadratic(keys, exactly_once);
            tags[static_cast<size_t>(i)] = t;
            hash_value(keys.at(k, i), t, merged, exact);
        }
        auto found = by_exact.find(exact);
        int32_t s = found == by_exact.end() ? -1 : found->second;
        for (; s >= 0; s = sigs[static_cast<size_t>(s)].next) {
            const int32_t rep = sigs[static_cast<size_t>(s)].rep;
            bool same = true;
            for (int32_t i = 0; i < len && same; ++i) {
                const Tag t = tags[static_cast<size_t>(i)];
                same = tag_of(keys.at(rep, i)) == t && same_class(keys.at(k, i), keys.at(rep, i), t);
            }
            if (same) break;
        }
        if (s < 0) {
            Signature sig;
            sig.rep = k;
            if (found != by_exact.end()) {
                sig.next = found->second;
                found->second = static_cast<int32_t>(sigs.size());
            } else {
                by_exact.emplace(exact, static_cast<int32_t>(sigs.size()));
            }
            auto b = bucket_ids.emplace(merged, static_cast<int32_t>(buckets.size()));
            if (b.second) buckets.emplace_back();
            sig.bucket = b.first->second;
            s = static_cast<int32_t>(sigs.size());
            buckets[static_cast<size_t>(sig.bucket)].push_back(s);
            sigs.push_back(std::move(sig));
        }
        ++sigs[static_cast<size_t>(s)].count;
        sig_of[static_cast<size_t>(k)] = s;
    }

    std::vector<int32_t> kept;
    for (int32_t k = 0; k < n; ++k) {
        Signature& sig = sigs[static_cast<size_t>(sig_of[static_cast<size_t>(k)])];
        if (sig.kept) continue;
        if (!sig.eq_ready) {
            const std::vector<int32_t>& members = buckets[static_cast<size_t>(sig.bucket)];
            if (members.size() == 1) {
                sig.eq = members;
            } else {
                const std::vector<Value> mine = keys.key(sig.rep);
                for (int32_t other : members)
                    if (&sigs[static_cast<size_t>(other)] == &sig ||
                        rows_equal(mine, keys.key(sigs[static_cast<size_t>(other)].rep)))
                        sig.eq.push_back(other);
            }
            sig.eq_ready = true;
        }
        bool seen = false;
        int64_t equal = 0;
        for (int32_t other : sig.eq) {
            seen = seen || sigs[static_cast<size_t>(other)].kept;
            equal += sigs[static_cast<size_t>(other)].count;
        }
        if (seen || (exactly_once && equal != 1)) continue;
        sig.kept = true;
        kept.push_back(k);
    }
    return kept;
}

}  // namespace kestova::compute::internal
