// Stream data of the text extractor: delimiting, FlateDecode, and the work budget of one call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kstv::pdf {

// A count of bytes that may still be spent; once a request exceeds it, nothing is left.
class ByteBudget {
public:
    explicit ByteBudget(std::uint64_t bytes) : remaining_(bytes) {}
    // Takes n bytes; false (and nothing left) when fewer remain.
    bool take(std::uint64_t n) {
        if (n > remaining_) {
            remaining_ = 0;
            return false;
        }
        remaining_ -= n;
        return true;
    }
    std::uint64_t remaining() const { return remaining_; }

private:
    std::uint64_t remaining_;
};

// What the streams of one extraction may yield in total. Each stream is capped on its own,
// but a small file can hold or reference many of them: `inflated` counts every byte zlib
// produces (a deflate bomb crossing it and all later compressed streams count as empty);
// `raw` counts stored stream data handed out, which many references to one large stream
// could otherwise multiply.
struct StreamBudget {
    StreamBudget(std::uint64_t inflated_bytes, std::uint64_t raw_bytes)
        : inflated(inflated_bytes), raw(raw_bytes) {}
    ByteBudget inflated;
    ByteBudget raw;
};

// Inflated output of one stream stops after the chunk that crosses this size.
constexpr std::size_t kStreamCap = 64u << 20;

enum class InflateResult { ok, failed, over_budget };

// Inflates `data` with the zlib wrapper, then as raw deflate. Every byte produced, by either
// attempt, is taken from `budget`. On `failed` or `over_budget` `out` is not to be used.
InflateResult flate_decode(std::string_view data, std::string& out, ByteBudget& budget);

// The data of the stream in an object body: the bytes after "stream" and its end of line up to
// "endstream" (without one end of line), inflated when the dictionary names FlateDecode and
// inflating works, else raw. Empty when the body holds no stream or the budget is spent.
std::string extract_stream_data(std::string_view body, StreamBudget& budget);

}  // namespace kstv::pdf
