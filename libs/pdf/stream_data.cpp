/*
 * Cuts the data out of a stream object's body and inflates it where the dictionary asks for that.
 * extract_stream_data finds the bounds, then flate_decode tries two framings through
 * inflate_attempt, which works chunk by chunk. Each chunk is charged to the caller's budget before
 * it is kept, so the budget carries over from one stream to the next.
 */
#include "stream_data.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace kstv::pdf {

namespace {

constexpr std::size_t kOutChunk = 65536;

InflateResult inflate_attempt(std::string_view data, int window_bits, std::string& out,
                              ByteBudget& budget) {
    // A second attempt gets the same string, so what a failed first one wrote must go. The budget
    // that attempt spent is not given back.
    out.clear();
    z_stream zs{};
    if (inflateInit2(&zs, window_bits) != Z_OK) return InflateResult::failed;
    unsigned char chunk[kOutChunk];
    InflateResult result = InflateResult::failed;
    std::size_t offered = 0;
    for (;;) {
        // zlib counts input in 32-bit units; hand it over in slices.
        if (zs.avail_in == 0 && offered < data.size()) {
            const std::size_t slice = std::min<std::size_t>(data.size() - offered, UINT_MAX);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offered));
            zs.avail_in = static_cast<uInt>(slice);
            offered += slice;
        }
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
        const std::size_t produced = sizeof chunk - zs.avail_out;
        if (!budget.take(produced)) {
            result = InflateResult::over_budget;
            break;
        }
        out.append(reinterpret_cast<const char*>(chunk), produced);
        // Crossing the cap counts as ok with the output so far, which may exceed kStreamCap by at
        // most one chunk.
        if (out.size() > kStreamCap || rc == Z_STREAM_END) {
            result = InflateResult::ok;
            break;
        }
        // Input used up with room left in the buffer: the stream is cut short.
        if (zs.avail_in == 0 && offered == data.size() && zs.avail_out != 0) break;
        if (rc == Z_BUF_ERROR && produced == 0) break;  // no progress possible
    }
    inflateEnd(&zs);
    return result;
}

}  // namespace

InflateResult flate_decode(std::string_view data, std::string& out, ByteBudget& budget) {
    InflateResult result = inflate_attempt(data, 15, out, budget);
    // Negative window bits make zlib expect bare deflate data without header or checksum. Only
    // failed is retried; after over_budget nothing is left to spend.
    if (result == InflateResult::failed) result = inflate_attempt(data, -15, out, budget);
    return result;
}

std::string extract_stream_data(std::string_view body, StreamBudget& budget) {
    if (body.size() < 6) return {};
    const std::size_t s = body.find("stream");
    if (s == std::string_view::npos) return {};
    std::size_t d = s + 6;
    if (d < body.size() && body[d] == '\r') ++d;
    if (d < body.size() && body[d] == '\n') ++d;
    std::size_t e = body.size();
    // d is at most body.size(), since the keyword was found whole, so the subtraction cannot wrap.
    if (body.size() - d >= 9) {
        const std::size_t found = body.find("endstream", d);
        if (found != std::string_view::npos) e = found;
    }
    // LF goes before CR, so CRLF is removed as one end of line. The e > d tests keep empty data
    // from giving a negative length.
    if (e > d && body[e - 1] == '\n') --e;
    if (e > d && body[e - 1] == '\r') --e;
    const std::string_view raw = body.substr(d, e - d);

    if (body.size() >= 11) {
        const std::size_t flate = body.find("FlateDecode");
        // The dictionary stands before the keyword, so a match later in the body is stream data
        // and must not start inflating.
        if (flate != std::string_view::npos && flate < s) {
            std::string inflated;
            switch (flate_decode(raw, inflated, budget.inflated)) {
                case InflateResult::ok: return inflated;
                case InflateResult::over_budget: return {};
                case InflateResult::failed: break;
            }
        }
    }
    if (!budget.raw.take(raw.size())) return {};
    return std::string(raw);
}

}  // namespace kstv::pdf
