/*
 * Cuts raw reply bytes held in memory into status, headers and body. For a whole reply, http_body
 * splits at body_offset, asks is_chunked about the header part and runs the rest through a
 * ChunkDecoder when needed. The decoder is a state machine that keeps its stage, the partial size
 * line and the remaining counts in members, so a body may be cut at any byte between two feeds.
 * Malformed chunking raises no error: decoding stops and the bytes decoded before it stand.
 */
#include "http_reply.hpp"

#include <algorithm>
#include <cstdlib>

namespace kestova::local {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The size line read the way strtoull reads base 16 (a '+', a "0x" before a digit, then hex
// digits). False when there is no digit, a '-' sign, or the number exceeds 64 bits.
bool parse_chunk_size(std::string_view text, uint64_t& size) {
    size = 0;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') return false;  // a negative size ends decoding like 0
        ++i;
    }
    // The prefix is skipped only when a hex digit follows: "0x1F" reads as 31, while a bare "0x"
    // reads its 0, stops at the 'x' and so gives size 0.
    if (i + 2 < text.size() && text[i] == '0' && lower(text[i + 1]) == 'x' && hex_digit(text[i + 2]) >= 0) i += 2;
    const size_t first = i;
    for (; i < text.size(); ++i) {
        const int d = hex_digit(text[i]);
        if (d < 0) break;
        // Another digit shifts the value by four bits, so the top four must still be clear.
        // Leading zeros do not count against the limit.
        if (size > (UINT64_MAX >> 4)) return false;
        size = size * 16 + static_cast<uint64_t>(d);
    }
    return i > first;
}

}  // namespace

size_t body_offset(std::string_view raw) {
    if (const size_t at = raw.find("\r\n\r\n"); at != std::string_view::npos) return at + 4;
    if (const size_t at = raw.find("\n\n"); at != std::string_view::npos) return at + 2;
    return std::string_view::npos;
}

bool is_chunked(std::string_view headers) {
    std::string low(headers);
    for (char& c : low) c = lower(c);
    return low.find("transfer-encoding:") != std::string::npos && low.find("chunked") != std::string::npos;
}

// "HTTP/1.1 200 OK" gives 200: reading starts after the first space and stops at the next one.
int status_code(std::string_view raw) {
    const size_t space = raw.find(' ');
    if (space == std::string_view::npos) return 0;
    // atoi's reading, bounded so that a long digit run cannot overflow.
    size_t i = space + 1;
    while (i < raw.size() && is_space(raw[i])) ++i;
    bool negative = false;
    if (i < raw.size() && (raw[i] == '+' || raw[i] == '-')) negative = raw[i++] == '-';
    long value = 0;
    for (; i < raw.size() && raw[i] >= '0' && raw[i] <= '9'; ++i) {
        value = value * 10 + (raw[i] - '0');
        if (value > 100000) return 0;  // no status; out of int range for atoi anyway
    }
    return static_cast<int>(negative ? -value : value);
}

// For "1a;name=x" the part before ';' is read and 26 data bytes are expected. An empty line leaves
// the stage at size_line, so the next line is tried as the size.
void ChunkDecoder::size_line_done(std::string_view line) {
    line = trimmed(line);
    if (const size_t semi = line.find(';'); semi != std::string_view::npos) line = line.substr(0, semi);
    if (line.empty()) return;  // an empty line between chunks is passed over
    uint64_t size = 0;
    if (!parse_chunk_size(line, size) || size == 0) {
        stage_ = Stage::ended;
        return;
    }
    data_left_ = size;
    stage_ = Stage::data;
}

void ChunkDecoder::feed(std::string_view data, std::string& out) {
    size_t i = 0;
    // Once ended, whatever follows the last chunk is ignored, in this feed and in later ones.
    while (i < data.size() && stage_ != Stage::ended) {
        switch (stage_) {
            case Stage::size_line: {
                const size_t lf = data.find('\n', i);
                if (lf == std::string_view::npos) {
                    line_.append(data.substr(i));
                    i = data.size();
                    break;
                }
                line_.append(data.substr(i, lf - i + 1));
                i = lf + 1;
                // The line ends at "\r\n"; a bare LF is part of the line.
                if (line_.size() >= 2 && line_[line_.size() - 2] == '\r') {
                    const std::string line = std::move(line_);
                    line_.clear();
                    size_line_done(std::string_view(line).substr(0, line.size() - 2));
                }
                break;
            }
            case Stage::data: {
                // The minimum is taken in 64 bits and is at most the bytes at hand, so the cast to
                // size_t cannot cut a huge chunk size short.
                const size_t n = static_cast<size_t>(std::min<uint64_t>(data_left_, data.size() - i));
                out.append(data.substr(i, n));
                i += n;
                data_left_ -= n;
                if (data_left_ == 0) {
                    stage_ = Stage::after_data;
                    skip_left_ = 2;
                }
                break;
            }
            case Stage::after_data: {
                // The two bytes may arrive in separate feeds, so they are counted down.
                const size_t n = std::min<size_t>(static_cast<size_t>(skip_left_), data.size() - i);
                i += n;
                skip_left_ -= static_cast<int>(n);
                if (skip_left_ == 0) stage_ = Stage::size_line;
                break;
            }
            case Stage::ended: break;
        }
    }
}

// A chunked body "4\r\nWiki\r\n0\r\n\r\n" gives "Wiki": four data bytes, two skipped, then size 0
// ends it.
std::string http_body(std::string_view raw) {
    const size_t start = body_offset(raw);
    if (start == std::string_view::npos) return {};
    const std::string_view body = raw.substr(start);
    if (!is_chunked(raw.substr(0, start))) return std::string(body);
    std::string out;
    ChunkDecoder decoder;
    decoder.feed(body, out);
    return out;
}

}  // namespace kestova::local
