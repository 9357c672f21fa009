// The parts of a raw HTTP/1.1 reply the daemon client reads: status, header block and body,
// de-chunked when the headers say so. Replies may arrive in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestova::local {

// Where the body begins: after the first "\r\n\r\n", else after the first "\n\n"; npos when the
// header block has not ended.
size_t body_offset(std::string_view raw);

// True when the header block, lower-cased, holds "transfer-encoding:" and "chunked".
bool is_chunked(std::string_view headers);

// The decimal number after the first space of the reply, read as atoi reads it; 0 without a space.
int status_code(std::string_view raw);

// Undoes the chunked transfer encoding over a body fed in pieces. Each chunk is a size line (hex
// digits, white space trimmed, cut at ';'; empty lines are passed over) and its data; decoding
// ends for good at a size of 0, a size line that is not a number or one that does not fit in 64
// bits. The two bytes after each chunk's data are skipped whatever they are.
class ChunkDecoder {
public:
    // Decodes data; appends the body bytes it yields to out (a chunk's bytes as they arrive).
    void feed(std::string_view data, std::string& out);
    bool ended() const { return stage_ == Stage::ended; }

private:
    enum class Stage { size_line, data, after_data, ended };
    void size_line_done(std::string_view line);

    Stage stage_ = Stage::size_line;
    std::string line_;         // the size line read so far
    uint64_t data_left_ = 0;   // bytes of the current chunk still to come
    int skip_left_ = 0;        // bytes after a chunk still to skip
};

// The body of a whole reply, de-chunked when the headers name the chunked encoding; "" when the
// header block does not end.
std::string http_body(std::string_view raw);

}  // namespace kestova::local
