// Raw daemon replies: where the body starts, the status, and de-chunking of whole and cut-off
// bodies, including sizes that do not fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http_reply.hpp"

using kestova::local::ChunkDecoder;
using kestova::local::http_body;
using kestova::local::status_code;

namespace {

// Literal replies go straight into http_body, status_code and ChunkDecoder, with no socket
// involved. Malformed input raises no error: the result is whatever was decoded up to that point,
// an empty body or a status of 0. The text below ends with the blank line after the headers, so
// whatever a case appends to it begins at the first chunk size line.
const std::string kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

TEST(HttpReply, BodyTable) {
    struct Case {
        const char* what;
        // body is what http_body must return for raw. Without a blank line there is no body, and a
        // CRLF blank line is preferred to a bare LF one even when the LF one comes first.
        std::string raw, body;
    };
    // Sizes are hexadecimal, so 1a means 26 bytes and A means 10. Sixteen f digits are the largest
    // 64-bit value and still yield the "cd" present, while 1 followed by sixteen zeros is one more
    // and ends decoding, keeping only the "ab" before it. The two bytes after a chunk are skipped
    // unchecked, which is why "XY" vanishes.
    const std::vector<Case> cases = {
        {"plain body", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi", "hi"},
        {"no end of headers", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n", ""},
        {"bare LF separator", "HTTP/1.1 200 OK\nX: y\n\nbody", "body"},
        {"CRLF wins over an earlier LF pair", "HTTP/1.1 200 OK\n\nX\r\n\r\nrest", "rest"},
        {"chunked", kChunked + "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", "abcde"},
        {"chunked in any case",
         "HTTP/1.1 200 OK\r\ntRaNsFeR-EnCoDiNg: ChUnKeD\r\n\r\n3\r\nabc\r\n0\r\n\r\n", "abc"},
        {"chunk extension", kChunked + "1a;ext=1\r\n" + std::string(26, 'x') + "\r\n0\r\n\r\n", std::string(26, 'x')},
        {"upper-case hex and padding", kChunked + "  A  \r\n0123456789\r\n0\r\n\r\n", "0123456789"},
        {"0x prefix", kChunked + "0x3\r\nabc\r\n0\r\n\r\n", "abc"},
        {"empty line between chunks", kChunked + "1\r\na\r\n\r\n1\r\nb\r\n0\r\n\r\n", "ab"},
        {"missing final chunk", kChunked + "2\r\nab\r\n", "ab"},
        {"size larger than data left", kChunked + "10\r\nabc", "abc"},
        {"not a number stops", kChunked + "zz\r\nabc\r\n", ""},
        {"negative size stops", kChunked + "-5\r\nabcde\r\n", ""},
        {"size over 64 bits stops, nothing of it appended", kChunked + "2\r\nab\r\n10000000000000000\r\ncd", "ab"},
        {"largest 64-bit size keeps the bytes present", kChunked + "ffffffffffffffff\r\ncd", "cd"},
        {"leading zeros are no overflow", kChunked + "00000000000000000000003\r\nabc\r\n0\r\n\r\n", "abc"},
        {"size line without CRLF", kChunked + "3", ""},
        {"chunked word without the header name", "HTTP/1.1 200 OK\r\nX-Note: chunked\r\n\r\n3\r\nabc", "3\r\nabc"},
        {"the two bytes after data are skipped", kChunked + "2\r\nabXY1\r\nc\r\n0\r\n\r\n", "abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(http_body(c.raw), c.body) << c.what;
}

TEST(HttpReply, StatusTable) {
    // The status is the number after the first space, with further spaces skipped; 0 means that
    // none could be read or that it does not fit.
    const std::vector<std::pair<std::string, int>> cases = {
        {"HTTP/1.1 200 OK\r\n", 200}, {"HTTP/1.1 404 Not Found", 404}, {"HTTP/1.1   503", 503},
        {"HTTP/1.1 abc", 0},          {"nospace", 0},                  {"HTTP/1.1 99999999999999999999", 0},
        {"", 0},
    };
    for (const auto& [raw, status] : cases) EXPECT_EQ(status_code(raw), status) << raw;
}

// The decoder fed byte by byte yields what the whole body yields.
TEST(HttpReply, ChunkDecoderByteByByte) {
    // The E chunk is 14 bytes, 3 for " in", 4 for two line ends and 7 for "chunks.", so line ends
    // inside the data must survive. "after" follows the final chunk and must not be decoded.
    const std::string body = "4;x\r\nWiki\r\n\r\n5\r\npedia\r\nE\r\n in\r\n\r\nchunks.\r\n0\r\n\r\nafter";
    std::string whole;
    ChunkDecoder one;
    one.feed(body, whole);
    EXPECT_EQ(whole, "Wikipedia in\r\n\r\nchunks.");
    EXPECT_TRUE(one.ended());
    std::string pieces;
    ChunkDecoder decoder;
    // Size lines and line ends are split here too, so the decoder has to keep its place between
    // calls. It appends to the output and does not clear it.
    for (const char c : body) decoder.feed(std::string_view(&c, 1), pieces);
    EXPECT_EQ(pieces, whole);
}

}  // namespace
